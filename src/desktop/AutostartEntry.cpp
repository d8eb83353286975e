/*
 * Reads and writes the program's autostart entry. filePath names the user's own entry,
 * systemEntryPath looks for one of the same name in the system folders, and isEnabled lets the
 * user's file decide whenever it exists. setEnabled either removes the user's file or writes it
 * from entryText through a save file that lands whole or not at all. It uses Hidden=true when a
 * system entry has to be overruled.
 */
#include "desktop/AutostartEntry.h"

#include "desktop/DesktopEntryText.h"
#include "desktop/DesktopIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

QString autostartFolder(const QString &configFolder)
{
    return configFolder + u"/autostart"_s;
}

// An unreadable file counts as off. A file lacking both keys counts as on, since a missing value
// compares unequal to either text.
bool entryIsOn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    return DesktopEntryText::value(text, u"Hidden"_s) != u"true"_s
        && DesktopEntryText::value(text, u"X-GNOME-Autostart-enabled"_s) != u"false"_s;
}

} // namespace

AutostartEntry::AutostartEntry(QString applicationId, QString program)
    : m_applicationId(std::move(applicationId))
    , m_program(std::move(program))
{
}

AutostartEntry AutostartEntry::forThisProgram()
{
    return AutostartEntry(DesktopIdentity::applicationId(), QCoreApplication::applicationFilePath());
}

QString AutostartEntry::fileName() const
{
    return m_applicationId + u".desktop"_s;
}

QString AutostartEntry::filePath() const
{
    return autostartFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) + u'/'
        + fileName();
}

QString AutostartEntry::systemEntryPath() const
{
    // The first location is the user's own folder; the rest are $XDG_CONFIG_DIRS (/etc/xdg).
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // Skips the first location. With an empty list the slice starts at 0 and yields nothing.
    for (const QString &folder : folders.sliced(std::min<qsizetype>(1, folders.size()))) {
        const QString path = autostartFolder(folder) + u'/' + fileName();
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

bool AutostartEntry::isEnabled() const
{
    const QString own = filePath();
    // The user's own file decides even when it is off and a system entry exists.
    if (QFileInfo::exists(own))
        return entryIsOn(own);
    const QString system = systemEntryPath();
    return !system.isEmpty() && entryIsOn(system);
}

QByteArray AutostartEntry::entryText(bool hidden) const
{
    QString text = u"[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=%1\n"
                   "Comment=New-mail notifier for one POP3 mailbox\n"
                   "Exec=%2\n"
                   "Icon=%3\n"
                   "Terminal=false\n"_s.arg(DesktopIdentity::displayName(),
                       DesktopEntryText::execValue(m_program), m_applicationId);
    text += hidden ? u"Hidden=true\n"_s : u"X-GNOME-Autostart-enabled=true\n"_s;
    return text.toUtf8();
}

bool AutostartEntry::setEnabled(bool enabled, QString *error)
{
    const QString path = filePath();
    const bool overrideSystem = !enabled && !systemEntryPath().isEmpty();
    // Turning off with no system entry removes the user's file; a file that is already missing
    // means done.
    if (!enabled && !overrideSystem) {
        if (!QFileInfo::exists(path))
            return true;
        QFile file(path);
        if (file.remove())
            return true;
        if (error)
            *error = u"Cannot remove %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }

    // The autostart folder is created first, as QSaveFile needs its folder to exist.
    if (!QDir().mkpath(QFileInfo(path).path())) {
        if (error)
            *error = u"Cannot create the folder %1"_s.arg(QDir::toNativeSeparators(QFileInfo(path).path()));
        return false;
    }
    QSaveFile file(path);
    // Turning on writes an entry with X-GNOME-Autostart-enabled=true. Turning off over a system
    // entry writes one with Hidden=true.
    if (!file.open(QIODevice::WriteOnly) || file.write(entryText(overrideSystem)) < 0 || !file.commit()) {
        if (error)
            *error = u"Cannot write %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}
