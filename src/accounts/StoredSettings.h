// Every value the main window keeps in the settings store, read once at load and written
// once at unload, in a fixed order of keys.
#pragma once

#include "accounts/AccountPassword.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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

    // Hands the key text (optional key "PassKeyText", never written) to the cipher first,
    // then reads every value; missing keys give the defaults. A list size is read as its
    // numeric value, cut to whole entries and bounded to 0 .. 32,767.
    static StoredSettings load(SettingsStore &store, PasswordCrypt &crypt);
    // Writes every value, then the list sizes and the start-minimised choice, and finishes
    // with the store's sync(): false when the settings could not be stored.
    [[nodiscard]] static bool save(
        SettingsStore &store, PasswordCrypt &crypt, const StoredSettings &settings);
};
