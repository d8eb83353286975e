/*
 * Runs one finger query at a time over a child QTcpSocket. setQueryStart resets state, bumps the
 * serial and connects; onConnected sends the query and onReadyRead gathers the reply. Closing by
 * the host, a socket error, the deadline or a new start all end in finish, which stops the timer,
 * drops the socket, splits the reply on Ok and emits QueryDone. finishLater defers a report
 * through the event loop, and the serial discards a deferred report for an older query.
 */
#include "platform/FingerComponent.h"

#include <QTcpSocket>

#include <utility>

namespace {
// Enough to take a screenful at a time; the reply limit bounds the total.
constexpr qint64 SocketBufferBytes = 64 * 1024;
} // namespace

FingerComponent::FingerComponent(quint16 port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(DefaultTimeoutMs);
    connect(&m_deadline, &QTimer::timeout, this, [this] { finish(TimedOut); });
}

FingerComponent::~FingerComponent()
{
    // Abandoned without a report: whoever would hear it is going away with us.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void FingerComponent::setQueryStart(qint16 value)
{
    if (value == 0)
        return;
    // The running query gets its Superseded report before this query's state is reset.
    if (m_running)
        finish(Superseded);

    m_lines.clear();
    m_reply.clear();
    m_running = true;
    ++m_serial;

    m_query = queryFor(m_user, m_verbose);
    if (m_query.isEmpty()) {
        // Posted, so the caller hears the outcome only after setQueryStart has returned.
        finishLater(BadQuery);
        return;
    }
    if (m_host.isEmpty()) {
        finishLater(HostNotFound);
        return;
    }

    auto *socket = new QTcpSocket(this);
    m_socket = socket;
    socket->setReadBufferSize(SocketBufferBytes);
    connect(socket, &QTcpSocket::connected, this, &FingerComponent::onConnected);
    connect(socket, &QTcpSocket::readyRead, this, &FingerComponent::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &FingerComponent::onDisconnected);
    connect(socket, &QTcpSocket::errorOccurred, this, &FingerComponent::onSocketError);
    m_deadline.start();
    // The outcome must come later than the start: a failure raised while connecting is posted.
    m_starting = true;
    socket->connectToHost(m_host, m_port);
    m_starting = false;
}

int FingerComponent::ReplyLineCount() const
{
    return int(m_lines.size());
}

QString FingerComponent::ReplyLine(int index) const
{
    return index >= 0 && index < m_lines.size() ? m_lines.at(index) : QString();
}

QByteArray FingerComponent::queryFor(const QString &user, bool verbose)
{
    if (user.contains(QLatin1Char('\r')) || user.contains(QLatin1Char('\n')))
        return {};
    QByteArray query;
    if (verbose)
        query = user.isEmpty() ? QByteArrayLiteral("/W") : QByteArrayLiteral("/W ");
    query += user.toUtf8();
    query += "\r\n";
    return query;
}

QStringList FingerComponent::splitReply(const QByteArray &reply)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < reply.size()) {
        const qsizetype lf = reply.indexOf('\n', start);
        if (lf < 0) {
            lines.append(QString::fromLatin1(reply.mid(start)));
            break;
        }
        qsizetype end = lf;
        // Only a CR directly before the LF is dropped: "a\r\nb" gives "a" and "b", while "a\n"
        // gives just "a" because the loop stops at the end.
        if (end > start && reply.at(end - 1) == '\r')
            --end;
        lines.append(QString::fromLatin1(reply.mid(start, end - start)));
        start = lf + 1;
    }
    return lines;
}

void FingerComponent::onConnected()
{
    m_socket->write(m_query);
}

void FingerComponent::onReadyRead()
{
    m_reply += m_socket->readAll();
    // The check comes after appending, so the reply may pass the limit by up to one read before it
    // is dropped.
    if (m_reply.size() > m_replyLimit)
        finish(ReplyTooLarge);
}

void FingerComponent::onDisconnected()
{
    // The host closing the connection is how RFC 1288 ends a reply.
    m_reply += m_socket->readAll();
    finish(m_reply.size() > m_replyLimit ? ReplyTooLarge : Ok);
}

void FingerComponent::onSocketError()
{
    switch (m_socket->error()) {
    case QAbstractSocket::RemoteHostClosedError:
        onDisconnected();
        break;
    case QAbstractSocket::HostNotFoundError:
        finish(HostNotFound);
        break;
    case QAbstractSocket::ConnectionRefusedError:
        finish(Refused);
        break;
    case QAbstractSocket::SocketTimeoutError:
        finish(TimedOut);
        break;
    default:
        finish(NetworkError);
        break;
    }
}

void FingerComponent::finish(int status)
{
    // A later finish for the same query (the timer, an error after disconnect) finds m_running
    // false and is ignored, which keeps it to one QueryDone per start.
    if (!m_running)
        return;
    if (m_starting) {
        finishLater(status);
        return;
    }
    m_deadline.stop();
    dropSocket();
    const QByteArray reply = std::exchange(m_reply, {});
    m_lines = status == Ok ? splitReply(reply) : QStringList();
    m_running = false;
    emit QueryDone(status);
}

void FingerComponent::finishLater(int status)
{
    QMetaObject::invokeMethod(
        this,
        [this, serial = m_serial, status] {
            // The captured serial must still be current, or a report queued for a superseded query
            // would end its successor.
            if (m_running && serial == m_serial)
                finish(status);
        },
        Qt::QueuedConnection);
}

void FingerComponent::dropSocket()
{
    if (!m_socket)
        return;
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    // Disconnecting first keeps abort from calling back into onDisconnected or onSocketError.
    socket->disconnect(this);
    socket->abort();
    // We may be inside one of its signals.
    socket->deleteLater();
}
