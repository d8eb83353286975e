// The stored password form: hexadecimal digits, the DES use of the cipher component, and
// the round trip with its failures.
#include "accounts/PasswordCrypt.h"
#include "platform/DesCipher.h"
#include "support/RecordingPrompts.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The default key text, taken once from PasswordCrypt, which the tests set explicitly before
// encrypting.
const QString DefaultKey = PasswordCrypt::defaultPassKeyText();

// Counts every use of the component, to show which forms never reach it.
class CountingCipher final : public DesCipher {
public:
    // Each override counts the call and then defers to DesCipher, so the real cipher behaviour is
    // kept.
    void encrypt(const QByteArray &plain) override
    {
        ++uses;
        DesCipher::encrypt(plain);
    }
    bool decrypt() override
    {
        ++uses;
        return DesCipher::decrypt();
    }
    void setBufferLength(qsizetype length) override
    {
        ++uses;
        DesCipher::setBufferLength(length);
    }
    void setBufferByte(qsizetype index, quint8 value) override
    {
        ++uses;
        DesCipher::setBufferByte(index, value);
    }
    int uses = 0;
};

// Bytes 0 to 254. Byte 255 is left out because a 255 byte cuts the password there (see
// passwordIsCutAtFirst255).
QByteArray everyByteBut255()
{
    QByteArray bytes;
    for (int b = 0; b < 255; ++b)
        bytes.append(char(b));
    return bytes;
}

} // namespace

class TestPasswordCrypt : public QObject {
    Q_OBJECT
private slots:
    // Each byte becomes two upper-case hexadecimal digits, zero-padded on the left.
    void byteToHex_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("hex");
        QTest::newRow("zero") << 0 << u"00"_s;
        QTest::newRow("letters upper case") << 171 << u"AB"_s;
        QTest::newRow("highest") << 255 << u"FF"_s;
        QTest::newRow("digit then letter") << 0x1F << u"1F"_s;
    }
    void byteToHex()
    {
        QFETCH(int, byte);
        QFETCH(QString, hex);
        // For 171 and 255, char(byte) is negative where char is signed, yet "AB" and "FF" are
        // expected, so the byte must be read as unsigned.
        QCOMPARE(PasswordCrypt::ByteToHex(char(byte)), hex);
    }

    // The first character gives the high four bits and the second the low four bits. For example,
    // ':' is code 0x3A, above '9', so 0x3A - 7 = 0x33, whose low four bits are 3. With '1' giving
    // 1, the result is 0x31.
    void hexToByte_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("byte");
        QTest::newRow("00") << u"00"_s << 0;
        QTest::newRow("upper case") << u"AB"_s << 171;
        QTest::newRow("lower case") << u"ab"_s << 171;
        QTest::newRow("FF") << u"FF"_s << 255;
        // Any other character gives the low four bits of its code, less 7 above "9".
        QTest::newRow("G is 0") << u"G0"_s << 0x00;
        QTest::newRow("colon is 3") << u":1"_s << 0x31;
        QTest::newRow("z is 3") << u"zz"_s << 0x33;
        QTest::newRow("blank is 0") << u" 9"_s << 0x09;
        QTest::newRow("non-ASCII") << u"\u00e9\u00e9"_s << 0x22;
    }
    void hexToByte()
    {
        QFETCH(QString, text);
        QFETCH(int, byte);
        // Compared as 0 to 255, so a byte above 127 matches the int column.
        QCOMPARE(quint8(PasswordCrypt::HexToByte(text)), byte);
    }

    // "1234567" is seven bytes, one short of an 8-byte DES block. The long row spans many blocks.
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("plain") << "Secret-42"_ba;
        QTest::newRow("block sized with sentinel") << "1234567"_ba;
        QTest::newRow("every byte but 255") << everyByteBut255();
        QTest::newRow("long") << QByteArray(5000, 'x');
        QTest::newRow("zero bytes") << QByteArray(3, '\0');
    }
    // Even an empty password gives a non-empty stored form. The form always has an even length and
    // is upper-case, and it decrypts back without any message.
    void roundTrip()
    {
        QFETCH(QByteArray, password);
        DesCipher cipher;
        RecordingPrompts prompts;
        PasswordCrypt crypt(cipher, prompts);
        crypt.setKeyText(DefaultKey);
        const QString stored = crypt.EncryptPass(password);
        QVERIFY(!stored.isEmpty());
        QCOMPARE(stored.size() % 2, 0);
        QCOMPARE(stored, stored.toUpper());
        QCOMPARE(crypt.DecryptPass(stored), std::optional(password));
        QVERIFY(prompts.shown.isEmpty());
    }

    // The decrypted password ends just before the first 255 byte: "ab", 255, "cd" reads back as
    // "ab".
    void passwordIsCutAtFirst255()
    {
        DesCipher cipher;
        RecordingPrompts prompts;
        PasswordCrypt crypt(cipher, prompts);
        crypt.setKeyText(DefaultKey);
        const QByteArray password = "ab"_ba + char(255) + "cd"_ba;
        QCOMPARE(crypt.DecryptPass(crypt.EncryptPass(password)), std::optional("ab"_ba));
    }

    // Once released, a stored password must stay readable: the DES use never changes.
    // The forms were made independently with openssl des-cbc: key and initial vector are
    // bytes 0-7 and 8-15 of SHA-256 of the key bytes, PKCS#7 padding.
    void fixedStoredForm_data()
    {
        QTest::addColumn<QString>("keyText");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QString>("stored");
        QTest::newRow("default key") << DefaultKey << "Secret-42"_ba << u"A2977A3E77A4A723B003378A53E61616"_s;
        QTest::newRow("empty password") << DefaultKey << QByteArray() << u"037FFAC827DA3CFB"_s;
        // Blanks after the commas are ignored: this key text gives the same form for the empty
        // password as the default key does.
        QTest::newRow("blanks around values")
            << u"17, 88,91,64,3,9,2,201,144,77,10,250, 65"_s << QByteArray() << u"037FFAC827DA3CFB"_s;
    }
    void fixedStoredForm()
    {
        QFETCH(QString, keyText);
        QFETCH(QByteArray, password);
        QFETCH(QString, stored);
        DesCipher cipher;
        RecordingPrompts prompts;
        PasswordCrypt crypt(cipher, prompts);
        crypt.setKeyText(keyText);
        QCOMPARE(crypt.EncryptPass(password), stored);
        QCOMPARE(crypt.DecryptPass(stored), std::optional(password));
        // Lower-case hexadecimal digits are read as well.
        QCOMPARE(crypt.DecryptPass(stored.toLower()), std::optional(password));
    }

    // A key text of comma-separated decimal values from 0 to 255 becomes those bytes. A value
    // above 255, a non-number or an empty field makes the whole text be used as its own bytes.
    // Empty text gives no bytes.
    void keyBytes_data()
    {
        QTest::addColumn<QString>("keyText");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("values") << u"1,2,255"_s << "\x01\x02\xff"_ba;
        QTest::newRow("value above 255 takes the text") << u"1,256"_s << "1,256"_ba;
        QTest::newRow("letters take the text") << u"my key"_s << "my key"_ba;
        QTest::newRow("empty field takes the text") << u"1,,2"_s << "1,,2"_ba;
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void keyBytes()
    {
        QFETCH(QString, keyText);
        QFETCH(QByteArray, bytes);
        QCOMPARE(DesCipher::keyBytes(keyText), bytes);
    }

    void formsTheCipherNeverSees_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QString();
        QTest::newRow("odd length") << u"A2F"_s;
    }
    // An empty or odd-length stored form gives an empty password without touching the cipher and
    // without a message.
    void formsTheCipherNeverSees()
    {
        QFETCH(QString, stored);
        CountingCipher cipher;
        RecordingPrompts prompts;
        PasswordCrypt crypt(cipher, prompts);
        crypt.setKeyText(DefaultKey);
        QCOMPARE(crypt.DecryptPass(stored), std::optional(QByteArray()));
        QCOMPARE(cipher.uses, 0);
        QVERIFY(prompts.shown.isEmpty());
    }

    // Forms written under the key text "1,2,3" (made with openssl), read under the default
    // key: the padding fails (message, empty password), or it passes without a sentinel in
    // the bytes (no value and no message).
    void formOfAnotherKey_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<bool>("message");
        QTest::newRow("padding fails") << u"56AEE07586E76E84"_s << "0"_ba << true;
        QTest::newRow("no sentinel") << u"BAEC74E363EDC03E"_s << "133"_ba << false;
    }
    void formOfAnotherKey()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArray, written);
        QFETCH(bool, message);
        DesCipher cipher;
        RecordingPrompts prompts;
        PasswordCrypt crypt(cipher, prompts);
        // First confirms that the form decrypts under the key it was written with.
        crypt.setKeyText(u"1,2,3"_s);
        QCOMPARE(crypt.DecryptPass(stored), std::optional(written));
        crypt.setKeyText(DefaultKey);
        const std::optional<QByteArray> password = crypt.DecryptPass(stored);
        if (message) {
            QCOMPARE(password, std::optional(QByteArray()));
            QCOMPARE(prompts.shown.size(), 1);
            // The message reads "decrypt failed ", then the stored form, then a blank. Its title
            // is the program name and it has no icon.
            QCOMPARE(prompts.shown.first().text, u"decrypt failed "_s + stored + u' ');
            QCOMPARE(prompts.shown.first().title, u"Vantro"_s);
            QCOMPARE(prompts.shown.first().icon, Prompts::Icon::None);
        } else {
            // std::nullopt, unlike an empty password, means the decryption gave no value at all.
            QCOMPARE(password, std::nullopt);
            QVERIFY(prompts.shown.isEmpty());
        }
    }

    void malformedFormIsShownAsHexadecimal()
    {
        DesCipher cipher;
        RecordingPrompts prompts;
        PasswordCrypt crypt(cipher, prompts);
        crypt.setKeyText(DefaultKey);
        // Six bytes: not a whole DES block.
        QCOMPARE(crypt.DecryptPass(u"00ab1F2e3c4d"_s), std::optional(QByteArray()));
        // The message shows the form in upper case, whatever case it was read in.
        QCOMPARE(prompts.texts(), QStringList { u"decrypt failed 00AB1F2E3C4D "_s });
    }

    // For the accounts, every form that does not decrypt is kept as stored, and written back
    // as it was; only a refusal by the cipher is named for the message.
    void storedFormsForTheAccounts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("refused");
        QTest::newRow("readable") << u"A2977A3E77A4A723B003378A53E61616"_s << false << QString();
        QTest::newRow("nothing stored") << QString() << false << QString();
        QTest::newRow("odd length") << u"A2F"_s << true << QString();
        // Only the form the cipher refused is named, in upper case. An odd-length form is kept but
        // not named.
        QTest::newRow("refused by the cipher") << u"00ab1F2e3c4d"_s << true << u"00AB1F2E3C4D"_s;
        QTest::newRow("another key, no sentinel") << u"BAEC74E363EDC03E"_s << true << QString();
    }
    void storedFormsForTheAccounts()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        QFETCH(QString, refused);
        DesCipher cipher;
        RecordingPrompts prompts;
        PasswordCrypt crypt(cipher, prompts);
        crypt.setKeyText(DefaultKey);
        const PasswordCrypt::Decrypted decrypted = crypt.decryptStored(stored);
        QCOMPARE(decrypted.password.isKept(), kept);
        QCOMPARE(decrypted.refused, refused);
        // decryptStored never shows a message itself.
        QVERIFY(prompts.shown.isEmpty());
        if (kept)
            QCOMPARE(crypt.storedForm(decrypted.password), stored);
        else
            QCOMPARE(crypt.DecryptPass(crypt.storedForm(decrypted.password)), std::optional(decrypted.password.bytes()));
    }

    // decryptFailedText names the first refused form and adds a line counting the rest; three
    // forms give "and 2 more". An empty list gives an empty string.
    void oneMessageForManyRefusals()
    {
        QCOMPARE(PasswordCrypt::decryptFailedText({ u"00AB"_s }), u"decrypt failed 00AB "_s);
        QCOMPARE(PasswordCrypt::decryptFailedText({ u"00AB"_s, u"11"_s, u"22"_s }),
            u"decrypt failed 00AB \n(and 2 more stored passwords that could not be decrypted)"_s);
        QCOMPARE(PasswordCrypt::decryptFailedText({}), QString());
    }
};

// No widgets are needed, so a QCoreApplication suffices.
QTEST_GUILESS_MAIN(TestPasswordCrypt)
#include "tst_passwordcrypt.moc"
