// The password of an account as the program keeps it: the bytes sent to the server, or, when
// its stored form could not be decrypted (another PassKeyText, a hand-edited file), that
// stored form itself, written back unchanged until the user enters a new password.
#pragma once

#include <QByteArray>
#include <QString>

class AccountPassword {
public:
    AccountPassword() = default;
    // A password known as bytes (implicit: every known password is one).
    AccountPassword(QByteArray bytes) // NOLINT(google-explicit-constructor)
        : m_bytes(std::move(bytes))
    {
    }
    // A stored form that could not be decrypted; it gives no bytes to send.
    static AccountPassword kept(QString storedForm)
    {
        AccountPassword password;
        password.m_keptForm = std::move(storedForm);
        return password;
    }

    // Empty for a kept form: nothing usable can be sent for it.
    const QByteArray &bytes() const { return m_bytes; }
    bool isKept() const { return !m_keptForm.isEmpty(); }
    const QString &keptForm() const { return m_keptForm; }

    bool operator==(const AccountPassword &other) const = default;

private:
    QByteArray m_bytes;
    QString m_keptForm;
};
