// Where the passwords live: in the settings file (the DES form), or, with "Keep passwords in the
// desktop keyring" on, in the desktop's keyring under server and user name. It reads them from
// the keyring at load, stores new ones while the program runs and at its end, and moves them
// when the box is turned. Where the keyring cannot be used it says so once and falls back to the
// DES form. No password is ever dropped on one side before the other side holds it.
#pragma once

#include "accounts/AccountPassword.h"
#include "desktop/KeyringPasswords.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class AccountFields;
class AccountHistory;
class Prompts;
class QCheckBox;

class PasswordKeeper : public QObject {
    Q_OBJECT
public:
    // keyring may be null (no desktop keyring for this program): the box is then disabled. save
    // writes the settings at once (as the unload would, with isOn() as it stands) and says
    // whether they were stored. Everything given must outlive this object.
    PasswordKeeper(KeyringPasswords *keyring, QCheckBox &box, AccountFields &fields, AccountHistory &history,
        Prompts &prompts, std::function<bool()> save, QObject *parent = nullptr);
    ~PasswordKeeper() override;

    // The setting "UseKeyring": while on, the stored forms hold no passwords that the keyring
    // holds (holds() tells which).
    bool isOn() const { return m_on; }
    // Whether the keyring holds exactly this password of the account; also true where there is
    // no password to hold, false for a stored form that cannot be decrypted.
    bool holds(const QString &server, const QString &user, const AccountPassword &password) const;

    // Load, after the fields and the history have their stored passwords: with the keyring on,
    // the passwords the stored forms lack are asked of the keyring, and passwordsReady() follows
    // its answer. Nothing is asked (and nothing follows) when the keyring is off or no password
    // is missing.
    void load(bool useKeyring);
    // The keyring's answer to the load is awaited: a check now would go without its password.
    bool isReading() const { return m_reading; }

    // The history took a checked account: a new password goes to the keyring.
    void accountRecorded();
    // The unload has written the settings (passwords the keyring does not hold yet in the DES
    // form): those go to the keyring, and the settings are written again once it holds them, or,
    // should that fail, with the keyring off. settled() follows once done.
    void unload();
    // A keyring operation (or its box) is still on its way.
    bool isBusy() const { return !m_purposes.isEmpty() || m_boxQueued; }

    // The user turned the box.
    void boxToggled(bool on);

signals:
    void passwordsReady();
    void settled();

private:
    enum class Purpose { ReadAtLoad, ReadMissing, TurnOn, StoreChanged, TurnOff };

    struct Known {
        KeyringPasswords::Account account;
        QByteArray password;
    };

    void answered(quint64 ticket, KeyringPasswords::Operation operation,
        const QList<KeyringPasswords::Result> &results);
    // The accounts of the history and the fields, each once (the fields' password over the
    // history's), by keyring key; forms that cannot be decrypted are left out.
    QHash<QString, Known> accounts() const;
    void readMissing(Purpose purpose);
    // Stores what the keyring does not hold yet; false when nothing needed storing.
    bool storeChanged();
    void adopt(const KeyringPasswords::Account &account, const QByteArray &password);
    void fallBack(const KeyringPasswords::Result &failure);
    void tell(const QString &text);
    void showOn(bool on);
    void start(quint64 ticket, Purpose purpose);
    void finishOne();

    QPointer<KeyringPasswords> m_keyring;
    QCheckBox &m_box;
    AccountFields &m_fields;
    AccountHistory &m_history;
    Prompts &m_prompts;
    std::function<bool()> m_save;

    bool m_on = false;
    bool m_reading = false;
    bool m_ending = false;
    bool m_toldFailure = false;
    bool m_boxQueued = false;
    QHash<quint64, Purpose> m_purposes;
    // What each store on its way sends, in the order its results come.
    QHash<quint64, QList<KeyringPasswords::Entry>> m_storing;
    // What the keyring holds as far as we know: what we read from it or stored in it, by key.
    QHash<QString, Known> m_inKeyring;
};
