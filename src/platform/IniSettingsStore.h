// The settings store as an INI file in the user's configuration folder, in QSettings' INI
// form: $XDG_CONFIG_HOME/Vantro/Vantro.ini, readable by its owner only.
#pragma once

#include "platform/SettingsStore.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QVariant>

// One file holds the settings of one application; a section is an INI group. The file is
// read once, when the store is made; sync() writes it whole.
//
// Values are always texts: a hand-written value with commas, which QSettings reads as a
// list, is joined back with ", " (blanks the user wrote around its commas are not kept).
// Keys nobody reads or writes stay in the file as QSettings read them; whatever they hold
// (a key without a name, a stored NaN, garbage), only the keys written here decide whether
// a save succeeded.
//
// A settings path that exists but is no regular file we can read (a FIFO, a device, a
// folder) is neither read nor written: opening a FIFO would hang the start, and replacing it
// would destroy what the user put there.
class IniSettingsStore final : public SettingsStore {
public:
    // The user's file for the application.
    explicit IniSettingsStore(const QString &application = QStringLiteral("Vantro"));
    // A given file (tests).
    IniSettingsStore(const QString &filePath, const QString &application);

    // A read for another application gives the default; a write for another application
    // is not stored and makes the next sync() fail.
    QString read(const QString &application, const QString &section, const QString &key,
        const QString &defaultValue) override;
    void write(const QString &application, const QString &section, const QString &key,
        const QString &value) override;
    // A removal for another application is refused as a write is.
    void remove(const QString &application, const QString &section, const QString &key) override;
    QStringList keys(const QString &application, const QString &section) override;
    QString problem() const override { return m_problem; }
    // Writes a new file beside the old one, owner-only, reads it back, and only when every
    // key written here reads back as written (and every removed one is gone) puts it in the
    // old one's place (one rename). Otherwise the old file stays as it was and the result is
    // false.
    bool sync() override;

    QString fileName() const { return m_fileName; }

private:
    bool writeFile() const;

    QString m_fileName;
    QString m_application;
    // Every key of the file by its QSettings path ("Section/Key"), as spelled there.
    QMap<QString, QVariant> m_values;
    // Case-folded names to their spelling: sections by name, keys by "section/key".
    // QSettings itself matches names exactly.
    QHash<QString, QString> m_sections;
    QHash<QString, QString> m_keys;
    // The QSettings paths written and removed through this store: what the read-back checks.
    QSet<QString> m_written;
    QSet<QString> m_removed;
    QString m_problem;
    bool m_changed = false;
    bool m_refusedWrite = false;
};
