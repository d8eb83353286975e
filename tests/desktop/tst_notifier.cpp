// New-mail notifications against a notification service on a private session bus: what is sent,
// that one notification is replaced rather than a new one piled up (also when a check ends before
// the service has answered the last one), the action, and the fallback where no service runs.
#include "desktop/NotificationServiceDouble.h"
#include "desktop/DesktopNotifier.h"
#include "fixtures/SessionBus.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

using Notification = NotificationServiceDouble::Notification;

namespace {

// One call of the fallback, kept so a test can check the title and text the notifier handed over
// instead of sending a notification over D-Bus.
struct Shown {
    QString title;
    QString text;
};

} // namespace

class TestNotifier : public QObject {
    Q_OBJECT
private slots:
    // The private session bus is started once for all tests; each test's service double joins it
    // through its address, and a failure stops the run with the bus's own error text.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_bus.start(&error), qPrintable(error));
    }

    void init()
    {
        // A fresh double for every test, so the notifications, ids, held replies and capabilities
        // of one test never reach the next; cleanup destroys it again after each test.
        m_service = std::make_unique<NotificationServiceDouble>();
        QString error;
        QVERIFY2(m_service->start(m_bus.address(), &error), qPrintable(error));
    }

    void cleanup() { m_service.reset(); }

    // Each row sets what the double advertises, the new count with the newest summaries, and the
    // summary and body the service is expected to receive.
    void newMailNotification_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<int>("newCount");
        QTest::addColumn<QList<MailSummary>>("newest");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");

        // "body-markup" is what decides escaping: with it the body goes out with &, < and >
        // escaped, while the plain list below lacks it and gets the text unchanged.
        const QStringList markup { u"actions"_s, u"body"_s, u"body-markup"_s };
        const QStringList plain { u"actions"_s, u"body"_s };
        QTest::newRow("one message") << markup << 1 << QList<MailSummary> { { u"Ann"_s, u"Lunch?"_s } }
                                     << u"1 new message"_s << u"Ann: Lunch?"_s;
        // Sender and subject are both escaped, e.g. "Tom & Jerry" becomes "Tom &amp; Jerry" and
        // "<b>" becomes "&lt;b&gt;", and each summary gets its own line joined with "\n".
        QTest::newRow("sender with < and & arrives escaped")
            << markup << 2
            << QList<MailSummary> { { u"Tom & Jerry <tj@example.org>"_s, u"a<b> & c"_s },
                   { u"Bo"_s, u"Hi"_s } }
            << u"2 new messages"_s << u"Tom &amp; Jerry &lt;tj@example.org&gt;: a&lt;b&gt; &amp; c\nBo: Hi"_s;
        QTest::newRow("service without markup gets the text as it is")
            << plain << 1 << QList<MailSummary> { { u"Tom & Jerry <tj@example.org>"_s, u"a<b>"_s } }
            << u"1 new message"_s << u"Tom & Jerry <tj@example.org>: a<b>"_s;
        // Seven summaries with a count of twelve: the summary line follows the count rather than
        // the list size, and the body lists only the first five.
        QList<MailSummary> seven;
        for (int i = 1; i <= 7; ++i)
            seven.append({ u"Sender %1"_s.arg(i), u"Subject %1"_s.arg(i) });
        QTest::newRow("twelve new, the first five listed")
            << markup << 12 << seven << u"12 new messages"_s
            << u"Sender 1: Subject 1\nSender 2: Subject 2\nSender 3: Subject 3\nSender 4: Subject 4\n"
               "Sender 5: Subject 5"_s;
        // CR, LF and tab run together into one space and the control character \x01 is dropped, so
        // "Re: the\r\n\tplan\x01" arrives as "Re: the plan".
        QTest::newRow("a folded subject stays on one line")
            << markup << 1 << QList<MailSummary> { { u"Ann"_s, u"Re: the\r\n\tplan\x01"_s } }
            << u"1 new message"_s << u"Ann: Re: the plan"_s;
        // A missing part drops the ": " as well, so an empty sender leaves just "Hi" and an empty
        // subject just "Bo".
        QTest::newRow("no sender, no subject")
            << markup << 2 << QList<MailSummary> { { QString(), u"Hi"_s }, { u"Bo"_s, QString() } }
            << u"2 new messages"_s << u"Hi\nBo"_s;
        // 300 characters are cut to 119 followed by one ellipsis character, 120 in all after "Ann:
        // ".
        QTest::newRow("a long subject is cut")
            << markup << 1 << QList<MailSummary> { { u"Ann"_s, QString(300, u'x') } } << u"1 new message"_s
            << u"Ann: "_s + QString(119, u'x') + u'\u2026';
    }
    void newMailNotification()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(int, newCount);
        QFETCH(QList<MailSummary>, newest);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        // Set before the notifier exists, so whatever it learns of the service's capabilities
        // matches this row.
        m_service->setCapabilities(capabilities);
        DesktopNotifier notifier;
        // The spy is made before the call so that the double's signal cannot pass unseen.
        QSignalSpy notified(m_service.get(), &NotificationServiceDouble::notified);
        notifier.notifyNewMail(newCount, newest);
        // wait() runs the event loop until the double has received the call, for at most ten
        // seconds.
        QVERIFY(notified.wait(10000));

        const Notification sent = m_service->notifications().constLast();
        QCOMPARE(sent.summary, summary);
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.appName, u"Vantro"_s);
        QCOMPARE(sent.appIcon, u"org.example.vantro"_s);
        // Actions go as pairs of key and label; "show-headers" is the key that comes back when the
        // user picks it.
        QCOMPARE(sent.actions, (QStringList { u"show-headers"_s, u"Show headers"_s }));
        QCOMPARE(sent.hints.value(u"desktop-entry"_s).toString(), u"org.example.vantro"_s);
        QCOMPARE(sent.hints.value(u"category"_s).toString(), u"email.arrived"_s);
        QCOMPARE(sent.hints.value(u"suppress-sound"_s), QVariant(true));
        // A notifier's first notification replaces nothing (0), and -1 below leaves the expiry to
        // the service.
        QCOMPARE(sent.replacesId, 0u);
        QCOMPARE(sent.expireTimeout, -1);
        // QTRY_ because the id reaches the notifier only with the reply, which comes after the
        // double's notified signal.
        QTRY_COMPARE(notifier.notificationId(), sent.id);
    }

    void countOnlyWhenTheHeadersFailed()
    {
        DesktopNotifier notifier;
        QSignalSpy notified(m_service.get(), &NotificationServiceDouble::notified);
        // The count alone, for when no summaries are at hand: the summary line is sent with an
        // empty body.
        notifier.notifyCountOnly(3);
        QVERIFY(notified.wait(10000));
        QCOMPARE(m_service->notifications().constLast().summary, u"3 new messages"_s);
        QCOMPARE(m_service->notifications().constLast().body, QString());
    }

    void laterCheckReplacesTheNotification()
    {
        DesktopNotifier notifier;
        QSignalSpy notified(m_service.get(), &NotificationServiceDouble::notified);
        notifier.notifyNewMail(1, { { u"Ann"_s, u"One"_s } });
        QVERIFY(notified.wait(10000));
        const uint first = m_service->notifications().constLast().id;
        // Waiting until the notifier holds the id is what lets the next call name it as the one to
        // replace.
        QTRY_COMPARE(notifier.notificationId(), first);

        notifier.notifyCountOnly(2);
        QVERIFY(notified.wait(10000));
        QCOMPARE(m_service->notifications().constLast().replacesId, first);
        // The double answers a replacement with the id it replaced, so the notifier keeps a single
        // id.
        QCOMPARE(m_service->notifications().constLast().id, first);
    }

    // Checks can end faster than a busy service answers: a notification sent before the reply
    // with its id must still replace it, and of several waiting only the latest is worth sending.
    void notificationBeforeTheReplyStillReplaces()
    {
        DesktopNotifier notifier;
        QSignalSpy notified(m_service.get(), &NotificationServiceDouble::notified);
        // From here the double records calls but keeps its replies back, so the notifier does not
        // know the first id yet.
        m_service->holdReplies();
        notifier.notifyNewMail(1, { { u"Ann"_s, u"One"_s } });
        QVERIFY(notified.wait(10000));
        const uint first = m_service->notifications().constLast().id;

        // Both calls come while the first reply is still held; only the later, "3 new messages",
        // is expected to go out, and only once the id is known.
        notifier.notifyNewMail(2, { { u"Bo"_s, u"Two"_s } });
        notifier.notifyNewMail(3, { { u"Cy"_s, u"Three"_s } });
        m_service->releaseReplies();
        // Retries until the waiting notification has been sent after the replies were released.
        QTRY_COMPARE(m_service->notifications().constLast().summary, u"3 new messages"_s);

        const QList<Notification> all = m_service->notifications();
        // Two in all: the "2 new messages" call was superseded and never reached the service, and
        // the one that was sent names the first id.
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(1).replacesId, first);
        QCOMPARE(all.at(1).body, u"Cy: Three"_s);
    }

    void actionOfOurNotificationOpensHeaders()
    {
        DesktopNotifier notifier;
        QSignalSpy notified(m_service.get(), &NotificationServiceDouble::notified);
        notifier.notifyNewMail(1, { { u"Ann"_s, u"One"_s } });
        QVERIFY(notified.wait(10000));
        const uint id = m_service->notifications().constLast().id;
        QTRY_COMPARE(notifier.notificationId(), id);

        // Made only after the id is known, so the notifier can tell its own notification from
        // others.
        QSignalSpy requested(&notifier, &DesktopNotifier::showHeadersRequested);
        // Another program's notification and another action are not ours; signals keep their order,
        // so once ours has arrived the others would have too.
        m_service->invokeAction(id + 100, u"show-headers"_s);
        // Our id but a different action key, which must not count as a request to show the
        // headers.
        m_service->invokeAction(id, u"default"_s);
        m_service->invokeAction(id, u"show-headers"_s);
        QVERIFY(requested.wait(10000));
        // Exactly one request: the stranger's id and the "default" action both went unanswered.
        QCOMPARE(requested.size(), 1);
    }

    void closedNotificationIsNotReplaced()
    {
        DesktopNotifier notifier;
        QSignalSpy notified(m_service.get(), &NotificationServiceDouble::notified);
        notifier.notifyNewMail(1, { { u"Ann"_s, u"One"_s } });
        QVERIFY(notified.wait(10000));
        const uint id = m_service->notifications().constLast().id;
        QTRY_COMPARE(notifier.notificationId(), id);

        QSignalSpy closed(&notifier, &DesktopNotifier::notificationClosed);
        m_service->closeNotification(id, 2); // dismissed by the user
        QVERIFY(closed.wait(10000));
        // Once the service reports it closed, the notifier forgets the id, so nothing later tries
        // to replace a notification that is gone.
        QCOMPARE(notifier.notificationId(), 0u);

        // Its action can still come after the closing.
        QSignalSpy requested(&notifier, &DesktopNotifier::showHeadersRequested);
        // The same id is still matched for its action after the closing has been handled.
        m_service->invokeAction(id, u"show-headers"_s);
        QVERIFY(requested.wait(10000));

        notifier.notifyCountOnly(2);
        QVERIFY(notified.wait(10000));
        // After the closing the next notification starts anew instead of naming the old id.
        QCOMPARE(m_service->notifications().constLast().replacesId, 0u);
    }

    void noServiceUsesTheFallback()
    {
        // The double leaves the bus, so there is no service to receive the call.
        m_service->stop();
        DesktopNotifier notifier;
        QList<Shown> shown;
        notifier.setFallback([&](const QString &title, const QString &text) {
            shown.append({ title, text });
        });
        notifier.notifyNewMail(2, { { u"Tom & Jerry <tj@example.org>"_s, u"a<b>"_s }, { u"Bo"_s, u"Hi"_s } });
        // QTRY_ because the fallback runs only after the call to the missing service has failed,
        // which happens on the event loop.
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, u"2 new messages"_s);
        // The tray's balloon shows plain text: nothing escaped.
        QCOMPARE(shown.first().text, u"Tom & Jerry <tj@example.org>: a<b>\nBo: Hi"_s);
        QCOMPARE(notifier.notificationId(), 0u);

        // Once a service is there, it is used again.
        QString error;
        // The service comes back on the same bus while the notifier lives on.
        QVERIFY2(m_service->start(m_bus.address(), &error), qPrintable(error));
        QSignalSpy notified(m_service.get(), &NotificationServiceDouble::notified);
        notifier.notifyCountOnly(4);
        QVERIFY(notified.wait(10000));
        // Still one: with the service back the notification went over D-Bus and the fallback
        // stayed unused.
        QCOMPARE(shown.size(), 1);
    }

    void noServiceAndNoFallbackShowsNothing()
    {
        m_service->stop();
        DesktopNotifier notifier;
        // With no service and no fallback this call is expected to fail without showing anything
        // and without any crash.
        notifier.notifyNewMail(1, { { u"Ann"_s, u"One"_s } });
        // The failed call is over once a later one with a fallback is answered: calls go in order.
        QList<Shown> shown;
        notifier.setFallback([&](const QString &title, const QString &text) {
            shown.append({ title, text });
        });
        notifier.notifyCountOnly(5);
        // Only the second call shows, with its own title; the first, which had no fallback when it
        // ran, adds nothing.
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, u"5 new messages"_s);
    }

    void noNewMailSendsNothing()
    {
        DesktopNotifier notifier;
        QSignalSpy notified(m_service.get(), &NotificationServiceDouble::notified);
        // A count of zero sends nothing even with summaries, and neither does -1 on the next line.
        notifier.notifyNewMail(0, { { u"Ann"_s, u"One"_s } });
        notifier.notifyCountOnly(-1);
        notifier.notifyCountOnly(1);
        QVERIFY(notified.wait(10000));
        // Since calls reach the double in order, once the third has come the first two would have
        // too, so one notification shows that they sent nothing.
        QCOMPARE(m_service->notifications().size(), 1);
        QCOMPARE(m_service->notifications().constFirst().summary, u"1 new message"_s);
    }

private:
    // Lives for the whole run, unlike the service double, which init() and cleanup() replace for
    // every test.
    SessionBus m_bus;
    std::unique_ptr<NotificationServiceDouble> m_service;
};

// A core application without widgets; its event loop carries the D-Bus calls and replies.
QTEST_GUILESS_MAIN(TestNotifier)
#include "tst_notifier.moc"
