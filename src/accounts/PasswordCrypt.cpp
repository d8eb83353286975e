/*
 * Turns passwords into stored text and back. EncryptPass appends the sentinel, has the cipher
 * encrypt in its own buffer, and writes each buffer byte as two hexadecimal digits. decrypt loads
 * the hex pairs into that buffer, decrypts, and cuts at the first sentinel, reporting one of four
 * results. DecryptPass maps those results to optional bytes and may prompt the user, while
 * decryptStored maps them to a known or kept AccountPassword without prompting. Both read the
 * cipher state last set by setKeyText.
 */
#include "accounts/PasswordCrypt.h"

#include "platform/DesCipher.h"
#include "platform/Prompts.h"

using namespace Qt::StringLiterals;

namespace {

// Marks the end of the password in the decrypted bytes.
constexpr char Sentinel = char(255);

QChar hexDigit(int value)
{
    // Values 0 to 9 map to codes from 48 onward and values 10 to 15 from 55 onward. For example,
    // byte 171 splits into 10 and 11, giving codes 65 and 66, "A" then "B".
    return QChar(value < 10 ? 48 + value : 55 + value);
}

int hexValue(QChar c)
{
    int code = c.unicode();
    // Letters sit 7 codes past the digits' run, so "A" (65) becomes 58, whose low four bits are
    // 10, and "a" (97) becomes 90, also 10.
    if (code > 57)
        code -= 7;
    return code & 0x0F;
}

} // namespace

PasswordCrypt::PasswordCrypt(DesCipher &cipher, Prompts &prompts)
    : m_cipher(cipher)
    , m_prompts(prompts)
{
}

void PasswordCrypt::setKeyText(const QString &keyText)
{
    m_cipher.setKey(keyText);
}

QString PasswordCrypt::ByteToHex(char byte)
{
    const int b = quint8(byte);
    return QString(hexDigit(b / 16)) + hexDigit(b % 16);
}

char PasswordCrypt::HexToByte(QStringView twoCharacters)
{
    // A missing character counts as 0, so a one-character view gives only the high half.
    const int high = twoCharacters.size() > 0 ? hexValue(twoCharacters.at(0)) : 0;
    const int low = twoCharacters.size() > 1 ? hexValue(twoCharacters.at(1)) : 0;
    return char(high * 16 + low);
}

QString PasswordCrypt::EncryptPass(const QByteArray &password)
{
    // The sentinel makes even an empty password one byte long and marks where the password ends
    // after decryption.
    m_cipher.encrypt(password + Sentinel);
    const qsizetype n = m_cipher.bufferLength();
    QString stored;
    stored.reserve(2 * n);
    for (qsizetype i = 0; i < n; ++i)
        stored += ByteToHex(char(m_cipher.bufferByte(i)));
    return stored;
}

std::optional<QByteArray> PasswordCrypt::DecryptPass(const QString &stored)
{
    QByteArray plain;
    QString shown;
    switch (decrypt(stored, plain, shown)) {
    case Result::Plain:
        return plain;
    case Result::Empty:
        return QByteArray();
    case Result::Refused:
        m_prompts.message(decryptFailedText({ shown }));
        return QByteArray();
    case Result::NoSentinel:
        break;
    }
    return std::nullopt;
}

PasswordCrypt::Decrypted PasswordCrypt::decryptStored(const QString &stored)
{
    QByteArray plain;
    QString shown;
    switch (decrypt(stored, plain, shown)) {
    case Result::Plain:
        return { AccountPassword(plain), {} };
    case Result::Empty:
        // Only a truly empty form is an empty password; an odd-length form falls through and is
        // kept as it is.
        if (stored.isEmpty())
            return {};
        break;
    case Result::Refused:
        return { AccountPassword::kept(stored), shown };
    case Result::NoSentinel:
        break;
    }
    return { AccountPassword::kept(stored), {} };
}

QString PasswordCrypt::storedForm(const AccountPassword &password)
{
    return password.isKept() ? password.keptForm() : EncryptPass(password.bytes());
}

QString PasswordCrypt::decryptFailedText(const QStringList &refusedForms)
{
    if (refusedForms.isEmpty())
        return {};
    QString text = u"decrypt failed "_s + refusedForms.constFirst() + QLatin1Char(' ');
    // One box for any number of them; the forms stay stored as they are.
    if (refusedForms.size() > 1)
        text += u"\n(and %1 more stored passwords that could not be decrypted)"_s.arg(refusedForms.size() - 1);
    return text;
}

PasswordCrypt::Result PasswordCrypt::decrypt(const QString &stored, QByteArray &plain, QString &shown)
{
    // An odd length cannot be split into byte pairs, so nothing reaches the cipher.
    if (stored.isEmpty() || stored.size() % 2 != 0)
        return Result::Empty;

    QByteArray cipherBytes;
    cipherBytes.reserve(stored.size() / 2);
    for (qsizetype i = 0; i < stored.size(); i += 2)
        cipherBytes.append(HexToByte(QStringView(stored).mid(i, 2)));

    m_cipher.setBufferLength(cipherBytes.size());
    for (qsizetype i = 0; i < cipherBytes.size(); ++i)
        m_cipher.setBufferByte(i, quint8(cipherBytes.at(i)));

    if (!m_cipher.decrypt()) {
        // Raw cipher bytes are unreadable in a message; show them as hexadecimal text.
        shown.reserve(2 * cipherBytes.size());
        for (const char b : std::as_const(cipherBytes))
            shown += ByteToHex(b);
        return Result::Refused;
    }

    const qsizetype m = m_cipher.bufferLength();
    plain = QByteArray(m, '\0');
    for (qsizetype i = 0; i < m; ++i)
        plain[i] = char(m_cipher.bufferByte(i));
    const qsizetype end = plain.indexOf(Sentinel);
    if (end < 0)
        return Result::NoSentinel;
    // Anything the cipher left after the first sentinel is dropped.
    plain.truncate(end);
    return Result::Plain;
}
