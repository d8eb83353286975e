// One mailbox check: the POP3 dialogue from connection to "quit", the evaluation of the
// message count, header retrieval and the supervision of the connection. It needs no
// window: it talks to a socket control and reports through signals that a window or the
// headless mode binds to its controls.
#pragma once

#include "check/HeaderRetrieval.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class Prompts;
class SessionLog;
class SocketControl;

class MailCheck : public QObject {
    Q_OBJECT
public:
    // The step of a check; checkStateName() gives the text the program has always used for it.
    enum class Step {
        Disconnect,  // idle: no check is running
        WaitConnect, // connection requested, time-out counting
        Connect,     // connected, greeting awaited
        Username,    // USER sent
        Password,    // pass sent
        Stat,        // stat sent; again for a moment after retrieval
        LoggedOn,    // STAT reply being evaluated
        Getting,     // headers being retrieved
    };
    enum class Outcome { Completed, Failed, Cancelled };

    struct Account {
        QString server;
        QString user;
        QByteArray password;
    };
    // Reads the account fields as they stand when they are needed.
    using AccountSource = std::function<Account()>;

    MailCheck(SocketControl &socket, Prompts &prompts, AccountSource account, QObject *parent = nullptr);
    ~MailCheck() override;

    void StartCheck();
    // The "Check Mail Now!" button: the header light turns yellow; a check starts only when idle.
    void checkClicked();
    // The "Cancel" button, also reached by the end of every check and the address-in-use retry.
    void cancelClicked();
    // One tick of the connection time-out (Timer2, every second while connecting).
    void timeoutTick();

    Step step() const { return m_step; }
    QString CheckState() const { return checkStateName(m_step); }
    static QString checkStateName(Step step);
    int MessageCount() const { return m_messageCount; }
    int RememberedCount() const { return m_rememberedCount; }
    void setRememberedCount(int count) { m_rememberedCount = count; }
    double ConnectTimeout() const { return m_connectTimeout; }
    double TimeoutCountdown() const { return m_timeoutCountdown; }
    bool isTimeoutRunning() const { return m_timer2.isActive(); }
    bool isActive() const { return m_active; }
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
    void lastCheckChanged(const QString &text);  // "Last Checked" time of day
    void windowIconChanged(int resource);        // 101 empty, 102 waiting, 106 new mail
    // Tray after a count: tip, then into the tray, then the window's icon.
    void trayRefreshed(const QString &tip);
    void trayTipChanged(const QString &tip);
    void alertRequested(); // new mail: play the chosen sound or clip

    void headerCaption(const QString &text);
    void headersCleared();
    void headersRed();
    void headerAdded(int number, const QByteArray &block);
    void headersGreen();
    void headersYellow();

    void accountChecked(); // a check ended well: the account history takes it in
    void checkEnded(MailCheck::Outcome outcome);

private:
    void onConnected();
    void onDataArrival();
    void onClosed();
    void onError(int number, const QString &description);

    void handleReply(const QByteArray &reply);
    void evaluateStat(const QByteArray &reply);
    void RetrieveHeaders(int count);
    void requestNextHeader();
    void onRetrievalData(const QByteArray &data);
    void finishCheck();
    void fail(const QString &text);
    void quitIfConnected();
    void cancelConnection();
    void interruptRetrieval();
    void endCheck(Outcome outcome);
    void endCheck(quint64 checkId, Outcome outcome);
    bool send(const QByteArray &command);

    SocketControl &m_socket;
    Prompts &m_prompts;
    AccountSource m_account;
    SessionLog *m_log = nullptr;

    Step m_step = Step::Disconnect;
    bool m_active = false;     // between a started check and its end, reported once
    bool m_retrieving = false; // from the count's evaluation until retrieval ends
    quint64 m_checkId = 0;     // tells a check apart from one started while a box of the last was open
    int m_messageCount = 0;
    int m_rememberedCount = 0;
    QString m_summary;
    double m_connectTimeout = 60;
    double m_timeoutCountdown = 60;
    QTimer m_timer2;

    HeaderRetrieval m_retrieval;
    int m_retrieveCount = 0;
    int m_retrieveNumber = 0;
};
