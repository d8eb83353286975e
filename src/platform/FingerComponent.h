// Our finger client (RFC 1288): asks a host's finger service about one user and keeps the reply
// lines. Set QueryHost, QueryUser and QueryOption, then QueryStart = 1; the outcome comes later,
// exactly once per start, through QueryDone.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QTcpSocket;

class FingerComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString QueryHost READ QueryHost WRITE setQueryHost)
    Q_PROPERTY(QString QueryUser READ QueryUser WRITE setQueryUser)
    Q_PROPERTY(bool QueryOption READ QueryOption WRITE setQueryOption)
    Q_PROPERTY(qint16 QueryStart READ QueryStart WRITE setQueryStart)
    Q_PROPERTY(int ReplyLineCount READ ReplyLineCount)

public:
    // The values QueryDone reports. A failure always leaves ReplyLineCount at 0.
    enum Status : int {
        Ok = 0, // the host answered and closed; the reply lines are ready (maybe none)
        HostNotFound = 1, // the host name is empty or could not be resolved
        Refused = 2, // the host refused the connection (no finger service)
        TimedOut = 3, // no complete reply within the time-out
        NetworkError = 4, // any other socket failure, e.g. the connection was reset
        ReplyTooLarge = 5, // the reply grew beyond the reply limit; it is dropped
        BadQuery = 6, // the user name holds a CR or LF, which would change the query; nothing sent
        Superseded = 7, // a later QueryStart replaced this query before it ended
    };
    Q_ENUM(Status)

    static constexpr quint16 DefaultPort = 79;
    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr qsizetype DefaultReplyLimit = 1024 * 1024;

    explicit FingerComponent(quint16 port = DefaultPort, QObject *parent = nullptr);
    ~FingerComponent() override;

    QString QueryHost() const { return m_host; }
    void setQueryHost(const QString &host) { m_host = host; }
    QString QueryUser() const { return m_user; }
    void setQueryUser(const QString &user) { m_user = user; }
    // On asks for the long form (RFC 1288 "/W").
    bool QueryOption() const { return m_verbose; }
    void setQueryOption(bool verbose) { m_verbose = verbose; }

    // Writing a non-zero value starts a query of QueryHost for QueryUser (0 is ignored); a query
    // still running is ended first with Superseded. Reads 1 while a query runs, else 0.
    qint16 QueryStart() const { return m_running ? 1 : 0; }
    void setQueryStart(qint16 value);

    // The lines of the last successful reply, without their line ends (CR LF or LF); a last line
    // without a line end counts. Bytes are read as Latin-1, one character per byte.
    int ReplyLineCount() const;
    // An empty text for an index out of range.
    QString ReplyLine(int index) const;

    quint16 port() const { return m_port; }
    int timeout() const { return m_deadline.interval(); }
    void setTimeout(int ms) { m_deadline.setInterval(ms); }
    qsizetype replyLimit() const { return m_replyLimit; }
    void setReplyLimit(qsizetype bytes) { m_replyLimit = bytes; }

    // The query line for a user, or an empty array when the user name cannot be sent.
    static QByteArray queryFor(const QString &user, bool verbose);
    // Splits a reply into lines as ReplyLine gives them.
    static QStringList splitReply(const QByteArray &reply);

signals:
    void QueryDone(int status);

private:
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onSocketError();
    void finish(int status);
    void finishLater(int status);
    void dropSocket();

    quint16 m_port;
    QString m_host;
    QString m_user;
    bool m_verbose = false;
    bool m_running = false;
    bool m_starting = false;
    quint64 m_serial = 0; // tells a late report of an earlier query from the current one
    QByteArray m_query;
    QByteArray m_reply;
    QStringList m_lines;
    qsizetype m_replyLimit = DefaultReplyLimit;
    QTimer m_deadline;
    QPointer<QTcpSocket> m_socket; // a child of this object, one per query
};
