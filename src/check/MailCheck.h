// One mailbox check: the POP3 dialogue from connection to "quit", the evaluation of the
// message count, header retrieval and the supervision of the connection. It needs no
// window: it talks to a socket control and reports what happened through signals, which the
// main window's presenter or the headless mode turn into what the user sees.
#pragma once

#include "check/CheckFailure.h"
#include "check/HeaderFetch.h"
#include "check/ReplyReader.h"
#include "platform/ServerAddress.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class SessionLog;
class SocketControl;

class MailCheck : public QObject {
    Q_OBJECT
public:
    // The step of a check, its one state: a check is running exactly while the step is not
    // Disconnect. checkStateName() gives the text the program uses for each.
    enum class Step {
        Disconnect, // idle: no check is running
        WaitConnect, // connection requested, time-out counting
        Connect, // connected, greeting awaited
        StartTls, // STLS sent: the server is asked to secure the connection before the login
        Handshake, // the server agreed to STLS: the TLS handshake runs
        Username, // USER sent
        Password, // pass sent
        Stat, // stat sent
        Capabilities, // CAPA sent: may the commands be pipelined, does the server want UTF8
        Utf8, // UTF8 sent, so the server shows 8-bit headers as they are
        UniqueIds, // UIDL sent: which messages were there at the last check
        LoggedOn, // the message count being evaluated
        Sizes, // LIST sent: the messages' sizes, for the preview's "truncated" rule
        Getting, // headers being retrieved
    };
    enum class Outcome { Completed, Failed, Cancelled };
    // Who asked for a check: a scheduled check says what is missing in the status line instead of
    // a box, so nobody finds a stack of boxes after a night away.
    enum class Origin { User, Scheduled };

    struct Account {
        QString server;
        QString user;
        QByteArray password;
    };
    // Reads the account fields as they stand when they are needed.
    using AccountSource = std::function<Account()>;

    struct Limits {
        ReplyReader::Limits replies;
        // Everything one check keeps of the headers, rows counted too; past it the rest is not fetched.
        qint64 headerBytes = qint64(512) * 1024 * 1024;
        // Pipelined TOP commands in flight at once, and the bytes their replies are expected to take.
        int pipelineCommands = 256;
        qint64 pipelineBytes = 16 * 1024 * 1024;
    };

    MailCheck(SocketControl &socket, AccountSource account, QObject *parent = nullptr);
    ~MailCheck() override;

    void StartCheck(Origin origin = Origin::User);
    // The "Check Mail Now!" button once the header light has turned yellow: starts a check when
    // none is running.
    void checkClicked();
    // The "Cancel" button.
    void cancelClicked();
    // One tick of the connection time-out (Timer2, every second while connecting).
    void timeoutTick();
    // No byte has come from the server for the connection time-out while a reply was awaited.
    void replyTimeout();
    // The program is ending: whatever runs is cancelled and nothing more is reported.
    void shutDown();

    Step step() const { return m_step; }
    bool isIdle() const { return m_step == Step::Disconnect; }
    bool isRetrieving() const { return m_step == Step::Sizes || m_step == Step::Getting; }
    QString CheckState() const { return checkStateName(m_step); }
    static QString checkStateName(Step step);
    Account account() const { return m_account(); }
    int MessageCount() const { return m_messageCount; }
    int RememberedCount() const { return m_rememberedCount; }
    void setRememberedCount(int count) { m_rememberedCount = count; }
    double TimeoutCountdown() const { return m_timeoutCountdown; }
    bool isTimeoutRunning() const { return m_connectTimer.isActive(); }
    bool isReplyTimeoutRunning() const { return m_replyTimer.isActive(); }
    int replyTimeoutRemaining() const { return m_replyTimer.remainingTime(); }

    void setSessionLog(SessionLog *log) { m_log = log; }
    void setLimits(const Limits &limits);

    // The unique ids of an account's messages seen before (by an earlier run, for the headless
    // mode): the next check of that account counts as new only the messages not among them.
    void setSeenIds(const Account &account, QSet<QByteArray> ids);
    // The unique ids the last check listed (empty when the server lists none).
    QSet<QByteArray> lastIds() const { return m_lastIds; }

    // The status text of our own for a check cut short while headers were being fetched.
    static QString notCompletedText();
    // The message count of a positive STAT reply: the number between the first blank after
    // "+OK" and the next blank; 0 when there is no such number.
    static int statCount(const QByteArray &reply);

signals:
    void lastStatusChanged(const QString &text); // the "Last Status" line
    void serverTextChanged(const QString &text); // the line under it: last reply, countdown, socket error
    void lastCheckChanged(const QString &text); // "Last Checked" time of day

    // The message count was evaluated: messages on the server and how many of them are new.
    void counted(int total, int fresh);
    // Header retrieval begins for count messages (none are asked for when count is 0 or less).
    void retrievalStarted(int count);
    // One message's complete reply to TOP, its header block; size is its size as the server
    // listed it (-1 when unknown), cut says that only the first part of a huge reply was kept.
    void headerRetrieved(int number, const QByteArray &block, qint64 size, bool cut);
    void retrievalFinished();
    // Retrieval stopped before its end: the rows already listed stay.
    void retrievalInterrupted();

    void failed(const CheckFailure &failure);
    void accountChecked(); // a check ended well: the account history takes it in
    // Every check that started ends exactly once; a start that is refused while no check
    // runs ends too (Failed).
    void checkEnded(MailCheck::Outcome outcome);

private:
    // What happens to the connection when a check ends.
    enum class Teardown {
        Close, // closed at once
        QuitAndClose, // "quit" is sent when connected, then the connection is closed
        Cancel, // the cancel operation: "quit" and close, or close, as the socket state asks
    };
    // What the last completed check of an account had: the ids it listed and the blocks it kept.
    struct Known {
        QString account;
        QSet<QByteArray> seen;
        bool seenValid = false;
        QHash<QByteArray, QByteArray> blocks; // unique id -> header block
        QHash<QByteArray, bool> cut;
    };

    void onConnected();
    void onEncrypted();
    void onTlsFailed(const TlsFailure &failure);
    void onDataArrival();
    void onClosed();
    void onError(int number, const QString &description);

    void readReplies();
    void handleLine(const QByteArray &reply);
    void handleListing(const QByteArray &reply, bool refused, bool cut);
    void sendUser();
    void statReplied(const QByteArray &reply);
    void sendUniqueIds();
    void evaluateCount();
    void startTops();
    void handOverRows();
    // Hands one row over; false when the check has ended meanwhile.
    bool handOver(HeaderFetch::Row &row);
    void refuseStart(const QString &status, std::optional<CheckFailure> failure);
    void fail(const CheckFailure &failure, Teardown teardown);
    // The one place where a check ends. No outcome: a new check follows at once (address in use).
    // A failure is reported after the teardown, just before the end.
    void finish(std::optional<Outcome> outcome, Teardown teardown,
        std::optional<CheckFailure> failure = std::nullopt);
    void tearDown(Teardown teardown);
    void sendQuit();
    bool send(const QByteArray &command);
    QString accountKey() const;

    SocketControl &m_socket;
    AccountSource m_account;
    SessionLog *m_log = nullptr;
    Limits m_limits;

    Step m_step = Step::Disconnect;
    ServerAddress::Security m_security = ServerAddress::Security::Plain;
    int m_messageCount = 0;
    int m_rememberedCount = 0;
    QString m_summary;
    double m_connectTimeout = 60;
    double m_timeoutCountdown = 60;
    QTimer m_connectTimer; // Timer2
    QTimer m_replyTimer; // the dialogue's time-out, restarted by every command and arrival

    ReplyReader m_reader;
    QSet<QByteArray> m_capabilities;
    QHash<int, QByteArray> m_ids; // message number -> unique id, when the server lists them
    QHash<int, qint64> m_sizes; // message number -> size, when the server lists them
    HeaderFetch m_fetch;
    qint64 m_keptBytes = 0;
    Known m_known;
    Known m_keeping; // what this check keeps for the next one
    QSet<QByteArray> m_lastIds;
};
