// One mailbox check: the POP3 dialogue from connection to "quit", the evaluation of the
// message count, header retrieval and the supervision of the connection. It needs no
// window: it talks to a socket control and reports what happened through signals, which the
// main window's presenter or the headless mode turn into what the user sees.
#pragma once

#include "check/CheckFailure.h"
#include "check/HeaderRetrieval.h"
#include "platform/ServerAddress.h"

#include <QByteArray>
#include <QObject>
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
    // Disconnect. checkStateName() gives the text the program has always used for each.
    enum class Step {
        Disconnect, // idle: no check is running
        WaitConnect, // connection requested, time-out counting
        Connect, // connected, greeting awaited
        StartTls, // STLS sent: the server is asked to secure the connection before the login
        Handshake, // the server agreed to STLS: the TLS handshake runs
        Username, // USER sent
        Password, // pass sent
        Stat, // stat sent; again for a moment after retrieval
        LoggedOn, // STAT reply being evaluated
        Getting, // headers being retrieved
    };
    enum class Outcome { Completed, Failed, Cancelled };

    struct Account {
        QString server;
        QString user;
        QByteArray password;
    };
    // Reads the account fields as they stand when they are needed.
    using AccountSource = std::function<Account()>;

    MailCheck(SocketControl &socket, AccountSource account, QObject *parent = nullptr);
    ~MailCheck() override;

    void StartCheck();
    // The "Check Mail Now!" button once the header light has turned yellow: starts a check when
    // none is running.
    void checkClicked();
    // The "Cancel" button.
    void cancelClicked();
    // One tick of the connection time-out (Timer2, every second while connecting).
    void timeoutTick();
    // The program is ending: whatever runs is cancelled and nothing more is reported.
    void shutDown();

    Step step() const { return m_step; }
    bool isIdle() const { return m_step == Step::Disconnect; }
    bool isRetrieving() const { return m_step == Step::Getting; }
    QString CheckState() const { return checkStateName(m_step); }
    static QString checkStateName(Step step);
    Account account() const { return m_account(); }
    int MessageCount() const { return m_messageCount; }
    int RememberedCount() const { return m_rememberedCount; }
    void setRememberedCount(int count) { m_rememberedCount = count; }
    double TimeoutCountdown() const { return m_timeoutCountdown; }
    bool isTimeoutRunning() const { return m_connectTimer.isActive(); }
    const QByteArray &ReplyBuffer() const { return m_retrieval.ReplyBuffer(); }

    void setSessionLog(SessionLog *log) { m_log = log; }
    void setMaxReplySize(qsizetype bytes) { m_retrieval = HeaderRetrieval(bytes); }

    // The status text of our own for a check cut short while headers were being fetched.
    static QString notCompletedText();
    // The message count of a positive STAT reply: the number between the first blank after
    // "+OK" and the next blank; 0 when there is no such number.
    static int statCount(const QByteArray &reply);

signals:
    void lastStatusChanged(const QString &text); // the "Last Status" line
    void serverTextChanged(const QString &text); // the line under it: last reply, countdown, socket error
    void lastCheckChanged(const QString &text); // "Last Checked" time of day

    // The STAT reply was evaluated: messages on the server and how many of them are new.
    void counted(int total, int fresh);
    // Header retrieval begins for count messages (none are asked for when count is 0 or less).
    void retrievalStarted(int count);
    // One message's complete reply to TOP: its header block.
    void headerRetrieved(int number, const QByteArray &block);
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
        None, // left as it is
        Close, // closed at once
        Quit, // "quit" is sent when connected; the server then closes the connection
        QuitAndClose, // "quit" is sent when connected, then the connection is closed
        Cancel, // the cancel operation: "quit" and close, or close, as the socket state asks
    };

    void onConnected();
    void onEncrypted();
    void onTlsFailed(const TlsFailure &failure);
    void onDataArrival();
    void onClosed();
    void onError(int number, const QString &description);

    void handleReply(const QByteArray &reply);
    void sendUser();
    void evaluateStat(const QByteArray &reply);
    void RetrieveHeaders(int count);
    void requestNextHeader();
    void onRetrievalData(const QByteArray &data);
    void refuseStart(const QString &status, std::optional<CheckFailure> failure);
    void fail(CheckFailure failure, Teardown teardown);
    // The one place where a check ends. No outcome: a new check follows at once (address in use).
    // A failure is reported after the teardown, just before the end.
    void finish(std::optional<Outcome> outcome, Teardown teardown,
        std::optional<CheckFailure> failure = std::nullopt);
    void tearDown(Teardown teardown);
    void sendQuit();
    bool send(const QByteArray &command);

    SocketControl &m_socket;
    AccountSource m_account;
    SessionLog *m_log = nullptr;

    Step m_step = Step::Disconnect;
    ServerAddress::Security m_security = ServerAddress::Security::Plain;
    quint64 m_checkId = 0; // tells a check apart from one started after it ended
    int m_messageCount = 0;
    int m_rememberedCount = 0;
    QString m_summary;
    double m_connectTimeout = 60;
    double m_timeoutCountdown = 60;
    QTimer m_connectTimer; // Timer2

    HeaderRetrieval m_retrieval;
    int m_retrieveCount = 0;
    int m_retrieveNumber = 0;
};
