/*
 * Keeps, for one account, the set of message ids already reported, in a text file with one id per
 * line. The constructor fixes the path once; load reads and filters the ids, and save writes them
 * sorted through a QSaveFile that replaces the old file only on commit.
 */
#include "headless/SeenIds.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::StringLiterals;

SeenIds::SeenIds(const QString &folder, const QString &server, const QString &user)
{
    // The newline between server and user keeps pairs such as "ab"+"c" and "a"+"bc" apart; only
    // the first 32 of the 64 hex digits name the file.
    const QByteArray digest
        = QCryptographicHash::hash((server + u'\n' + user).toUtf8(), QCryptographicHash::Sha256).toHex();
    m_path = QDir(folder).filePath(u"seen-"_s + QString::fromLatin1(digest.left(32)));
}

QString SeenIds::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/Vantro"_s;
}

std::optional<QSet<QByteArray>> SeenIds::load() const
{
    const QFileInfo info(m_path);
    // A missing file, a folder or an oversized file gives nullopt, which a caller can tell from an
    // empty set read from an existing file.
    if (!info.isFile() || info.size() > MaxFileBytes)
        return std::nullopt;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QSet<QByteArray> ids;
    for (const QByteArray &line : file.read(MaxFileBytes).split('\n')) {
        const QByteArray id = line.trimmed();
        // What the server gave: 1 to 70 printable characters (anything else was not written by us).
        if (!id.isEmpty() && id.size() <= 70
            && std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x21 && c <= 0x7e; }))
            ids.insert(id);
    }
    return ids;
}

bool SeenIds::save(const QSet<QByteArray> &ids) const
{
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QList<QByteArray> sorted(ids.cbegin(), ids.cend());
    // Sorting makes the bytes written depend only on the set, not on QSet's hash order.
    std::sort(sorted.begin(), sorted.end());
    for (const QByteArray &id : sorted)
        file.write(id + '\n');
    return file.commit();
}
