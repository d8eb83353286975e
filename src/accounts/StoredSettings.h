// Every value the main window keeps in the settings store, read once at load and written
// once at unload, in a fixed order of keys.
#pragma once

#include "accounts/AccountPassword.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PasswordCrypt;
class SettingsStore;

struct StoredSettings {
    // The default server: a placeholder host name of ours.
    static QString defaultServer() { return QStringLiteral("pop.example.com"); }

    QString server; // Cmb_Server text
    QString user; // Cmb_Name text
    // Txt_Pass as bytes; a stored form that cannot be decrypted is kept and written back.
    AccountPassword pass;
    QString interval; // Txt_Interval text
    QString soundFile; // Txt_SndFile text
    // chk_stmin value: 0 unchecked, 1 checked, 2 grayed. At load, no value when the stored
    // number, rounded half to even, is none of these: leave the check box as it is.
    std::optional<int> startMinimized;
    // The three lists of the account history, each with its own stored size.
    QStringList serverList;
    QStringList nameList;
    QList<AccountPassword> passList; // forms that cannot be decrypted are kept, as for pass
    // At load: the stored forms the cipher refused (as "decrypt failed" shows them), for the
    // one message the caller shows about them.
    QStringList decryptRefused;

    // Keys of our own, read after the lists and written after the start-minimised choice.
    bool notify = true; // "Notify": chk_notify, desktop notifications on new mail
    // "UseKeyring": chk_keyring. While on, "Pass" and "PassList" hold no password material (an
    // empty value, which older versions read as no password) for every password the keyring
    // holds, as inKeyring tells (also true where there is no password). One it does not hold yet
    // is written in the stored form until it does, and a form that cannot be decrypted is kept.
    bool useKeyring = false;
    std::function<bool(const QString &server, const QString &user, const AccountPassword &password)>
        inKeyring;
    // "WindowPos": where the main window was, "x, y"; none when missing or not two numbers, and
    // not written when there is none.
    std::optional<QPoint> windowPos;

    // Hands the key text (optional key "PassKeyText", never written) to the cipher first,
    // then reads every value; missing keys give the defaults. A list size is read as its
    // numeric value, cut to whole entries and bounded to 0 .. 32,767.
    static StoredSettings load(SettingsStore &store, PasswordCrypt &crypt);
    // Writes every value, then the list sizes, the start-minimised choice and our own keys, and
    // finishes with the store's sync(): false when the settings could not be stored.
    [[nodiscard]] static bool save(
        SettingsStore &store, PasswordCrypt &crypt, const StoredSettings &settings);
};
