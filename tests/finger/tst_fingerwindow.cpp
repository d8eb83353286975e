// The finger window: the press of "Finger User" with its pause, the ticks, the result, against
// scripted servers and once against a real finger daemon. Ticks are driven by hand.
#include "common/DisplayText.h"
#include "finger/frmFinger.h"
#include "fixtures/FingerDaemon.h"
#include "fixtures/ScriptedServer.h"
#include "platform/ShapeLight.h"
#include "support/RecordingPrompts.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Bound on waits for the server or a report. A passing run returns as soon as the event arrives.
constexpr int WaitMs = 10000;

// The fill colours of the two lights, compared as one pair.
struct Lights {
    QColor upper;
    QColor lower;
    bool operator==(const Lights &) const = default;
};
// In Idle the upper light is bright green and the lower one dim red; Busy swaps which one is
// bright.
const Lights Idle { QColor(0, 255, 0), QColor(64, 0, 0) };
const Lights Busy { QColor(0, 64, 0), QColor(255, 0, 0) };

Lights lightsOf(frmFinger &w)
{
    // Shape1 is the upper light and Shape2 the lower one.
    return { w.findChild<ShapeLight *>(u"Shape1"_s)->fill(), w.findChild<ShapeLight *>(u"Shape2"_s)->fill() };
}

QLineEdit *emailBox(frmFinger &w)
{
    return w.findChild<QLineEdit *>(u"txt_email"_s);
}

// The press has reached its pause: busy, hourglass, one second to the tick.
bool inPause(frmFinger &w)
{
    // WaitOver still being false means no tick has ended the pause, so no query has started yet.
    return lightsOf(w) == Busy && w.cursor().shape() == Qt::WaitCursor && w.timer().isActive()
        && w.timer().interval() == 1000 && !w.WaitOver();
}

// The press has ended: idle, arrow, ticking every two seconds.
bool pressEnded(frmFinger &w)
{
    // This also holds right after a refused address, when no query was started, so on its own it
    // does not show that a query ran.
    return lightsOf(w) == Idle && w.cursor().shape() == Qt::ArrowCursor && w.timer().isActive()
        && w.timer().interval() == 2000 && w.WaitOver();
}

// Ends the pause by hand and waits for the query's outcome.
bool tickAndAwaitResult(frmFinger &w)
{
    // The spy is set up before the tick because the tick starts the query, and a report raised
    // during that start must not be missed.
    QSignalSpy done(&w.finger(), &FingerComponent::QueryDone);
    // Calling the slot runs the tick at once; the running timer is not waited for.
    w.Timer1_Timer();
    // True only if a report arrives within WaitMs. Which status it carries is left to the caller.
    return done.wait(WaitMs);
}

} // namespace

class TestFingerWindow : public QObject {
    Q_OBJECT
private slots:
    void layout()
    {
        RecordingPrompts prompts;
        frmFinger w(prompts);
        QCOMPARE(w.windowTitle(), u"Vantro - Finger an E-Mail Address"_s);
        // Equal minimum and maximum sizes keep the window from being resized.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        // The window deletes itself when closed, which closingDuringPauseAbandonsQuery relies on.
        QVERIFY(w.testAttribute(Qt::WA_DeleteOnClose));
        auto *button = w.findChild<QPushButton *>(u"butn_Finger"_s);
        QCOMPARE(button->text(), u"Finger User"_s);
        // As the default button, it is pressed by Return in the address box, as
        // enterPressesFingerUser shows.
        QVERIFY(button->isDefault());
        auto *resp = w.findChild<QPlainTextEdit *>(u"txt_resp"_s);
        QVERIFY(resp->isReadOnly());
        QCOMPARE(w.findChild<ShapeLight *>(u"Shape1"_s)->border(), QColor(0, 128, 0));
        QCOMPARE(w.findChild<ShapeLight *>(u"Shape2"_s)->border(), QColor(128, 0, 0));
        QVERIFY(lightsOf(w) == Idle);
        // No timer runs before the first press.
        QVERIFY(!w.timer().isActive());
    }

    void threeLines()
    {
        ScriptedServer server;
        server.addScript(u"C: root\nS: Login: root\nS: Directory: /root\nS: Shell: /bin/sh\nX"_s);
        QVERIFY(server.listen());
        RecordingPrompts prompts;
        // The second argument sends queries to the scripted server's port.
        frmFinger w(prompts, server.port());

        // Blanks around the address are trimmed, and the text is split at "@" into user and host.
        w.DoFinger(u"  root@127.0.0.1  "_s);
        QVERIFY(w.isVisible());
        QVERIFY(inPause(w));
        QCOMPARE(w.finger().QueryHost(), u"127.0.0.1"_s);
        QCOMPARE(w.finger().QueryUser(), u"root"_s);
        QCOMPARE(w.finger().QueryStart(), qint16(0)); // not before the tick

        QSignalSpy done(&w.finger(), &FingerComponent::QueryDone);
        // The tick ends the pause, starts the query and switches the timer to two seconds, all
        // before any reply arrives.
        w.Timer1_Timer();
        QVERIFY(pressEnded(w));
        QVERIFY(done.wait(WaitMs));
        // Status 0 is the report of a successful query.
        QCOMPARE(done.at(0).at(0).toInt(), 0);
        // The response text ends each reply line with CR LF, while the text box shows plain line
        // feeds.
        QCOMPARE(w.responseText(), u"Login: root\r\nDirectory: /root\r\nShell: /bin/sh\r\n"_s);
        QCOMPARE(w.findChild<QPlainTextEdit *>(u"txt_resp"_s)->toPlainText(),
            u"Login: root\nDirectory: /root\nShell: /bin/sh\n"_s);
        QCOMPARE(server.mismatch(), QString());
        // A good query shows no prompt.
        QVERIFY(prompts.shown.isEmpty());

        // The two-second tick leaves a reply alone.
        w.Timer1_Timer();
        QCOMPARE(w.responseText(), u"Login: root\r\nDirectory: /root\r\nShell: /bin/sh\r\n"_s);
    }

    void failedQuery_data()
    {
        QTest::addColumn<bool>("serve");
        QTest::addColumn<QString>("response");
        // Both rows use the same script, but in the second no server listens. "Error 5" comes from
        // the reply exceeding the limit of 8, and "Error 2" comes from the refused connection.
        QTest::newRow("reply too large") << true << u"Error 5\r\nNo data could be retrieved"_s;
        QTest::newRow("no finger service") << false << u"Error 2\r\nNo data could be retrieved"_s;
    }
    void failedQuery()
    {
        QFETCH(bool, serve);
        QFETCH(QString, response);
        ScriptedServer server;
        server.addScript(u"C: root\nS: a reply longer than the limit\nX"_s);
        QTcpServer closed;
        quint16 port = 0;
        if (serve) {
            QVERIFY(server.listen());
            port = server.port();
        } else {
            // Listening on port 0 lets the system pick a free port. Closing it again leaves that
            // port with no listener, so the connection is refused.
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            port = closed.serverPort();
            closed.close();
        }
        RecordingPrompts prompts;
        frmFinger w(prompts, port);
        // Eight bytes is far below the scripted reply's length, so the serving row fails as too
        // large.
        w.finger().setReplyLimit(8);
        w.DoFinger(u"root@127.0.0.1"_s);
        QVERIFY(tickAndAwaitResult(w));
        QCOMPARE(w.responseText(), response);
    }

    void noAnswer()
    {
        ScriptedServer server;
        // After reading the query, the server holds the connection without answering.
        server.addScript(u"C: root\nH"_s);
        QVERIFY(server.listen());
        RecordingPrompts prompts;
        frmFinger w(prompts, server.port());
        w.DoFinger(u"root@127.0.0.1"_s);
        w.Timer1_Timer(); // ends the pause, starts the query
        // Waits for the query line to arrive, so the next tick finds the query running with no
        // reply.
        QVERIFY(QTest::qWaitFor([&] { return server.receivedLines(0).size() == 1; }, WaitMs));
        QCOMPARE(w.responseText(), QString());

        w.Timer1_Timer(); // two seconds after the start
        // The second tick, with still no reply, writes this placeholder.
        QCOMPARE(w.responseText(), u"No Response."_s);

        // A late reply still replaces it.
        QSignalSpy done(&w.finger(), &FingerComponent::QueryDone);
        // Sending a line and then closing the connection lets the held query finish with a reply.
        server.send(0, "late\r\n");
        server.close(0);
        QVERIFY(done.wait(WaitMs));
        QCOMPARE(w.responseText(), u"late\r\n"_s);
    }

    void invalidAddress()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        RecordingPrompts prompts;
        frmFinger w(prompts, server.port());
        w.show();
        // The address contains "@" and is still refused, so the check is more than the presence of
        // "@".
        emailBox(w)->setText(u"root@localhost"_s);
        // Runs while the prompt is open: the lights must already show Busy, so the prompt appears
        // during the busy state.
        prompts.whileOpen = [&](const RecordingPrompts::Shown &) { QVERIFY(lightsOf(w) == Busy); };
        w.butn_Finger_Click();

        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.at(0).text, u"Not a valid E-Mail address"_s);
        // The prompt carries no title of its own.
        QCOMPARE(prompts.shown.at(0).title, QString());
        // After the prompt, the press ends as usual, with the two-second timer running.
        QVERIFY(pressEnded(w));
        QCOMPARE(w.responseText(), QString());
        w.Timer1_Timer();
        // The tick after a refused address shows "No Response." and starts nothing; the server
        // sees no connection.
        QCOMPARE(w.responseText(), u"No Response."_s);
        QCOMPARE(w.finger().QueryStart(), qint16(0));
        QCOMPARE(server.connectionCount(), 0);
    }

    void enterPressesFingerUser()
    {
        RecordingPrompts prompts;
        frmFinger w(prompts);
        w.show();
        // Key events reach the window only once it is shown on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        emailBox(w)->setFocus();
        QTest::keyClicks(emailBox(w), u"jo.doe@example.org"_s);
        // Return in the address box presses the default "Finger User" button.
        QTest::keyClick(emailBox(w), Qt::Key_Return);
        QVERIFY(inPause(w));
        // A dot in the user part stays in the user.
        QCOMPARE(w.finger().QueryUser(), u"jo.doe"_s);
        QCOMPARE(w.finger().QueryHost(), u"example.org"_s);
    }

    void laterPressWins()
    {
        ScriptedServer server;
        server.addScript(u"C: second\nS: it is me\nX"_s);
        QVERIFY(server.listen());
        RecordingPrompts prompts;
        frmFinger w(prompts, server.port());
        w.DoFinger(u"first@127.0.0.1"_s);
        // A second press during the pause replaces the first address, so only one connection is
        // made and it carries "second".
        w.DoFinger(u"second@127.0.0.1"_s);
        QVERIFY(inPause(w));
        QVERIFY(tickAndAwaitResult(w));
        QCOMPARE(w.responseText(), u"it is me\r\n"_s);
        QCOMPARE(server.connectionCount(), 1);
        QCOMPARE(server.mismatch(), QString());

        // A later press with a bad address drops the waiting query.
        w.DoFinger(u"first@127.0.0.1"_s);
        // "nobody" has no "@", so this press ends the pause, and the waiting "first" query is not
        // started by the next tick.
        w.DoFinger(u"nobody"_s);
        QVERIFY(pressEnded(w));
        w.Timer1_Timer();
        QCOMPARE(w.finger().QueryStart(), qint16(0));
    }

    // A query still out when the next one starts is dropped without an error on the screen.
    void pressWhileQueryRuns()
    {
        ScriptedServer server;
        // The first query is held unanswered, so it is still running when the second one starts.
        server.addScript(u"C: first\nH"_s);
        server.addScript(u"C: second\nS: second here\nX"_s);
        QVERIFY(server.listen());
        RecordingPrompts prompts;
        frmFinger w(prompts, server.port());
        w.DoFinger(u"first@127.0.0.1"_s);
        w.Timer1_Timer();
        QVERIFY(QTest::qWaitFor([&] { return server.receivedLines(0).size() == 1; }, WaitMs));

        w.DoFinger(u"second@127.0.0.1"_s);
        QSignalSpy done(&w.finger(), &FingerComponent::QueryDone);
        // The tick starts the second query, which ends the first at once with a Superseded report.
        w.Timer1_Timer();
        QCOMPARE(done.count(), 1); // the first query, replaced
        // The Superseded report leaves the response text empty instead of showing an error.
        QCOMPARE(w.responseText(), QString());
        QVERIFY(done.wait(WaitMs));
        QCOMPARE(w.responseText(), u"second here\r\n"_s);
    }

    void closingDuringPauseAbandonsQuery()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        RecordingPrompts prompts;
        // Created on the heap because WA_DeleteOnClose deletes it; the QPointer turns null once
        // that happens.
        QPointer<frmFinger> w = new frmFinger(prompts, server.port());
        w->DoFinger(u"root@127.0.0.1"_s);
        QVERIFY(w->close());
        // Deletion on close is deferred, so posted deletes are run here before checking.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
        // The pause never reached its tick, so no connection was made.
        QCOMPARE(server.connectionCount(), 0);
    }

    void controlCharactersAreNotShownRaw()
    {
        ScriptedServer server;
        // The escapes give, in order, ESC, BEL, a tab, DEL, byte 0x85 and a closing CR LF.
        server.addScript(u"C: root\nR: \\x1b[2Jbell\\x07\\tend\\x7f\\x85\\r\\n\nX"_s);
        QVERIFY(server.listen());
        RecordingPrompts prompts;
        frmFinger w(prompts, server.port());
        w.DoFinger(u"root@127.0.0.1"_s);
        QVERIFY(tickAndAwaitResult(w));
        const QChar r = QChar::ReplacementCharacter;
        // ESC, BEL, DEL and 0x85 each become U+FFFD, while the tab and the line end stay. The
        // printable "[2J" after ESC is kept as text.
        QCOMPARE(w.responseText(), QString(r) + u"[2Jbell"_s + r + u"\tend"_s + r + r + u"\r\n"_s);
    }

    // A megabyte on one line (it froze the window for a minute) is shown cut to a bound; the
    // response text keeps it whole.
    void longReplyLineIsShownBounded()
    {
        // With "Login: root\r\n" (13 bytes) and the long line's CR LF (2), the reply is 13 +
        // (limit − 16) + 2 = limit − 1 bytes, one under the reply limit, so the query succeeds.
        const QByteArray line(FingerComponent::DefaultReplyLimit - 16, 'x'); // the whole reply: 1 MiB
        ScriptedServer server;
        server.addScript(u"C: root\nS: Login: root\nS: "_s + QString::fromLatin1(line) + u"\nX"_s);
        QVERIFY(server.listen());
        RecordingPrompts prompts;
        frmFinger w(prompts, server.port());
        w.DoFinger(u"root@127.0.0.1"_s);
        QVERIFY(tickAndAwaitResult(w));
        // The response text keeps the long line whole.
        QCOMPARE(w.responseText(), u"Login: root\r\n"_s + QString::fromLatin1(line) + u"\r\n"_s);
        const QString shown = w.findChild<QPlainTextEdit *>(u"txt_resp"_s)->toPlainText();
        // The box shows the first MaxLineLength characters, then a cut mark built from the count
        // left out, line.size() − MaxLineLength.
        QCOMPARE(shown,
            u"Login: root\n"_s + QString(DisplayText::MaxLineLength, u'x')
                + DisplayText::cutMark(line.size() - DisplayText::MaxLineLength) + u"\n"_s);
    }

    void realFingerDaemon()
    {
        FingerDaemon daemon;
        QString error;
        // If the daemon fails to start, its error text is printed with the failed check.
        QVERIFY2(daemon.start(&error), qPrintable(error));
        RecordingPrompts prompts;
        frmFinger w(prompts, daemon.port());
        // The address joins "root" with the host the daemon reports.
        w.DoFinger(u"root@"_s + daemon.host());
        QVERIFY(tickAndAwaitResult(w));
        // Only "Login" and the final CR LF are checked; a failure prints the whole response.
        QVERIFY2(w.responseText().contains(u"Login"_s), qPrintable(w.responseText()));
        QVERIFY(w.responseText().endsWith(u"\r\n"_s));
    }
};

QTEST_MAIN(TestFingerWindow)
#include "tst_fingerwindow.moc"
