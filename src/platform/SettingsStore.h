// The per-user settings store: text values addressed by application, section and key.
#pragma once

#include <QString>
#include <QStringList>

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The stored value, or the default when the key is missing. Names are matched
    // without regard to letter case.
    virtual QString read(
        const QString &application, const QString &section, const QString &key, const QString &defaultValue)
        = 0;
    // Stores the value, creating section and key as needed (under the spelling already
    // stored, when there is one).
    virtual void write(
        const QString &application, const QString &section, const QString &key, const QString &value)
        = 0;
    // Removes the key; nothing happens when there is none.
    virtual void remove(const QString &application, const QString &section, const QString &key) = 0;
    // The keys of a section, spelled as stored.
    virtual QStringList keys(const QString &application, const QString &section) = 0;
    // Why the store can be neither read nor written (a settings path that is no regular
    // file), as a text for the user; empty when it is usable. Reads of an unusable store give
    // the defaults, and sync() fails without touching it.
    virtual QString problem() const { return {}; }
    // Finishes writing: true once every value written so far is safely stored. On false
    // the previous contents of the store are still whole; tell the user.
    [[nodiscard]] virtual bool sync() = 0;
};
