// The main window's desktop notification against a notification service on a private session
// bus: a check that finds new mail notifies once its rows are in, a later check replaces the
// notification, its action opens the header list, a failed retrieval tells the count alone, the
// box turns it off, and without a service the tray's balloon tells it.
#include "app/MainWindowRig.h"
#include "desktop/DesktopNotifier.h"
#include "desktop/NotificationServiceDouble.h"
#include "fixtures/SessionBus.h"
#include "headers/Headers.h"
#include "tray/cSysTray.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

using Notification = NotificationServiceDouble::Notification;

namespace {

struct Message {
    QByteArray from;
    QByteArray subject;
};

// Steers a check of the stored account through the fake socket: a server without CAPA, UIDL or
// LIST, so the headers come one TOP after the other. Messages is everything in the mailbox.
void runCheck(MainWindowRig &rig, const QList<Message> &messages)
{
    rig.socket.accept();
    rig.socket.feed("+OK hi\r\n");
    rig.socket.feed("+OK\r\n");
    rig.socket.feed("+OK\r\n");
    rig.socket.feed("+OK " + QByteArray::number(messages.size()) + " 1000\r\n-ERR\r\n-ERR\r\n-ERR\r\n");
    for (qsizetype i = 0; i < messages.size(); ++i) {
        QCOMPARE(rig.socket.sent.constLast(), "TOP " + QByteArray::number(i + 1) + " 300\r\n");
        rig.socket.feed("+OK\r\nFrom: " + messages.at(i).from + "\r\nSubject: " + messages.at(i).subject
            + "\r\n\r\n.\r\n");
    }
    QVERIFY(rig.main->check().isIdle());
}

QList<Message> numbered(int count)
{
    QList<Message> list;
    for (int i = 1; i <= count; ++i)
        list.append({ "Sender " + QByteArray::number(i), "Subject " + QByteArray::number(i) });
    return list;
}

} // namespace

class TestWindowNotify : public QObject {
    Q_OBJECT

    // A window whose stored account is checked at load.
    void open(MainWindowRig &rig)
    {
        rig.notifier = m_notifier.get();
        rig.store({ { u"Server"_s, u"mail.example.net"_s }, { u"User"_s, u"bob"_s },
            { u"Pass"_s, MainWindowRig::storedPassword("pw") } });
        rig.open();
        QCOMPARE(rig.socket.connectCalls, 1);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_bus.start(&error), qPrintable(error));
    }

    void init()
    {
        m_service = std::make_unique<NotificationServiceDouble>();
        QString error;
        QVERIFY2(m_service->start(m_bus.address(), &error), qPrintable(error));
        // One notifier a test: a call the last test's service left unanswered stays behind.
        m_notifier = std::make_unique<DesktopNotifier>();
    }

    void cleanup()
    {
        m_notifier.reset();
        m_service.reset();
    }

    void newMailOnceTheRowsAreIn_data()
    {
        QTest::addColumn<QList<Message>>("mailbox");
        QTest::addColumn<int>("known"); // messages the account had before
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::newRow("a sender with < and & arrives escaped")
            << QList<Message> { { "Tom & Jerry <tj@example.org>", "a<b> & c" } } << 0 << u"1 new message"_s
            << u"Tom &amp; Jerry &lt;tj@example.org&gt;: a&lt;b&gt; &amp; c"_s;
        QTest::newRow("seven new: the five newest, newest first")
            << numbered(7) << 0 << u"7 new messages"_s
            << u"Sender 7: Subject 7\nSender 6: Subject 6\nSender 5: Subject 5\nSender 4: Subject 4\n"
               "Sender 3: Subject 3"_s;
        QTest::newRow("two new of four: only the new ones")
            << numbered(4) << 2 << u"2 new messages"_s << u"Sender 4: Subject 4\nSender 3: Subject 3"_s;
    }
    void newMailOnceTheRowsAreIn()
    {
        QFETCH(QList<Message>, mailbox);
        QFETCH(int, known);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        MainWindowRig rig;
        open(rig);
        rig.main->check().setRememberedCount(known);
        QSignalSpy notified(m_service.get(), &NotificationServiceDouble::notified);
        runCheck(rig, mailbox);
        QVERIFY(notified.wait(10000));
        QCOMPARE(m_service->notifications().size(), 1);
        const Notification sent = m_service->notifications().constLast();
        QCOMPARE(sent.summary, summary);
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.appIcon, u"org.example.vantro"_s);
        QCOMPARE(sent.actions, (QStringList { u"show-headers"_s, u"Show headers"_s }));
        // The alert plays as before.
        QCOMPARE(rig.player.log.mid(rig.player.log.size() - 2),
            (QStringList { u"Command=Prev"_s, u"Command=Play"_s }));
    }

    void laterCheckReplacesAndTheActionOpensTheHeaders()
    {
        MainWindowRig rig;
        open(rig);
        QSignalSpy notified(m_service.get(), &NotificationServiceDouble::notified);
        runCheck(rig, numbered(1));
        QVERIFY(notified.wait(10000));
        const uint first = m_service->notifications().constLast().id;
        QTRY_COMPARE(m_notifier->notificationId(), first);

        rig.main->Butn_Check_Click();
        runCheck(rig, numbered(3));
        QVERIFY(notified.wait(10000));
        QCOMPARE(m_service->notifications().size(), 2);
        QCOMPARE(m_service->notifications().constLast().replacesId, first);
        QCOMPARE(m_service->notifications().constLast().summary, u"2 new messages"_s);

        QVERIFY(!rig.main->headers().isVisible());
        m_service->invokeAction(first, u"show-headers"_s);
        QTRY_VERIFY(rig.main->headers().isVisible());
    }

    // The rows never come: the count is told at once, alone.
    void failedRetrievalTellsTheCount()
    {
        MainWindowRig rig;
        open(rig);
        QSignalSpy notified(m_service.get(), &NotificationServiceDouble::notified);
        rig.socket.accept();
        rig.socket.feed("+OK hi\r\n");
        rig.socket.feed("+OK\r\n");
        rig.socket.feed("+OK\r\n");
        rig.socket.feed("+OK 3 1000\r\n-ERR\r\n-ERR\r\n-ERR\r\n");
        QCOMPARE(rig.socket.sent.constLast(), QByteArray("TOP 1 300\r\n"));
        rig.socket.fail(10054, u"Connection is reset by remote side"_s);
        QVERIFY(notified.wait(10000));
        QCOMPARE(m_service->notifications().constLast().summary, u"3 new messages"_s);
        QCOMPARE(m_service->notifications().constLast().body, QString());
    }

    // Off: the check that finds mail sends nothing. Turned on again, the next one is the first
    // the service sees.
    void boxOffSendsNothing()
    {
        MainWindowRig rig;
        open(rig);
        const MainWindowControls ui = rig.ui();
        QVERIFY(ui.chk_notify->isChecked());
        ui.chk_notify->click();
        QSignalSpy notified(m_service.get(), &NotificationServiceDouble::notified);
        runCheck(rig, numbered(1));

        ui.chk_notify->click();
        rig.main->Butn_Check_Click();
        runCheck(rig, numbered(2));
        QVERIFY(notified.wait(10000));
        QCOMPARE(m_service->notifications().size(), 1);
        QCOMPARE(m_service->notifications().constFirst().summary, u"1 new message"_s);
    }

    // A check without new mail tells nothing; the next one with new mail is the first seen.
    void noNewMailNoNotification()
    {
        MainWindowRig rig;
        open(rig);
        rig.main->check().setRememberedCount(2);
        QSignalSpy notified(m_service.get(), &NotificationServiceDouble::notified);
        runCheck(rig, numbered(2));
        rig.main->Butn_Check_Click();
        runCheck(rig, numbered(3));
        QVERIFY(notified.wait(10000));
        QCOMPARE(m_service->notifications().size(), 1);
        QCOMPARE(m_service->notifications().constFirst().body, u"Sender 3: Subject 3"_s);
    }

    void noServiceShowsTheBalloon_data()
    {
        QTest::addColumn<bool>("trayAvailable");
        QTest::newRow("a tray: its balloon, plain text") << true;
        QTest::newRow("no tray: nothing") << false;
    }
    void noServiceShowsTheBalloon()
    {
        QFETCH(bool, trayAvailable);
        m_service->stop();
        MainWindowRig rig;
        rig.trayShell.available = trayAvailable;
        open(rig);
        runCheck(rig, { { "Tom & Jerry <tj@example.org>", "a<b>" } });

        // With a service again, the next check reaches it; calls go in order, so the first one's
        // fallback has run by then.
        QString error;
        QVERIFY2(m_service->start(m_bus.address(), &error), qPrintable(error));
        QSignalSpy notified(m_service.get(), &NotificationServiceDouble::notified);
        rig.main->Butn_Check_Click();
        runCheck(rig, numbered(2));
        QVERIFY(notified.wait(10000));

        QCOMPARE(rig.trayShell.messages.size(), trayAvailable ? 1 : 0);
        if (trayAvailable) {
            const RecordingTrayShell::Message shown = rig.trayShell.messages.constFirst();
            QCOMPARE(shown.hWnd, rig.main->tray().hWnd());
            QCOMPARE(shown.title, u"1 new message"_s);
            QCOMPARE(shown.text, u"Tom & Jerry <tj@example.org>: a<b>"_s);
        }
    }

private:
    SessionBus m_bus;
    std::unique_ptr<NotificationServiceDouble> m_service;
    // The program's one notifier: its id is what later checks replace.
    std::unique_ptr<DesktopNotifier> m_notifier;
};

QTEST_MAIN(TestWindowNotify)
#include "tst_windownotify.moc"
