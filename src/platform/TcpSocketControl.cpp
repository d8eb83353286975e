#include "platform/TcpSocketControl.h"

#include "platform/CertificatePins.h"

#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Errors that only say the chain or the name could not be vouched for. A pin names the exact
// certificate, and the handshake proves the server holds its key, so these may be overridden
// by a pin; anything else (no certificate at all, a blacklisted or revoked one) never is.
bool pinCanOverride(const QSslError &error)
{
    switch (error.error()) {
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToDecryptCertificateSignature:
    case QSslError::UnableToDecodeIssuerPublicKey:
    case QSslError::CertificateSignatureFailed:
    case QSslError::CertificateNotYetValid:
    case QSslError::CertificateExpired:
    case QSslError::InvalidNotBeforeField:
    case QSslError::InvalidNotAfterField:
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::InvalidCaCertificate:
    case QSslError::PathLengthExceeded:
    case QSslError::InvalidPurpose:
    case QSslError::CertificateUntrusted:
    case QSslError::CertificateRejected:
    case QSslError::SubjectIssuerMismatch:
    case QSslError::AuthorityIssuerSerialNumberMismatch:
    case QSslError::HostNameMismatch:
        return true;
    default:
        return false;
    }
}

const QString VersionRefusedText
    = u"The server and this program have no TLS version in common (TLS 1.2 or later is required)."_s;

QString handshakeFailureText(QAbstractSocket::SocketError error, const QString &qtText)
{
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
        return u"The server closed the connection during the TLS handshake."_s;
    case QAbstractSocket::SslHandshakeFailedError:
        return u"The TLS handshake failed: "_s + qtText;
    default:
        return u"The connection failed during the TLS handshake: "_s + qtText;
    }
}

} // namespace

void TcpSocketControl::DeleteLater::operator()(QSslSocket *socket) const
{
    // The socket may be in the middle of emitting a signal that led here.
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

TcpSocketControl::TcpSocketControl(QObject *parent)
    : SocketControl(parent)
{
    qRegisterMetaType<TlsFailure>();
}

TcpSocketControl::~TcpSocketControl() = default;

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

void TcpSocketControl::setCertificatePins(std::function<QByteArray(const QString &)> lookup)
{
    m_pins = std::move(lookup);
}

void TcpSocketControl::setExtraCaCertificates(QList<QSslCertificate> certificates)
{
    // Setting any roots replaces the system's, which are otherwise loaded on demand, so they
    // are listed here too. Reading the system's store takes a quarter of a second or more, so
    // it is read once per run, the first time it is needed, and never changed afterwards.
    static const QList<QSslCertificate> systemRoots = QSslConfiguration::systemCaCertificates();
    m_caCertificates.clear();
    if (!certificates.isEmpty())
        m_caCertificates = systemRoots + certificates;
}

template <typename Event> void TcpSocketControl::queue(Event event)
{
    // Delivered from the event loop, and only while the socket it belongs to is still ours.
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation, event = std::move(event)] {
            if (m_generation == generation)
                event();
        },
        Qt::QueuedConnection);
}

void TcpSocketControl::Connect()
{
    dropSocket();
    m_address = ServerAddress::parse(m_remoteHost, m_remotePort);
    m_socket.reset(new QSslSocket);
    m_wasConnected = false;
    m_handshaking = false;
    m_sslErrors.clear();
    m_pinAccepted = false;
    m_versionRefused = false;
    QSslSocket *socket = m_socket.get();

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_caCertificates.isEmpty())
        configuration.setCaCertificates(m_caCertificates);
    socket->setSslConfiguration(configuration);
    socket->setPeerVerifyName(m_address.host);
    // A server that floods a busy program must not grow its memory without end.
    socket->setReadBufferSize(ReadBufferBytes);

    connect(socket, &QAbstractSocket::stateChanged, this, &TcpSocketControl::onStateChanged);
    connect(socket, &QAbstractSocket::errorOccurred, this, &TcpSocketControl::onErrorOccurred);
    connect(socket, &QAbstractSocket::disconnected, this, &TcpSocketControl::onDisconnected);
    connect(socket, &QSslSocket::sslErrors, this, &TcpSocketControl::onSslErrors);
    connect(socket, &QSslSocket::encrypted, this, &TcpSocketControl::onEncrypted);
    // Either side may find that the other offers no TLS version it accepts.
    const auto noteVersionAlert = [this](QSsl::AlertLevel, QSsl::AlertType type, const QString &) {
        if (type == QSsl::AlertType::ProtocolVersion)
            m_versionRefused = true;
    };
    connect(socket, &QSslSocket::alertReceived, this, noteVersionAlert);
    connect(socket, &QSslSocket::alertSent, this, noteVersionAlert);
    connect(socket, &QIODevice::readyRead, this, [this] {
        if (m_socket)
            emit dataArrival(m_socket->bytesAvailable());
    });

    // The name lookup counts as connecting, so cancelling stops it too.
    m_state = sckConnecting;
    if (m_address.security == ServerAddress::Security::ImplicitTls && !QSslSocket::supportsSsl()) {
        failTls(
            TlsFailure::handshake(m_address.host, m_address.port, u"TLS is not available on this system."_s));
        return;
    }
    m_inCall = true;
    if (m_address.security == ServerAddress::Security::ImplicitTls)
        socket->connectToHostEncrypted(m_address.host, m_address.port);
    else
        socket->connectToHost(m_address.host, m_address.port);
    m_inCall = false;
}

void TcpSocketControl::StartTls()
{
    if (!m_socket || m_state != sckConnected || m_socket->mode() != QSslSocket::UnencryptedMode) {
        // Reported rather than ignored: the dialogue must never go on in the clear.
        failTls(TlsFailure::handshake(
            m_address.host, m_address.port, u"There is no plain connection to secure."_s));
        return;
    }
    m_handshaking = true;
    m_sslErrors.clear();
    m_pinAccepted = false;
    m_versionRefused = false;
    if (!QSslSocket::supportsSsl()) {
        failTls(
            TlsFailure::handshake(m_address.host, m_address.port, u"TLS is not available on this system."_s));
        return;
    }
    m_inCall = true;
    m_socket->startClientEncryption();
    m_inCall = false;
}

bool TcpSocketControl::isEncrypted() const
{
    return m_socket && m_socket->isEncrypted();
}

QString TcpSocketControl::tlsSession() const
{
    if (!isEncrypted())
        return {};
    const QSslCipher cipher = m_socket->sessionCipher();
    QString protocol;
    switch (m_socket->sessionProtocol()) {
    case QSsl::TlsV1_2:
        protocol = u"TLSv1.2"_s;
        break;
    case QSsl::TlsV1_3:
        protocol = u"TLSv1.3"_s;
        break;
    default:
        protocol = cipher.protocolString();
        break;
    }
    return protocol + u' ' + cipher.name();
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

qsizetype TcpSocketControl::appendData(QByteArray &buffer)
{
    if (!m_socket)
        return 0;
    const qint64 available = m_socket->bytesAvailable();
    if (available <= 0)
        return 0;
    const qsizetype before = buffer.size();
    buffer.resize(before + available);
    const qint64 read = m_socket->read(buffer.data() + before, available);
    buffer.resize(before + qMax<qint64>(read, 0));
    return buffer.size() - before;
}

qint64 TcpSocketControl::bufferedBytes() const
{
    // Over TLS, records not yet decrypted are held as well.
    return m_socket ? m_socket->bytesAvailable() + m_socket->encryptedBytesAvailable() : 0;
}

void TcpSocketControl::Close()
{
    dropSocket();
    m_handshaking = false;
    m_state = sckClosed;
}

void TcpSocketControl::dropSocket()
{
    ++m_generation;
    if (m_socket) {
        // Whatever was written is flushed before the socket goes, so a closing "quit" still leaves.
        m_socket->flush();
        m_socket.reset();
    }
}

void TcpSocketControl::onStateChanged(QAbstractSocket::SocketState state)
{
    if (state != QAbstractSocket::ConnectedState)
        return;
    if (m_address.security == ServerAddress::Security::ImplicitTls) {
        // Connected means a channel the dialogue can speak on: only after the handshake.
        m_handshaking = true;
        return;
    }
    m_state = sckConnected;
    m_wasConnected = true;
    emit connected();
}

void TcpSocketControl::onErrorOccurred(QAbstractSocket::SocketError socketError)
{
    if (m_inCall) {
        // Events never come from inside Connect() or StartTls(): the caller has not finished its
        // own steps yet.
        queue([this, socketError] { onErrorOccurred(socketError); });
        return;
    }
    if (m_handshaking) {
        handshakeFailed(m_versionRefused ? VersionRefusedText
                                         : handshakeFailureText(socketError, m_socket->errorString()));
        return;
    }
    // The peer closing is reported as closed(), not as an error.
    if (socketError == QAbstractSocket::RemoteHostClosedError && m_wasConnected)
        return;
    m_state = sckError;
    const auto [number, description] = winsockError(socketError, m_wasConnected);
    emit error(number, description);
}

void TcpSocketControl::onDisconnected()
{
    if (m_handshaking) {
        handshakeFailed(handshakeFailureText(QAbstractSocket::RemoteHostClosedError, {}));
        return;
    }
    if (m_state == sckError)
        return;
    m_state = sckClosing;
    emit closed();
}

void TcpSocketControl::onSslErrors(const QList<QSslError> &errors)
{
    m_sslErrors = errors;
    const QSslCertificate peer = m_socket->peerCertificate();
    if (!m_pins || peer.isNull() || !std::all_of(errors.cbegin(), errors.cend(), pinCanOverride))
        return;
    const QByteArray pin = CertificatePins::normalized(m_pins(m_address.hostPort()));
    if (!pin.isEmpty() && pin == peer.digest(QCryptographicHash::Sha256).toHex().toUpper()) {
        // Exactly these errors, for exactly this certificate: nothing else is let through.
        m_pinAccepted = true;
        m_socket->ignoreSslErrors(errors);
    }
}

void TcpSocketControl::onEncrypted()
{
    m_handshaking = false;
    const quint64 generation = m_generation;
    const bool implicitTls = !m_wasConnected;
    if (implicitTls) {
        m_state = sckConnected;
        m_wasConnected = true;
    }
    emit encrypted();
    // The handler may have closed the socket already.
    if (implicitTls && generation == m_generation)
        emit connected();
}

void TcpSocketControl::handshakeFailed(const QString &reason)
{
    const QSslCertificate peer = m_socket->peerCertificate();
    if (!m_sslErrors.isEmpty() && !m_pinAccepted && !peer.isNull())
        failTls(TlsFailure::certificate(m_address.host, m_address.port, m_sslErrors, peer));
    else
        failTls(TlsFailure::handshake(m_address.host, m_address.port, reason));
}

void TcpSocketControl::failTls(const TlsFailure &failure)
{
    // Closed at once, reported once: the socket's own later signals (its disconnect, a second
    // error) and anything queued for it are cut off here, and the report waits for the event
    // loop, outside the socket's own handlers and outside Connect() and StartTls().
    ++m_generation;
    m_handshaking = false;
    m_state = sckClosed;
    if (m_socket)
        m_socket->disconnect(this);
    queue([this, failure] {
        m_socket.reset();
        emit tlsFailed(failure);
    });
}
