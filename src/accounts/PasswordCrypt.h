// The stored form of passwords: a sentinel byte appended, DES-encrypted by the cipher
// component, written as upper-case hexadecimal text; and the way back.
#pragma once

#include "accounts/AccountPassword.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class DesCipher;
class Prompts;

class PasswordCrypt {
public:
    // The key text used when the settings name none.
    static QString defaultPassKeyText() { return QStringLiteral("17,88,91,64,3,9,2,201,144,77,10,250,65"); }

    // Neither is owned; both must outlive this object.
    PasswordCrypt(DesCipher &cipher, Prompts &prompts);

    // Hands the key text to the cipher; stored forms are readable only under the key they
    // were written with.
    void setKeyText(const QString &keyText);

    // Two hexadecimal digits, high half first, "0"-"9" and "A"-"F".
    static QString ByteToHex(char byte);
    // The byte of two characters: each character's code, less 7 when above "9", low four
    // bits kept. Nothing is rejected: "ab" and "AB" both give 171.
    static char HexToByte(QStringView twoCharacters);

    // The stored form of a password; never empty, even for an empty password.
    QString EncryptPass(const QByteArray &password);
    // The password of a stored form:
    // - an empty text for an empty or odd-length form (the cipher is not asked), and for a
    //   form the cipher cannot decrypt (the user is told);
    // - no value when the decrypted bytes hold no sentinel (a form written under another key);
    // - otherwise the bytes before the first sentinel.
    std::optional<QByteArray> DecryptPass(const QString &stored);

    // What the accounts make of a stored form: the password, or the form itself kept when it
    // cannot be decrypted (odd length, refused by the cipher, no sentinel). An empty form is
    // an empty password. Tells nobody: the caller reports every refusal in one message.
    struct Decrypted {
        AccountPassword password;
        // Set when the cipher refused the form: its bytes as "decrypt failed" shows them.
        QString refused;
    };
    Decrypted decryptStored(const QString &stored);
    // The form to store: a kept form as it was, otherwise EncryptPass of the bytes.
    QString storedForm(const AccountPassword &password);
    // The one message for every stored form the cipher refused (given as DecryptPass shows
    // them): "decrypt failed " and the first, then how many more.
    static QString decryptFailedText(const QStringList &refusedForms);

private:
    enum class Result { Plain, Empty, Refused, NoSentinel };
    Result decrypt(const QString &stored, QByteArray &plain, QString &shown);

    DesCipher &m_cipher;
    Prompts &m_prompts;
};
