// The socket control over QSslSocket: plain POP3, POP3 over TLS and STLS upgrades, with
// Windows Sockets error numbers for the check's rules and certificate checks that are never off.
#pragma once

#include "platform/ServerAddress.h"
#include "platform/SocketControl.h"

#include <QAbstractSocket>
#include <QList>
#include <QSslCertificate>
#include <QSslError>

#include <functional>
#include <memory>

class QSslSocket;

class TcpSocketControl final : public SocketControl {
    Q_OBJECT
public:
    // What a silent reader lets the server put into memory: the socket stops reading from the
    // network at this much unread data and goes on once GetData has taken it.
    static constexpr qint64 ReadBufferBytes = 1 << 20;

    explicit TcpSocketControl(QObject *parent = nullptr);
    ~TcpSocketControl() override;

    qint16 State() const override { return m_state; }
    QString RemoteHost() const override { return m_remoteHost; }
    void setRemoteHost(const QString &host) override { m_remoteHost = host; }
    quint16 RemotePort() const override { return m_remotePort; }
    void setRemotePort(quint16 port) override { m_remotePort = port; }
    void Connect() override;
    void SendData(const QByteArray &data) override;
    QByteArray GetData() override;
    qsizetype appendData(QByteArray &buffer) override;
    void Close() override;
    void StartTls() override;
    bool isEncrypted() const override;
    QString tlsSession() const override;

    // The stored pin (hex SHA-256) for a "host:port" (ServerAddress::hostPort), or empty. A
    // certificate the chain check refuses is still accepted when it is exactly the pinned one.
    void setCertificatePins(std::function<QByteArray(const QString &hostPort)> lookup);
    // Roots trusted besides the system's (for private servers and tests); from the next Connect.
    void setExtraCaCertificates(QList<QSslCertificate> certificates);

    // Bytes received and not yet taken by GetData.
    qint64 bufferedBytes() const;

    // The Windows Sockets number and a readable description for a Qt socket error.
    static std::pair<int, QString> winsockError(QAbstractSocket::SocketError error, bool wasConnected);

private:
    void onStateChanged(QAbstractSocket::SocketState state);
    void onErrorOccurred(QAbstractSocket::SocketError error);
    void onDisconnected();
    void onSslErrors(const QList<QSslError> &errors);
    void onEncrypted();
    void handshakeFailed(const QString &reason);
    void failTls(const TlsFailure &failure);
    void dropSocket();
    template <typename Event> void queue(Event event);

    struct DeleteLater {
        void operator()(QSslSocket *socket) const;
    };
    std::unique_ptr<QSslSocket, DeleteLater> m_socket;
    QString m_remoteHost;
    quint16 m_remotePort = ServerAddress::PlainPort;
    ServerAddress m_address;
    std::function<QByteArray(const QString &)> m_pins;
    // The system's roots and the extra ones; empty when there are no extra ones.
    QList<QSslCertificate> m_caCertificates;
    // The certificate errors of the running handshake, and whether a pin overrode them.
    QList<QSslError> m_sslErrors;
    bool m_pinAccepted = false;
    // A "protocol version" alert went either way: the clearer reason for a failed handshake.
    bool m_versionRefused = false;
    qint16 m_state = sckClosed;
    // Counts sockets: an event queued for one that has been dropped since is not delivered.
    quint64 m_generation = 0;
    bool m_wasConnected = false;
    bool m_handshaking = false;
    bool m_inCall = false;
};
