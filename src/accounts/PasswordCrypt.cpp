#include "accounts/PasswordCrypt.h"

#include "platform/DesCipher.h"
#include "platform/Prompts.h"

using namespace Qt::StringLiterals;

namespace {

// Marks the end of the password in the decrypted bytes.
constexpr char Sentinel = char(255);

QChar hexDigit(int value)
{
    return QChar(value < 10 ? 48 + value : 55 + value);
}

int hexValue(QChar c)
{
    int code = c.unicode();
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
    const int high = twoCharacters.size() > 0 ? hexValue(twoCharacters.at(0)) : 0;
    const int low = twoCharacters.size() > 1 ? hexValue(twoCharacters.at(1)) : 0;
    return char(high * 16 + low);
}

QString PasswordCrypt::EncryptPass(const QByteArray &password)
{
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
    if (stored.isEmpty() || stored.size() % 2 != 0)
        return QByteArray();

    QByteArray cipherBytes;
    cipherBytes.reserve(stored.size() / 2);
    for (qsizetype i = 0; i < stored.size(); i += 2)
        cipherBytes.append(HexToByte(QStringView(stored).mid(i, 2)));

    m_cipher.setBufferLength(cipherBytes.size());
    for (qsizetype i = 0; i < cipherBytes.size(); ++i)
        m_cipher.setBufferByte(i, quint8(cipherBytes.at(i)));

    if (!m_cipher.decrypt()) {
        // Raw cipher bytes are unreadable in a message; show them as hexadecimal text.
        QString shown;
        shown.reserve(2 * cipherBytes.size());
        for (const char b : std::as_const(cipherBytes))
            shown += ByteToHex(b);
        m_prompts.message(u"decrypt failed "_s + shown + QLatin1Char(' '));
        return QByteArray();
    }

    const qsizetype m = m_cipher.bufferLength();
    QByteArray plain(m, '\0');
    for (qsizetype i = 0; i < m; ++i)
        plain[i] = char(m_cipher.bufferByte(i));
    const qsizetype end = plain.indexOf(Sentinel);
    if (end < 0)
        return std::nullopt;
    return plain.left(end);
}
