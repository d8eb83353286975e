/*
 * Opens a private append-only log file, refusing unsafe targets, then writes the POP3 dialogue
 * line by line. Bytes from each side collect in their own pending buffer until a CRLF completes a
 * line, and each complete line is written with a "C: " or "S: " prefix, a client "pass" line
 * masked. note() adds "# " lines, and closed() writes an unterminated server tail as an escaped
 * "R: " line and then "X". Every write is flushed at once.
 */
#include "check/SessionLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString refusal(const QString &path, const QString &why)
{
    return u"The session log \"%1\" is not written: %2"_s.arg(path, why);
}

} // namespace

std::unique_ptr<SessionLog> SessionLog::open(const QString &path, QString *error)
{
    // Stays empty while each check passes; the first failing check sets it and ends the chain, so
    // only one reason is reported.
    QString why;
    // Message headers are private. O_NOFOLLOW: a link planted at the name is not followed;
    // O_NONBLOCK: a FIFO there does not hold the program.
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, S_IRUSR | S_IWUSR);
    struct stat status {};
    // With O_NOFOLLOW, open fails with ELOOP when the last part of the path is a symbolic link, so
    // that case gets its own text instead of the system message.
    if (fd < 0)
        why = errno == ELOOP ? u"it is a symbolic link"_s : QString::fromLocal8Bit(std::strerror(errno));
    else if (::fstat(fd, &status) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISREG(status.st_mode))
        why = u"it is not a regular file"_s;
    else if (status.st_uid != ::geteuid())
        why = u"it belongs to another user"_s;
    else if (status.st_nlink != 1)
        why = u"it has more than one name"_s;
    else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        why = u"others may read or write it; make it readable by its owner only (chmod 600)"_s;
    if (!why.isEmpty()) {
        // No QFile owns the descriptor yet, so a refused file's descriptor is closed here.
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = refusal(path, why);
        return nullptr;
    }
    // Created under a umask that took the owner's bits too: it is ours alone, so 0600 is safe.
    if ((status.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR))
        ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    auto file = std::make_unique<QFile>();
    // AutoCloseHandle makes the QFile close fd when it is destroyed; the failure branch closes it
    // by hand.
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = refusal(path, file->errorString());
        return nullptr;
    }
    // Plain new, because the constructor is private and make_unique cannot reach it.
    return std::unique_ptr<SessionLog>(new SessionLog(std::move(file)));
}

std::unique_ptr<SessionLog> SessionLog::fromEnvironment()
{
    const QString path = qEnvironmentVariable("VANTRO_SESSION_LOG");
    // An unset or empty variable means no log and no message.
    if (path.isEmpty())
        return nullptr;
    QString error;
    std::unique_ptr<SessionLog> log = open(path, &error);
    // A refused file is reported on standard error and null is returned, so the caller simply runs
    // without a log.
    if (!log)
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return log;
}

void SessionLog::writeLines(const char *prefix, QByteArray &pending, const QByteArray &data)
{
    // pending keeps an unfinished line across calls: pending "+OK a\r\n+O" writes "S: +OK a" and
    // leaves "+O" for the next arrival. A bare LF does not end a line.
    pending.append(data);
    qsizetype start = 0;
    for (qsizetype end = pending.indexOf("\r\n"); end >= 0; end = pending.indexOf("\r\n", start)) {
        QByteArray line = pending.mid(start, end - start);
        // Only the client side is masked; lowercasing matches "PASS x" too, and the whole line is
        // replaced so the argument never reaches the file.
        if (prefix[0] == 'C' && line.toLower().startsWith("pass "))
            line = QByteArrayLiteral("pass ******");
        m_file->write(prefix + line + '\n');
        start = end + 2;
    }
    // start is just past the last CRLF, so only written lines are dropped.
    pending.remove(0, start);
    m_file->flush();
}

void SessionLog::client(const QByteArray &sent)
{
    writeLines("C: ", m_clientPending, sent);
}

void SessionLog::server(const QByteArray &received)
{
    writeLines("S: ", m_serverPending, received);
}

namespace {

// The scripted server's escapes: \\, \r, \n, \t and \xHH for other unprintable bytes.
QByteArray escaped(const QByteArray &bytes)
{
    QByteArray out;
    for (const char c : bytes) {
        // Unsigned, so bytes from 0x80 up compare as 128 to 255 instead of negative values.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (u < 0x20 || u >= 0x7f)
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

} // namespace

void SessionLog::note(const QString &text)
{
    QByteArray line = text.toUtf8();
    // CR and LF become spaces, so a note stays one "# " line and cannot look like a dialogue line.
    line.replace('\r', ' ').replace('\n', ' ');
    m_file->write("# " + line + '\n');
    m_file->flush();
}

void SessionLog::closed()
{
    // A last piece without its line end is kept byte for byte.
    if (!m_serverPending.isEmpty())
        m_file->write("R: " + escaped(m_serverPending) + '\n');
    // Both sides start afresh for the next session; an unfinished client line is dropped without
    // being written.
    m_serverPending.clear();
    m_clientPending.clear();
    m_file->write("X\n");
    m_file->flush();
}
