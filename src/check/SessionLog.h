// Writes a POP3 session in the scripted-server form ("C: line", "S: line", "X"), so a real
// session can be replayed as a test. The argument of "pass" never reaches the file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

class SessionLog {
public:
    // Opens (appends to) the file, readable by its owner only; null when it cannot be opened.
    static std::unique_ptr<SessionLog> open(const QString &path);
    // The log named by the environment variable VANTRO_SESSION_LOG, if any.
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
