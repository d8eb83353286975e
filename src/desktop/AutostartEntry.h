// Starting with the desktop: our entry in the user's XDG autostart folder
// ($XDG_CONFIG_HOME/autostart/<id>.desktop, ~/.config when unset).
#pragma once

#include <QByteArray>
#include <QString>

class AutostartEntry {
public:
    // program: the executable the entry starts (an absolute path).
    AutostartEntry(QString applicationId, QString program);
    // The entry for this program: our application id, QCoreApplication::applicationFilePath().
    static AutostartEntry forThisProgram();

    // The user's entry file, whether it exists or not.
    QString filePath() const;

    // What is on disk: the user's entry when there is one, else one of the system's autostart
    // folders ($XDG_CONFIG_DIRS); an entry with Hidden=true (or GNOME's
    // X-GNOME-Autostart-enabled=false) is off.
    bool isEnabled() const;

    // Writes the entry (atomically) or takes it away. Where a system folder holds an entry of the
    // same name, turning off writes a Hidden=true entry over it, since removing ours would leave
    // the system's in force. false and error set when the file could not be written or removed.
    bool setEnabled(bool enabled, QString *error = nullptr);

    // The entry as written; hidden for the entry that overrides a system one.
    QByteArray entryText(bool hidden) const;

private:
    QString fileName() const;
    // The system's entry of the same name that ours would override, if any.
    QString systemEntryPath() const;

    QString m_applicationId;
    QString m_program;
};
