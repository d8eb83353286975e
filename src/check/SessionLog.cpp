#include "check/SessionLog.h"

std::unique_ptr<SessionLog> SessionLog::open(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    // Message headers are private: create the file for its owner only.
    if (!file->open(
            QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return nullptr;
    return std::unique_ptr<SessionLog>(new SessionLog(std::move(file)));
}

std::unique_ptr<SessionLog> SessionLog::fromEnvironment()
{
    const QString path = qEnvironmentVariable("VANTRO_SESSION_LOG");
    return path.isEmpty() ? nullptr : open(path);
}

void SessionLog::writeLines(const char *prefix, QByteArray &pending, const QByteArray &data)
{
    pending.append(data);
    qsizetype start = 0;
    for (qsizetype end = pending.indexOf("\r\n"); end >= 0; end = pending.indexOf("\r\n", start)) {
        QByteArray line = pending.mid(start, end - start);
        if (prefix[0] == 'C' && line.toLower().startsWith("pass "))
            line = QByteArrayLiteral("pass ******");
        m_file->write(prefix + line + '\n');
        start = end + 2;
    }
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
    line.replace('\r', ' ').replace('\n', ' ');
    m_file->write("# " + line + '\n');
    m_file->flush();
}

void SessionLog::closed()
{
    // A last piece without its line end is kept byte for byte.
    if (!m_serverPending.isEmpty())
        m_file->write("R: " + escaped(m_serverPending) + '\n');
    m_serverPending.clear();
    m_clientPending.clear();
    m_file->write("X\n");
    m_file->flush();
}
