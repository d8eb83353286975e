// A socket control the test steers by hand: set its state, feed server bytes, raise events,
// and read back what the check sent. Events fire synchronously when the test raises them.
#pragma once

#include "platform/SocketControl.h"

#include <QList>

class FakeSocketControl final : public SocketControl {
    Q_OBJECT
public:
    using SocketControl::SocketControl;

    qint16 State() const override { return state; }
    QString RemoteHost() const override { return host; }
    void setRemoteHost(const QString &h) override { host = h; }
    quint16 RemotePort() const override { return port; }
    void setRemotePort(quint16 p) override { port = p; }
    void Connect() override
    {
        ++connectCalls;
        state = sckConnecting;
    }
    void SendData(const QByteArray &data) override { sent.append(data); }
    QByteArray GetData() override { return std::exchange(pending, {}); }
    void Close() override
    {
        ++closeCalls;
        state = sckClosed;
        encryptedNow = false;
    }
    void StartTls() override { ++startTlsCalls; }
    bool isEncrypted() const override { return encryptedNow; }
    QString tlsSession() const override { return encryptedNow ? session : QString(); }

    // The server's side.
    void accept()
    {
        state = sckConnected;
        emit connected();
    }
    void feed(const QByteArray &bytes)
    {
        pending += bytes;
        emit dataArrival(pending.size());
    }
    void peerClose()
    {
        state = sckClosing;
        emit closed();
    }
    void fail(int number, const QString &description)
    {
        state = sckError;
        emit error(number, description);
    }
    // A successful handshake: after StartTls, or for "pop3s://" call handshake() then accept().
    void handshake()
    {
        encryptedNow = true;
        emit encrypted();
    }
    // A failed handshake closes the socket, as the real one does.
    void failTls(const TlsFailure &failure)
    {
        state = sckClosed;
        encryptedNow = false;
        emit tlsFailed(failure);
    }

    qint16 state = sckClosed;
    QString host;
    quint16 port = 110;
    QByteArray pending;
    QList<QByteArray> sent;
    int connectCalls = 0;
    int closeCalls = 0;
    int startTlsCalls = 0;
    bool encryptedNow = false;
    QString session = QStringLiteral("TLSv1.3 TLS_AES_256_GCM_SHA384");
};
