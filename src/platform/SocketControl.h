// The socket the mailbox check talks through: a small control with a numeric state,
// calls that return at once, and events that report progress on the UI thread.
#pragma once

#include "platform/TlsFailure.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class SocketControl : public QObject {
    Q_OBJECT
public:
    // The state numbers the check tests (the Windows Sockets control's own numbering).
    enum StateValue : qint16 {
        sckClosed = 0,
        sckOpen = 1,
        sckConnectionPending = 3,
        sckConnecting = 6,
        sckConnected = 7,
        sckClosing = 8,
        sckError = 9,
    };

    // Error numbers the check acts upon.
    enum ErrorNumber : int {
        sckAddressInUse = 10048,
        sckHostUnreachable = 10065,
        sckHostNotFound = 11004,
    };

    using QObject::QObject;
    ~SocketControl() override = default;

    virtual qint16 State() const = 0;
    // The server text: the host to connect to, which may end in ":PORT" ("host:1110",
    // "[::1]:1110") to reach another port than RemotePort, or start with "pop3s://" or
    // "pop3://" for a secure connection (see ServerAddress). The text is kept whole for messages.
    virtual QString RemoteHost() const = 0;
    virtual void setRemoteHost(const QString &host) = 0;
    virtual quint16 RemotePort() const = 0;
    virtual void setRemotePort(quint16 port) = 0;
    // Starts connecting; success raises connected(), failure error(). The server text in
    // RemoteHost chooses how (see ServerAddress): for "pop3s://" connected() comes only after
    // a successful TLS handshake (encrypted() just before it), a failed one raises tlsFailed().
    virtual void Connect() = 0;
    // Queues bytes for sending; never waits for them to leave.
    virtual void SendData(const QByteArray &data) = 0;
    // Everything that has arrived and has not been read yet.
    virtual QByteArray GetData() = 0;
    // The same, appended to buffer without a copy of its own in between; the number of bytes added.
    virtual qsizetype appendData(QByteArray &buffer)
    {
        const QByteArray data = GetData();
        buffer += data;
        return data.size();
    }
    // Closes in any state without raising closed(); State() is 0 afterwards.
    virtual void Close() = 0;

    // Upgrades the connected plain socket to TLS (POP3 STLS). Raises encrypted() or tlsFailed().
    virtual void StartTls() = 0;
    virtual bool isEncrypted() const = 0;
    // "TLSv1.3 TLS_AES_256_GCM_SHA384" (protocol and cipher) while encrypted, else empty.
    virtual QString tlsSession() const = 0;

signals:
    void connected();
    void dataArrival(qint64 bytesTotal);
    // The peer closed the connection.
    void closed();
    void error(int number, const QString &description);
    // A handshake succeeded.
    void encrypted();
    // A handshake failed; the socket is closed (State 0) afterwards. Never followed by error().
    void tlsFailed(const TlsFailure &failure);
};
