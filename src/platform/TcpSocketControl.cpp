#include "platform/TcpSocketControl.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <optional>

using namespace Qt::StringLiterals;

void TcpSocketControl::DeleteLater::operator()(QTcpSocket *socket) const
{
    // The socket may be in the middle of emitting a signal that led here.
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

TcpSocketControl::TcpSocketControl(QObject *parent) : SocketControl(parent) { }

TcpSocketControl::~TcpSocketControl() = default;

TcpSocketControl::Endpoint TcpSocketControl::splitHostPort(const QString &text, quint16 defaultPort)
{
    const QString t = text.trimmed();
    auto parsePort = [&](QStringView digits) -> std::optional<quint16> {
        bool ok = false;
        const uint port = digits.toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return std::nullopt;
        return quint16(port);
    };
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close > 0) {
            const QString host = t.mid(1, close - 1);
            if (close + 1 == t.size())
                return { host, defaultPort };
            if (t.at(close + 1) == u':')
                if (const auto port = parsePort(QStringView(t).mid(close + 2)))
                    return { host, *port };
        }
        return { t, defaultPort };
    }
    const qsizetype colon = t.lastIndexOf(u':');
    // More than one colon without brackets is a bare IPv6 address.
    if (colon > 0 && t.indexOf(u':') == colon)
        if (const auto port = parsePort(QStringView(t).mid(colon + 1)))
            return { t.left(colon), *port };
    return { t, defaultPort };
}

std::pair<int, QString> TcpSocketControl::winsockError(QAbstractSocket::SocketError error, bool wasConnected)
{
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return { 11004, u"Valid name, no data record of requested type"_s };
    case QAbstractSocket::ConnectionRefusedError:
        return { 10061, u"Connection is forcefully rejected"_s };
    case QAbstractSocket::NetworkError:
        return wasConnected ? std::pair { 10053, u"Connection is aborted due to timeout or other failure"_s }
                            : std::pair { 10065, u"No route to host"_s };
    case QAbstractSocket::SocketTimeoutError:
        return { 10060, u"Connection timed out"_s };
    case QAbstractSocket::AddressInUseError:
        return { 10048, u"Address in use"_s };
    case QAbstractSocket::SocketAccessError:
        return { 10013, u"Permission denied"_s };
    case QAbstractSocket::SocketResourceError:
        return { 10055, u"No buffer space is available"_s };
    case QAbstractSocket::SocketAddressNotAvailableError:
        return { 10049, u"Address not available from the local machine"_s };
    case QAbstractSocket::UnsupportedSocketOperationError:
        return { 10045, u"Operation not supported"_s };
    case QAbstractSocket::RemoteHostClosedError:
        return { 10054, u"The connection is reset by remote side"_s };
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return { 10051, u"The proxy server could not be used to reach the host"_s };
    default:
        return { 10050, u"The network subsystem failed"_s };
    }
}

void TcpSocketControl::Connect()
{
    dropSocket();
    m_socket.reset(new QTcpSocket);
    m_wasConnected = false;
    QTcpSocket *socket = m_socket.get();
    connect(socket, &QAbstractSocket::stateChanged, this, &TcpSocketControl::onStateChanged);
    connect(socket, &QAbstractSocket::errorOccurred, this, &TcpSocketControl::onErrorOccurred);
    connect(socket, &QAbstractSocket::disconnected, this, &TcpSocketControl::onDisconnected);
    connect(socket, &QIODevice::readyRead, this, [this] {
        if (m_socket)
            emit dataArrival(m_socket->bytesAvailable());
    });
    connect(socket, &QIODevice::bytesWritten, this, [this] {
        if (m_socket && m_socket->bytesToWrite() == 0)
            emit sendComplete();
    });
    // The name lookup counts as connecting, so cancelling stops it too.
    m_state = sckConnecting;
    const Endpoint endpoint = splitHostPort(m_remoteHost, m_remotePort);
    m_inConnect = true;
    socket->connectToHost(endpoint.host, endpoint.port);
    m_inConnect = false;
}

void TcpSocketControl::SendData(const QByteArray &data)
{
    if (m_socket && m_state == sckConnected)
        m_socket->write(data);
}

QByteArray TcpSocketControl::GetData()
{
    return m_socket ? m_socket->readAll() : QByteArray();
}

void TcpSocketControl::Close()
{
    dropSocket();
    m_state = sckClosed;
}

void TcpSocketControl::dropSocket()
{
    if (m_socket) {
        // Whatever was written is flushed before the socket goes, so a closing "quit" still leaves.
        m_socket->flush();
        m_socket.reset();
    }
}

void TcpSocketControl::onStateChanged(QAbstractSocket::SocketState state)
{
    if (state == QAbstractSocket::ConnectedState) {
        m_state = sckConnected;
        m_wasConnected = true;
        emit connected();
    }
}

void TcpSocketControl::onErrorOccurred(QAbstractSocket::SocketError socketError)
{
    // The peer closing is reported as closed(), not as an error.
    if (socketError == QAbstractSocket::RemoteHostClosedError && m_wasConnected)
        return;
    if (m_inConnect) {
        // Events never come from inside Connect(): the caller has not finished its own steps yet.
        QTcpSocket *socket = m_socket.get();
        QMetaObject::invokeMethod(this, [this, socket, socketError] {
            if (m_socket.get() == socket)
                onErrorOccurred(socketError);
        }, Qt::QueuedConnection);
        return;
    }
    m_state = sckError;
    const auto [number, description] = winsockError(socketError, m_wasConnected);
    emit error(number, description);
}

void TcpSocketControl::onDisconnected()
{
    if (m_state == sckError)
        return;
    m_state = sckClosing;
    emit closed();
}
