/*
 * Turns an alert file name into an absolute path: a bare name is searched in the program's own
 * folders, and a name with a slash is checked where it points.
 */
#include "platform/AlertFileLookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

using namespace Qt::StringLiterals;

QString locateAlertFile(const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    if (fileName.contains(u'/')) {
        const QFileInfo given(fileName);
        return given.isFile() ? given.absoluteFilePath() : QString();
    }

    QStringList folders;
    // Without an application object the folder list stays empty, so a bare name then finds
    // nothing.
    if (QCoreApplication::instance()) {
        const QString programFolder = QCoreApplication::applicationDirPath();
        folders.append(programFolder);
        folders.append(QStandardPaths::standardLocations(QStandardPaths::AppDataLocation));
        folders.append(programFolder + u"/../share/vantro"_s);
    }

    // The first folder holding the file wins, so a copy next to the executable shadows the data
    // folders.
    for (const QString &folder : std::as_const(folders)) {
        const QFileInfo candidate(QDir(folder), fileName);
        if (candidate.isFile())
            return QDir::cleanPath(candidate.absoluteFilePath());
    }
    return {};
}
