// The socket control over QTcpSocket, with Windows Sockets error numbers for the check's rules.
#pragma once

#include "platform/SocketControl.h"

#include <QAbstractSocket>

#include <memory>

class QTcpSocket;

class TcpSocketControl final : public SocketControl {
    Q_OBJECT
public:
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
    void Close() override;

    struct Endpoint {
        QString host;
        quint16 port = 0;
    };
    // Splits "host", "host:port", "[v6]" and "[v6]:port"; a bare IPv6 address keeps the default port.
    static Endpoint splitHostPort(const QString &text, quint16 defaultPort);
    // The Windows Sockets number and a readable description for a Qt socket error.
    static std::pair<int, QString> winsockError(QAbstractSocket::SocketError error, bool wasConnected);

private:
    void onStateChanged(QAbstractSocket::SocketState state);
    void onErrorOccurred(QAbstractSocket::SocketError error);
    void onDisconnected();
    void dropSocket();

    struct DeleteLater {
        void operator()(QTcpSocket *socket) const;
    };
    std::unique_ptr<QTcpSocket, DeleteLater> m_socket;
    QString m_remoteHost;
    quint16 m_remotePort = 110;
    qint16 m_state = sckClosed;
    bool m_wasConnected = false;
    bool m_inConnect = false;
};
