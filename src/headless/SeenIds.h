// The unique ids of an account's messages that the headless mode has already reported: a run of
// its own has no earlier check, so "new" is judged against this small file in the cache folder.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

class SeenIds {
public:
    // The file of the account (server and user name) in folder; the name is a digest of both, so
    // nothing of the account shows in it.
    SeenIds(const QString &folder, const QString &server, const QString &user);
    // In $XDG_CACHE_HOME/Vantro (or ~/.cache/Vantro).
    static QString defaultFolder();

    // The ids stored; none when there is no file (or none that can be read).
    std::optional<QSet<QByteArray>> load() const;
    // Replaces the file by the given ids, atomically and readable by the user only.
    bool save(const QSet<QByteArray> &ids) const;
    QString path() const { return m_path; }

    static constexpr qint64 MaxFileBytes = 8 * 1024 * 1024;

private:
    QString m_path;
};
