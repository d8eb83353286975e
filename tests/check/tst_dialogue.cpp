// The check dialogue and its supervision, driven step by step through a socket the test steers.
#include "check/CheckProbe.h"
#include "check/MailCheck.h"
#include "support/FakeSocketControl.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Each test builds its own Rig, so no socket state, count or log carries over from one test to the
// next.
class TestDialogue : public QObject {
    Q_OBJECT

    struct Rig {
        FakeSocketControl socket;
        // The fields are server, user and password in that order; the password is raw bytes, sent
        // as given.
        MailCheck::Account account { u"mail.example.net"_s, u"bob"_s, "secret" };
        // The supplier reads account each time the check asks, so a test may change the account
        // between checks or while one runs.
        MailCheck check { socket, [this] { return account; } };
        CheckProbe probe { check };

        // The server knows neither CAPA, UIDL nor LIST: headers are fetched one at a time, as always.
        static QByteArray noExtensions() { return "-ERR\r\n-ERR\r\n-ERR\r\n"; }

        // Connects, greets and logs in; the check then waits for the STAT reply.
        void logIn()
        {
            // accept() stands for the connection coming up; the three replies then answer the
            // greeting, USER and pass, in that order.
            check.StartCheck();
            socket.accept();
            socket.feed("+OK POP3 ready\r\n");
            socket.feed("+OK\r\n");
            socket.feed("+OK logged in\r\n");
        }
    };

private slots:
    void loginSendsTheExactCommands()
    {
        Rig rig;
        rig.logIn();
        // The password goes out in the clear with a lower-case "pass", and the STAT command
        // carries a trailing blank before the line end.
        QCOMPARE(rig.socket.sent, (QList<QByteArray> { "USER bob\r\n", "pass secret\r\n", "stat \r\n" }));
        // The status log shows each command as sent, except the password, which is masked as "pass
        // ******".
        QCOMPARE(rig.probe.of(u"status"_s),
                 (QStringList { u"Waiting for Connection"_s, u"Connected"_s, u"USER bob\r\n"_s, u"pass ******"_s,
                                u"stat \r\n"_s }));
        QCOMPARE(rig.check.CheckState(), u"stat"_s);
        QCOMPARE(rig.socket.host, u"mail.example.net"_s);
        QVERIFY(!rig.check.isTimeoutRunning()); // the time-out covers the connection only
    }

    void refusedStep_data()
    {
        QTest::addColumn<int>("okReplies");
        QTest::addColumn<QByteArray>("refusal");
        QTest::addColumn<QString>("text");
        // okReplies is the number of "+OK" lines fed before the refusal, so it picks which step is
        // refused: 0 the greeting, 1 USER, 2 pass. A lower-case "+ok" is not read as positive.
        QTest::newRow("greeting refused") << 0 << QByteArray("-ERR go away\r\n") << u"Couldn't Connect"_s;
        QTest::newRow("lower-case ok is not positive") << 0 << QByteArray("+ok hi\r\n") << u"Couldn't Connect"_s;
        QTest::newRow("user refused") << 1 << QByteArray("-ERR who\r\n") << u"Bad User Name"_s;
        QTest::newRow("password refused") << 2 << QByteArray("-ERR [AUTH] Authentication failed.\r\n")
                                          << u"Bad Password for bob"_s;
    }
    void refusedStep()
    {
        QFETCH(int, okReplies);
        QFETCH(QByteArray, refusal);
        QFETCH(QString, text);
        Rig rig;
        rig.check.StartCheck();
        rig.socket.accept();
        for (int i = 0; i < okReplies; ++i)
            rig.socket.feed("+OK\r\n");
        rig.socket.feed(refusal);

        QCOMPARE(rig.probe.of(u"failed"_s), QStringList { text });
        // A refusal carries no title, unlike the missing-field case, whose failure names its box
        // title.
        QCOMPARE(rig.probe.failures.constFirst().kind, CheckFailure::Kind::Refused);
        QVERIFY(!rig.probe.failures.constFirst().title);
        QCOMPARE(rig.check.CheckState(), u"disconnect"_s);
        QCOMPARE(rig.probe.last(u"status"_s), text);
        // The server text keeps the refusing line byte for byte, CRLF included.
        QCOMPARE(rig.probe.last(u"server"_s), QString::fromLatin1(refusal));
        QCOMPARE(rig.socket.sent.constLast(), QByteArray("quit\r\n"));
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Failed });
        // The connection is left before anything is shown: nothing can pile up behind a box.
        QCOMPARE(rig.socket.state, qint16(SocketControl::sckClosed));
    }

    void positiveReplyAnywhereInTheText()
    {
        Rig rig;
        rig.check.StartCheck();
        rig.socket.accept();
        // Text in front of "+OK" does not matter: the greeting is taken as positive and the check
        // moves on to send USER.
        rig.socket.feed("* hello +OK there\r\n");
        QCOMPARE(rig.check.CheckState(), u"username"_s);
    }

    void greetingSplitOverTwoArrivals()
    {
        Rig rig;
        rig.check.StartCheck();
        rig.socket.accept();
        rig.socket.feed("+OK POP3 re");
        QVERIFY(rig.socket.sent.isEmpty()); // half a greeting is no greeting yet
        // Once the rest of the line arrives, the two pieces together make one greeting, and USER
        // is sent.
        rig.socket.feed("ady\r\n");
        QCOMPARE(rig.socket.sent, QList<QByteArray> { "USER bob\r\n" });
        QVERIFY(rig.probe.failures.isEmpty());

        // Two replies in one arrival are judged one after the other.
        rig.socket.feed("+OK\r\n+OK logged in\r\n");
        QCOMPARE(rig.socket.sent.constLast(), QByteArray("stat \r\n"));
    }

    void lineBreakInAccountIsRefusedBeforeSending()
    {
        Rig rig;
        // The line break would put a second command after the password, so the account is refused
        // before any connection is made.
        rig.account.password = "x\r\nDELE 1";
        rig.check.StartCheck();
        QCOMPARE(rig.socket.connectCalls, 0);
        QCOMPARE(rig.probe.failures.size(), 1);
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Failed });

        // Edited while the check runs: still never sent.
        rig.account.password = "secret";
        rig.check.StartCheck();
        rig.socket.accept();
        // The user is changed after the connection is up but before the greeting. Judging the
        // greeting reads the account again, so only quit goes out.
        rig.account.user = u"bob\r\nDELE 1"_s;
        rig.socket.feed("+OK\r\n");
        QCOMPARE(rig.socket.sent, QList<QByteArray> { "quit\r\n" });
        QCOMPARE(rig.check.CheckState(), u"disconnect"_s);
    }

    void emptyFieldsAreReportedInOrder_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QString>("text");
        // The fields are checked in order server, user, password, and only the first empty one is
        // reported: the "no server" row leaves all three empty yet names only the server.
        QTest::newRow("no server") << QString() << QString() << QByteArray() << u"No Server Specified!"_s;
        QTest::newRow("no user") << u"s"_s << QString() << QByteArray("p") << u"User Name Not Specified!"_s;
        QTest::newRow("no password") << u"s"_s << u"u"_s << QByteArray() << u"Password Not Entered!"_s;
    }
    void emptyFieldsAreReportedInOrder()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QByteArray, password);
        QFETCH(QString, text);
        Rig rig;
        rig.account = { server, user, password };
        rig.check.StartCheck();
        QCOMPARE(rig.probe.of(u"failed"_s), QStringList { text });
        QCOMPARE(rig.probe.failures.constFirst().kind, CheckFailure::Kind::MissingField);
        QCOMPARE(rig.probe.failures.constFirst().title, u"Querrel - Please Fill Out All Fields"_s);
        // No status entry: the refusal comes before any connection attempt, so not even "Waiting
        // for Connection" is shown.
        QVERIFY(rig.probe.of(u"status"_s).isEmpty());
        QCOMPARE(rig.socket.connectCalls, 0);
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Failed });
    }

    void statCount_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("count");
        // Each row pairs a STAT reply with the count statCount must return. A number not followed
        // by a blank gives 0, a NUL right after the digits still gives 2, and a count too large
        // for int becomes int's maximum.
        QTest::newRow("standard") << QByteArray("+OK 3 1234\r\n") << 3;
        QTest::newRow("no blank after the count") << QByteArray("+OK 3\r\n") << 0;
        QTest::newRow("bare") << QByteArray("+OK\r\n") << 0;
        QTest::newRow("large") << QByteArray("+OK 40000 99\r\n") << 40000;
        QTest::newRow("text instead of count") << QByteArray("+OK many 1\r\n") << 0;
        QTest::newRow("NUL byte stops the number") << QByteArray("+OK 2\0 1\r\n", 11) << 2;
        QTest::newRow("huge") << QByteArray("+OK 99999999999999 1\r\n") << std::numeric_limits<int>::max();
    }
    void statCount()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, count);
        QCOMPARE(MailCheck::statCount(reply), count);
    }

    void countEvaluation_data()
    {
        QTest::addColumn<int>("remembered");
        QTest::addColumn<QByteArray>("stat");
        QTest::addColumn<QString>("counted");
        QTest::addColumn<QString>("summary");
        // New mail is the total less the remembered count. With remembered 1 and total 3 that is
        // 3/2. When the total is below the remembered count, every message counts as new: 5 and 2
        // give 2/2.
        QTest::newRow("new mail") << 1 << QByteArray("+OK 3 300\r\n") << u"3/2"_s << u" 2 New Message(s),  3 Total."_s;
        QTest::newRow("fewer than remembered: all new")
            << 5 << QByteArray("+OK 2 300\r\n") << u"2/2"_s << u" 2 New Message(s),  2 Total."_s;
        QTest::newRow("nothing new") << 2 << QByteArray("+OK 2 300\r\n") << u"2/0"_s
                                     << u" 0 New Message(s),  2 Total."_s;
        QTest::newRow("empty mailbox") << 0 << QByteArray("+OK 0 0\r\n") << u"0/0"_s
                                       << u" 0 New Message(s),  0 Total."_s;
    }
    void countEvaluation()
    {
        QFETCH(int, remembered);
        QFETCH(QByteArray, stat);
        QFETCH(QString, counted);
        QFETCH(QString, summary);
        Rig rig;
        rig.check.setRememberedCount(remembered);
        rig.logIn();
        // A zero count gets no extension refusals, because after "+OK 0" the check sends no
        // further query before quit.
        rig.socket.feed(stat + (stat.startsWith("+OK 0") ? QByteArray() : Rig::noExtensions()));
        QCOMPARE(rig.probe.of(u"counted"_s), QStringList { counted });
        // The count is remembered at once, so the next check measures "new" from this mailbox
        // size.
        QCOMPARE(rig.check.RememberedCount(), rig.check.MessageCount());

        // Answer every TOP, one at a time.
        for (int i = 1; i <= rig.check.MessageCount(); ++i) {
            QCOMPARE(rig.socket.sent.constLast(), "TOP " + QByteArray::number(i) + " 300\r\n");
            // A multi-line TOP reply ends with a line holding only a dot. Each answer is followed
            // by the next TOP, so the header numbers go out one by one.
            rig.socket.feed("+OK\r\nSubject: x\r\n\r\n.\r\n");
        }
        // QTRY: the ending may come after the last reply, not inside the same feed.
        QTRY_COMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Completed });
        QCOMPARE(rig.probe.last(u"status"_s), summary);
        // The server text is emptied at the end, while the summary stays as the status.
        QCOMPARE(rig.probe.last(u"server"_s), QString());
        QCOMPARE(rig.socket.sent.constLast(), QByteArray("quit\r\n"));
        QCOMPARE(rig.socket.state, qint16(SocketControl::sckClosed));
        QVERIFY(rig.probe.events.contains(u"account"_s));
        QCOMPARE(rig.check.CheckState(), u"disconnect"_s);
    }

    void emptyMailboxSendsNoTopAndKeepsTheCaption()
    {
        Rig rig;
        rig.logIn();
        rig.socket.feed("+OK 0 0\r\n");
        QTRY_COMPARE(rig.probe.outcomes.size(), 1);
        // An empty mailbox still opens and closes the header list, so whatever shows it is
        // cleared, though no header arrives.
        QCOMPARE(rig.probe.retrievalEvents(), (QStringList { u"started:0"_s, u"finished"_s }));
        QCOMPARE(rig.socket.sent, (QList<QByteArray> { "USER bob\r\n", "pass secret\r\n", "stat \r\n", "quit\r\n" }));
    }

    void serverErrorsDisconnect_data()
    {
        QTest::addColumn<QByteArray>("stat");
        QTest::newRow("stat refused") << QByteArray("-ERR no\r\n");
        // A negative count is handled like a refused STAT: a server error, and no count is
        // reported.
        QTest::newRow("a negative count") << QByteArray("+OK -5 100\r\n");
    }
    void serverErrorsDisconnect()
    {
        QFETCH(QByteArray, stat);
        Rig rig;
        rig.check.setRememberedCount(2);
        rig.logIn();
        rig.socket.feed(stat);
        QCOMPARE(rig.probe.of(u"failed"_s), QStringList { u"Unknown Server Error, disconnecting"_s });
        QCOMPARE(rig.probe.failures.constFirst().kind, CheckFailure::Kind::ServerError);
        QCOMPARE(rig.probe.last(u"status"_s), u"Couldn't understand server, disconnected"_s);
        QVERIFY(rig.probe.of(u"counted"_s).isEmpty());
        QCOMPARE(rig.check.RememberedCount(), 2); // nothing inflates the next "new"
        // Quit and closed, so the next check is not refused as "Still Connected".
        QCOMPARE(rig.socket.sent.constLast(), QByteArray("quit\r\n"));
        QCOMPARE(rig.socket.state, qint16(SocketControl::sckClosed));
        rig.check.StartCheck();
        // A second connect proves the socket was left closed rather than still connected.
        QCOMPARE(rig.socket.connectCalls, 2);
    }

    void overlongLineEndsTheCheck()
    {
        Rig rig;
        rig.check.StartCheck();
        rig.socket.accept();
        rig.socket.feed(QByteArray(64 * 1024, '\0')); // as long as a line may be: still waiting
        QVERIFY(rig.probe.failures.isEmpty());
        // The one extra byte takes the unfinished line past the limit; the check then fails and
        // closes the socket.
        rig.socket.feed(QByteArray(1, '\xff'));
        QCOMPARE(rig.probe.failures.size(), 1);
        QVERIFY(rig.probe.failures.constFirst().text.contains(u"longer than 64 KiB"_s));
        QCOMPARE(rig.socket.state, qint16(SocketControl::sckClosed));
        // The quit may or may not go out before the close; nothing else may be sent.
        QVERIFY(rig.socket.sent.isEmpty() || rig.socket.sent == QList<QByteArray> { "quit\r\n" });
    }

    void busyMailboxIsNoWrongPassword_data()
    {
        QTest::addColumn<QByteArray>("refusal");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        // Only a bracketed code directly after "-ERR " is read. [IN-USE] and [SYS/TEMP] mean a
        // busy mailbox to retry later, [AUTH] stays a refused password, and a code further on in
        // the text is ignored.
        QTest::newRow("in use") << QByteArray("-ERR [IN-USE] Mailbox in use\r\n") << int(CheckFailure::Kind::Busy)
                                << u"The mailbox is in use by another session; trying again at the next check."_s;
        QTest::newRow("temporary") << QByteArray("-ERR [SYS/TEMP] try later\r\n") << int(CheckFailure::Kind::Busy)
                                   << u"The server has a temporary problem; trying again at the next check."_s;
        QTest::newRow("auth") << QByteArray("-ERR [AUTH] Authentication failed.\r\n")
                              << int(CheckFailure::Kind::Refused) << u"Bad Password for bob"_s;
        QTest::newRow("code later in the text is no code")
            << QByteArray("-ERR no such user [IN-USE]\r\n") << int(CheckFailure::Kind::Refused)
            << u"Bad Password for bob"_s;
    }
    void busyMailboxIsNoWrongPassword()
    {
        QFETCH(QByteArray, refusal);
        QFETCH(int, kind);
        QFETCH(QString, text);
        Rig rig;
        rig.check.StartCheck();
        rig.socket.accept();
        rig.socket.feed("+OK\r\n");
        rig.socket.feed("+OK\r\n");
        rig.socket.feed(refusal);
        QCOMPARE(int(rig.probe.failures.constFirst().kind), kind);
        QCOMPARE(rig.probe.failures.constFirst().text, text);
        QCOMPARE(rig.probe.last(u"status"_s), text);
        QCOMPARE(rig.probe.last(u"server"_s), QString::fromLatin1(refusal)); // the server's own words stay
    }

    void silentServerEndsTheDialogue_data()
    {
        QTest::addColumn<int>("okReplies"); // replies before the silence
        QTest::addColumn<QByteArray>("partial");
        // okReplies replies come before the silence. The fourth also answers the three extension
        // queries, leaving the check waiting on TOP 1, and the last row stops partway through that
        // TOP reply.
        QTest::newRow("after the connection, no greeting") << 0 << QByteArray();
        QTest::newRow("after USER") << 1 << QByteArray();
        QTest::newRow("after pass") << 2 << QByteArray();
        QTest::newRow("after stat") << 3 << QByteArray();
        QTest::newRow("in the middle of a TOP reply") << 4 << QByteArray("+OK\r\nSubject: par");
    }
    void silentServerEndsTheDialogue()
    {
        QFETCH(int, okReplies);
        QFETCH(QByteArray, partial);
        Rig rig;
        rig.check.StartCheck();
        rig.socket.accept();
        // Unlike the connect time-out, the reply time-out starts as soon as the connection is
        // accepted.
        QVERIFY(rig.check.isReplyTimeoutRunning());
        const QList<QByteArray> replies { "+OK\r\n", "+OK\r\n", "+OK\r\n", "+OK 1 10\r\n" + Rig::noExtensions() };
        for (int i = 0; i < okReplies; ++i)
            rig.socket.feed(replies[i]);
        if (!partial.isEmpty())
            rig.socket.feed(partial);
        QVERIFY(rig.check.isReplyTimeoutRunning());
        rig.check.replyTimeout(); // the time-out's handler, as the timer would call it
        // Silence in the middle of the header list reports the check as not completed; silence at
        // any earlier step names the 60 seconds instead.
        QCOMPARE(rig.probe.last(u"status"_s), okReplies == 4 ? MailCheck::notCompletedText()
                                                            : u"No reply from the server for 60 seconds"_s);
        QCOMPARE(rig.probe.failures.constFirst().kind, CheckFailure::Kind::TimedOut);
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Failed });
        QCOMPARE(rig.socket.state, qint16(SocketControl::sckClosed));
        QVERIFY(!rig.check.isReplyTimeoutRunning());
        rig.check.StartCheck(); // the next check runs as usual
        QCOMPARE(rig.socket.connectCalls, 2);
    }

    void movingReplyIsNeverCut()
    {
        Rig rig;
        rig.logIn();
        rig.socket.feed("+OK 1 10\r\n" + Rig::noExtensions());
        QCOMPARE(rig.socket.sent.constLast(), QByteArray("TOP 1 300\r\n"));
        // Every arrival starts the time-out afresh.
        for (int i = 0; i < 3; ++i) {
            // Each partial TOP line restarts the reply time-out. More than 59000 ms left shows a
            // fresh 60-second wait, not the rest of an old one.
            rig.socket.feed("Line: " + QByteArray::number(i) + "\r\n");
            QVERIFY(rig.check.isReplyTimeoutRunning());
            QVERIFY(rig.check.replyTimeoutRemaining() > 59000);
        }
        rig.socket.feed(".\r\n");
        QTRY_COMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Completed });
    }

    void scheduledCheckWithAnEmptyFieldSaysSoInTheStatus()
    {
        Rig rig;
        rig.account.password.clear();
        // A check started by the schedule reports a missing field in the status only: no failed
        // signal, so no box comes up.
        rig.check.StartCheck(MailCheck::Origin::Scheduled);
        QCOMPARE(rig.probe.last(u"status"_s), u"Password Not Entered!"_s);
        QVERIFY(rig.probe.failures.isEmpty()); // no box
        QCOMPARE(rig.socket.connectCalls, 0);
    }

    void unexpectedNegativeReplyWhenIdle()
    {
        Rig rig;
        // The socket is marked connected with no check running, so the reply reaches a dialogue in
        // its idle state.
        rig.socket.state = SocketControl::sckConnected; // e.g. left open by a refused STAT
        rig.socket.feed("-ERR what\r\n");
        QCOMPARE(rig.probe.of(u"failed"_s), QStringList { u"Couldn't Understand state or command"_s });
        QCOMPARE(rig.probe.failures.constFirst().kind, CheckFailure::Kind::NotUnderstood);
        QVERIFY(rig.probe.outcomes.isEmpty()); // no check was running
        QCOMPARE(rig.probe.last(u"status"_s), u"Couldn't Understand state or command"_s);
        QCOMPARE(rig.socket.sent, QList<QByteArray> { "quit\r\n" });
    }

    void replyWhileNotConnectedEndsSilently()
    {
        Rig rig;
        rig.check.StartCheck();
        rig.socket.accept();
        // The socket turns to closing between the accept and the reply, so the reply is not
        // judged. The check closes the socket and adds no status or server text.
        rig.socket.state = SocketControl::sckClosing;
        rig.socket.feed("+OK\r\n");
        QCOMPARE(rig.check.CheckState(), u"disconnect"_s);
        QCOMPARE(rig.socket.closeCalls, 1);
        // The two entries are "Waiting for Connection" and "Connected", both from before the state
        // change.
        QCOMPARE(rig.probe.of(u"status"_s).size(), 2); // only the ones from before
        QCOMPARE(rig.probe.of(u"server"_s).size(), 0);
    }

    void timeoutCountsDownAndGivesUp()
    {
        Rig rig;
        rig.check.StartCheck();
        QVERIFY(rig.check.isTimeoutRunning());
        // The first tick shows 60, and each later tick one less, so tick 61 shows 0 at index 60.
        // That same tick then gives up, reports the time-out and closes the socket.
        rig.check.timeoutTick();
        QCOMPARE(rig.probe.last(u"server"_s), u"Timeout in  60 seconds."_s);
        for (int tick = 2; tick <= 61; ++tick)
            rig.check.timeoutTick();
        QCOMPARE(rig.probe.of(u"server"_s).at(59), u"Timeout in  1 seconds."_s);
        QCOMPARE(rig.probe.of(u"server"_s).at(60), u"Timeout in  0 seconds."_s);
        QCOMPARE(rig.probe.last(u"server"_s), u"Connection to \"mail.example.net\" timed out."_s);
        QCOMPARE(rig.probe.last(u"status"_s), u"Connect Failed!"_s);
        // The countdown goes back to 60 once it gives up, so the next check starts with the full
        // wait.
        QCOMPARE(rig.check.TimeoutCountdown(), 60.0);
        QVERIFY(!rig.check.isTimeoutRunning());
        QCOMPARE(rig.socket.state, qint16(SocketControl::sckClosed));
        QCOMPARE(rig.check.CheckState(), u"disconnect"_s);
    }

    void cancelInEachSocketState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("quit");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("status");
        // Each row gives a socket state by its number. Quit is sent only in the connected and open
        // states. Closed and closing get no close call, and the error state is closed without a
        // status.
        QTest::newRow("connected") << 7 << true << true << u"Connection Canceled"_s;
        QTest::newRow("open") << 1 << true << true << u"Connection Canceled"_s;
        QTest::newRow("connecting") << 6 << false << true << u"Connection Canceled"_s;
        QTest::newRow("pending") << 3 << false << true << u"Connection Canceled"_s;
        QTest::newRow("error") << 9 << false << true << QString();
        QTest::newRow("closed") << 0 << false << false << QString();
        QTest::newRow("closing") << 8 << false << false << QString();
    }
    void cancelInEachSocketState()
    {
        QFETCH(int, state);
        QFETCH(bool, quit);
        QFETCH(bool, closed);
        QFETCH(QString, status);
        Rig rig;
        rig.socket.state = qint16(state);
        rig.check.cancelClicked();
        QCOMPARE(rig.socket.sent.contains("quit\r\n"), quit);
        // The server text shows "QUIT" only when the quit command was really sent.
        QCOMPARE(rig.probe.last(u"server"_s), quit ? u"QUIT"_s : QString());
        QCOMPARE(rig.socket.closeCalls, closed ? 1 : 0);
        QCOMPARE(rig.probe.last(u"status"_s), status);
        QCOMPARE(rig.check.CheckState(), u"disconnect"_s);
        QVERIFY(!rig.check.isTimeoutRunning());
    }

    void socketErrors_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("report");
        // 11004 and 10065 set the status to "No Route to host" and report "Error # n". 10061 keeps
        // the waiting status and reports the socket's own description.
        QTest::newRow("host not found") << 11004 << u"No Route to host"_s << u"Error # 11004"_s;
        QTest::newRow("unreachable") << 10065 << u"No Route to host"_s << u"Error # 10065"_s;
        QTest::newRow("refused") << 10061 << u"Waiting for Connection"_s << u"Connection refused"_s;
    }
    void socketErrors()
    {
        QFETCH(int, number);
        QFETCH(QString, status);
        QFETCH(QString, report);
        Rig rig;
        rig.check.StartCheck();
        rig.socket.fail(number, u"Connection refused"_s);
        QCOMPARE(rig.probe.failures.size(), 1);
        QCOMPARE(rig.probe.failures.constFirst().kind, CheckFailure::Kind::SocketError);
        QCOMPARE(rig.probe.failures.constFirst().socketError, number);
        QCOMPARE(rig.probe.failures.constFirst().text, report);
        QCOMPARE(rig.probe.last(u"status"_s), status);
        QCOMPARE(rig.probe.last(u"server"_s), report);
        QVERIFY(!rig.check.isTimeoutRunning());
        QCOMPARE(rig.socket.state, qint16(SocketControl::sckClosed));
        QCOMPARE(rig.check.CheckState(), u"disconnect"_s);
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Failed });
    }

    void addressInUseRetriesAtOnce()
    {
        Rig rig;
        rig.check.StartCheck();
        // Error 10048 is not reported: the check connects again at once and keeps the connect
        // time-out running.
        rig.socket.fail(10048, u"Address in use"_s);
        QCOMPARE(rig.socket.connectCalls, 2);
        QCOMPARE(rig.check.CheckState(), u"wait_connect"_s);
        QVERIFY(rig.probe.failures.isEmpty());
        QVERIFY(rig.probe.outcomes.isEmpty()); // the check goes on as a new attempt
        QVERIFY(rig.check.isTimeoutRunning());
    }

    void checkButtonDuringACheckStartsNoOther()
    {
        Rig rig;
        rig.check.StartCheck();
        // A click while the connection is pending opens no second one; the check stays waiting for
        // the connection.
        rig.check.checkClicked();
        QCOMPARE(rig.socket.connectCalls, 1);
        QCOMPARE(rig.check.CheckState(), u"wait_connect"_s);

        // A start by the interval timer meanwhile is refused.
        rig.socket.accept();
        // Once connected, another start is refused with a status line only: no failure and no
        // outcome.
        rig.check.StartCheck();
        QCOMPARE(rig.probe.last(u"status"_s), u"Can't check now, Still Connected"_s);
        QCOMPARE(rig.probe.outcomes.size(), 0);
    }

    void stlsSecuresTheConnectionBeforeTheLogin()
    {
        Rig rig;
        rig.account.server = u"POP3://mail.example.net"_s;
        rig.check.StartCheck();
        rig.socket.accept();
        rig.socket.feed("+OK ready\r\n");
        QCOMPARE(rig.socket.sent, QList<QByteArray> { "STLS\r\n" });
        rig.socket.feed("+OK begin TLS\r\n");
        QCOMPARE(rig.socket.startTlsCalls, 1);
        QCOMPARE(rig.check.CheckState(), u"handshake"_s);
        QCOMPARE(rig.socket.sent.size(), 1); // nothing until the channel is secure
        // Only after the handshake does USER go out. The next "+OK" answers USER, so pass follows.
        rig.socket.handshake();
        QCOMPARE(rig.socket.sent.constLast(), QByteArray("USER bob\r\n"));
        rig.socket.feed("+OK\r\n"); // the greeting is not judged again
        QCOMPARE(rig.socket.sent.constLast(), QByteArray("pass secret\r\n"));
    }

    void noLoginWithoutASecureConnection_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QByteArray>("stlsReply"); // empty: the handshake fails instead
        QTest::addColumn<QString>("status");
        QTest::newRow("STLS refused") << u"pop3://mail.example.net"_s << QByteArray("-ERR not here\r\n")
                                      << u"Server Refused STLS"_s;
        QTest::newRow("STLS unknown to the server") << u"pop3://mail.example.net:2110"_s
                                                    << QByteArray("-ERR unknown command\r\n")
                                                    << u"Server Refused STLS"_s;
        QTest::newRow("handshake fails after STLS") << u"pop3://mail.example.net"_s << QByteArray()
                                                    << u"Secure Connection Failed"_s;
    }
    void noLoginWithoutASecureConnection()
    {
        QFETCH(QString, server);
        QFETCH(QByteArray, stlsReply);
        QFETCH(QString, status);
        Rig rig;
        rig.account.server = server;
        rig.check.StartCheck();
        rig.socket.accept();
        rig.socket.feed("+OK ready\r\n");
        if (stlsReply.isEmpty()) {
            // The STLS request is accepted here, and the handshake fails afterwards.
            rig.socket.feed("+OK go ahead\r\n");
            rig.socket.failTls(TlsFailure::handshake(u"mail.example.net"_s, 110,
                                                     u"The server closed the connection during the TLS handshake."_s));
        } else {
            rig.socket.feed(stlsReply);
        }
        QCOMPARE(rig.probe.last(u"status"_s), status);
        QCOMPARE(rig.probe.failures.size(), 1);
        QCOMPARE(rig.probe.failures.constFirst().kind, CheckFailure::Kind::Insecure);
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Failed });
        // No row may let USER or pass go out over the plain connection.
        for (const QByteArray &sent : rig.socket.sent)
            QVERIFY2(!sent.startsWith("USER") && !sent.startsWith("pass"), sent.constData());
        QVERIFY(rig.check.isIdle());
    }

    void untrustedCertificateEndsTheCheckWithItsDetails()
    {
        Rig rig;
        rig.account.server = u"pop3s://mail.example.net"_s;
        rig.check.StartCheck();
        TlsFailure failure = TlsFailure::handshake(u"mail.example.net"_s, 995, QString());
        failure.kind = TlsFailure::Kind::Certificate;
        failure.errors = QStringList { u"The certificate is self-signed, and untrusted"_s };
        // The fingerprint must reach the failure's TLS details unchanged, so the user can be shown
        // what was presented.
        failure.sha256 = QByteArray(64, 'A');
        rig.socket.failTls(failure);
        QCOMPARE(rig.probe.of(u"status"_s), (QStringList { u"Waiting for Connection"_s, u"Certificate Not Trusted"_s }));
        QCOMPARE(rig.probe.last(u"server"_s), failure.summary());
        QVERIFY(rig.probe.failures.constFirst().tls);
        QCOMPARE(rig.probe.failures.constFirst().tls->sha256, failure.sha256);
        QVERIFY(!rig.check.isTimeoutRunning());
        QVERIFY(rig.socket.sent.isEmpty());
    }

    void serverCloseEndsTheCheck()
    {
        Rig rig;
        rig.check.StartCheck();
        rig.socket.accept();
        // The server closes right after the connection: the check ends and clears the server text
        // but keeps the last status.
        rig.socket.peerClose();
        QCOMPARE(rig.check.CheckState(), u"disconnect"_s);
        QCOMPARE(rig.probe.last(u"server"_s), QString());
        QCOMPARE(rig.probe.last(u"status"_s), u"Connected"_s); // kept
        QCOMPARE(rig.socket.state, qint16(SocketControl::sckClosed));
    }
};

// The check needs only an event loop, not widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestDialogue)
#include "tst_dialogue.moc"
