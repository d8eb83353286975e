// Writes a POP3 session in the scripted-server form ("C: line", "S: line", "X"), so a real
// session can be replayed as a test. The argument of "pass" never reaches the file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

class SessionLog {
public:
    // Opens (appends to) the file, created readable and writable by its owner only. Refused
    // (null, and why in error): a symbolic link as the last part of the path, anything but a
    // regular file, a file of another user, one with a second name (hard link), and one that
    // others may read or write: a reader who has it open already would keep reading, so the
    // mode is not fixed, the file is refused.
    static std::unique_ptr<SessionLog> open(const QString &path, QString *error = nullptr);
    // The log named by the environment variable VANTRO_SESSION_LOG, if any; a log that is
    // refused is reported on standard error and not written.
    static std::unique_ptr<SessionLog> fromEnvironment();

    void client(const QByteArray &sent);
    void server(const QByteArray &received);
    void closed();
    // A line for the reader, not part of the dialogue (the script form skips it).
    void note(const QString &text);

private:
    explicit SessionLog(std::unique_ptr<QFile> file)
        : m_file(std::move(file))
    {
    }
    void writeLines(const char *prefix, QByteArray &pending, const QByteArray &data);

    std::unique_ptr<QFile> m_file;
    QByteArray m_clientPending;
    QByteArray m_serverPending;
};
