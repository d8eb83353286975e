// What a check's events become on screen: icons, tips, the alert, the header light and caption,
// and the boxes, driven through a check over a socket the test steers.
#include "app/CheckPresenter.h"
#include "check/MailCheck.h"
#include "support/FakeSocketControl.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Each test builds a Rig, a check on a scripted socket with a presenter on top, and reads the
// presenter's signals back as a list of "kind:payload" strings.
class TestPresenter : public QObject {
    Q_OBJECT

    struct Rig {
        // The members are built in declaration order: the socket before the check that uses it,
        // and the check before the presenter that listens to it.
        FakeSocketControl socket;
        MailCheck::Account account { u"mail.example.net"_s, u"bob"_s, "secret" };
        // The lambda reads account each time it is called, so a test may change rig.account after
        // construction, as emptyFieldBoxHasItsOwnTitle does.
        MailCheck check { socket, [this] { return account; } };
        CheckPresenter presenter { check };
        QStringList events;

        Rig()
        {
            QObject::connect(
                &presenter, &CheckPresenter::mailIconChanged, [this](MailIcon icon, const QString &tip) {
                    // The icon is logged by its integer value, which the expected rows compare
                    // directly.
                    events.append(u"icon:"_s + QString::number(int(icon)) + u' ' + tip);
                });
            QObject::connect(&presenter, &CheckPresenter::trayTipChanged,
                [this](const QString &tip) { events.append(u"tip:"_s + tip); });
            QObject::connect(
                &presenter, &CheckPresenter::alertRequested, [this] { events.append(u"alert"_s); });
            QObject::connect(&presenter, &CheckPresenter::headerCaptionChanged,
                [this](const QString &text) { events.append(u"caption:"_s + text); });
            QObject::connect(
                &presenter, &CheckPresenter::headerLightChanged, [this](CheckPresenter::Light light) {
                    // The light is looked up by its integer value, so this array must follow the
                    // order of CheckPresenter::Light.
                    const char *names[] = { "red", "green", "yellow" };
                    events.append(u"light:"_s + QLatin1String(names[int(light)]));
                });
            QObject::connect(&presenter, &CheckPresenter::noticeRequested,
                [this](const QString &text, const std::optional<QString> &title) {
                    // A box without its own title is logged with "Vantro", so only a different
                    // title shows in the expected strings.
                    events.append(u"box:"_s + title.value_or(u"Vantro"_s) + u": "_s + text);
                });
        }
        void logIn()
        {
            // The three replies answer the greeting, the user name and the password, which leaves
            // the check logged in and waiting for the STAT reply.
            check.StartCheck();
            socket.accept();
            socket.feed("+OK POP3 ready\r\n");
            socket.feed("+OK\r\n");
            socket.feed("+OK logged in\r\n");
        }
        // Returns the payloads of one kind in the order they came, with the "kind:" prefix
        // removed.
        QStringList of(const QString &kind) const
        {
            QStringList out;
            for (const QString &e : events)
                if (e.startsWith(kind + u':'))
                    out.append(e.mid(kind.size() + 1));
            return out;
        }
    };

private slots:
    void countOutcome_data()
    {
        QTest::addColumn<int>("remembered");
        QTest::addColumn<QByteArray>("stat");
        QTest::addColumn<QStringList>("expected");
        // 3 messages on the server with 1 remembered gives 3 − 1 = 2 new, which raises the alert
        // before the icon.
        QTest::newRow("new mail: alert first, then the icon and the tip")
            << 1 << QByteArray("+OK 3 300\r\n")
            << QStringList { u"alert"_s, u"icon:106 Querrel -  2 new messages,  3 Total."_s,
                   u"caption:No Headers Retrieved bob@mail.example.net"_s };
        QTest::newRow("nothing new") << 2 << QByteArray("+OK 2 300\r\n")
                                     << QStringList { u"icon:102 Querrel - No New Mail,  2 messages total."_s,
                                            u"caption:No Headers Retrieved bob@mail.example.net"_s };
        // An empty mailbox has its own icon, different from the "nothing new" case.
        QTest::newRow("empty mailbox")
            << 0 << QByteArray("+OK 0 0\r\n")
            << QStringList { u"icon:101 Querrel - No New Mail,  0 messages total."_s,
                   u"caption:No Headers Retrieved bob@mail.example.net"_s };
    }
    void countOutcome()
    {
        QFETCH(int, remembered);
        QFETCH(QByteArray, stat);
        QFETCH(QStringList, expected);
        Rig rig;
        rig.check.setRememberedCount(remembered);
        rig.logIn();
        // Rows with mail also get the three "-ERR" replies that retrievalLightAndCaption feeds
        // before the check sends TOP; the empty mailbox needs none.
        rig.socket.feed(stat + (stat.startsWith("+OK 0") ? QByteArray() : QByteArray("-ERR\r\n-ERR\r\n-ERR\r\n")));
        // The count's outcome comes first, then retrieval begins.
        QCOMPARE(rig.events.mid(0, expected.size()), expected);
        // The event right after the count's outcome is the red light that starts retrieval.
        QCOMPARE(rig.events.value(expected.size()), u"light:red"_s);
    }

    void retrievalLightAndCaption()
    {
        Rig rig;
        rig.logIn();
        rig.socket.feed("+OK 2 300\r\n-ERR\r\n-ERR\r\n-ERR\r\n");
        // Retrieval asks for the first message's header, with the line count taken from the STAT
        // reply.
        QCOMPARE(rig.socket.sent.constLast(), QByteArray("TOP 1 300\r\n"));
        QCOMPARE(rig.of(u"light"_s), QStringList { u"red"_s });
        QCOMPARE(rig.of(u"caption"_s).constLast(), u" 2 messages for bob@mail.example.net"_s);
        // An empty header, then an error for the next one; the light turns green once retrieval
        // has ended.
        rig.socket.feed("+OK\r\n\r\n.\r\n");
        rig.socket.feed("-ERR gone\r\n");
        QCOMPARE(rig.of(u"light"_s), (QStringList { u"red"_s, u"green"_s }));

        // An empty mailbox keeps the caption of the count.
        Rig empty;
        empty.logIn();
        empty.socket.feed("+OK 0 0\r\n");
        // QTRY waits, since the green light of an empty mailbox may only come after the feed has
        // returned.
        QTRY_COMPARE(empty.of(u"light"_s), (QStringList { u"red"_s, u"green"_s }));
        QCOMPARE(empty.of(u"caption"_s), QStringList { u"No Headers Retrieved bob@mail.example.net"_s });

        // Retrieval cut short: the light still turns green.
        Rig cut;
        cut.logIn();
        cut.socket.feed("+OK 1 300\r\n-ERR\r\n-ERR\r\n-ERR\r\n");
        QCOMPARE(cut.of(u"light"_s), QStringList { u"red"_s });
        // Cancelling during retrieval still ends it with a green light.
        cut.check.cancelClicked();
        QCOMPARE(cut.of(u"light"_s), (QStringList { u"red"_s, u"green"_s }));
    }

    void failures_data()
    {
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<int>("socketError");
        QTest::addColumn<QStringList>("expected");
        // A refused password gives a box but no tray tip.
        QTest::newRow("refused password: a box, no tip") << QList<QByteArray> { "+OK\r\n", "+OK\r\n",
            "-ERR [AUTH] no\r\n" } << 0 << QStringList { u"box:Vantro: Bad Password for bob"_s };
        QTest::newRow("stat refused") << QList<QByteArray> { "+OK\r\n", "+OK\r\n", "+OK\r\n",
            "-ERR\r\n" } << 0 << QStringList { u"box:Vantro: Unknown Server Error, disconnecting"_s };
        // The socket error codes are set directly by the test; only the given text and code reach
        // the tip and the box.
        QTest::newRow("host not found: tip only")
            << QList<QByteArray>() << 11004 << QStringList { u"tip:Vantro - Error # 11004"_s };
        QTest::newRow("unreachable: tip only")
            << QList<QByteArray>() << 10065 << QStringList { u"tip:Vantro - Error # 10065"_s };
        QTest::newRow("refused connection: tip and a box")
            << QList<QByteArray>() << 10061
            << QStringList { u"tip:Vantro - Connection is forcefully rejected"_s,
                   u"box:Vantro: Error Number  10061\r\nConnection is forcefully rejected"_s };
    }
    void failures()
    {
        QFETCH(QList<QByteArray>, replies);
        QFETCH(int, socketError);
        QFETCH(QStringList, expected);
        Rig rig;
        rig.check.StartCheck();
        // A nonzero code fails the connection at once; otherwise the socket connects and the
        // replies are fed in order.
        if (socketError != 0) {
            rig.socket.fail(socketError, u"Connection is forcefully rejected"_s);
        } else {
            rig.socket.accept();
            for (const QByteArray &reply : replies)
                rig.socket.feed(reply);
        }
        // Boxes never open inside the socket's handler: they come once it has returned.
        QVERIFY(rig.of(u"box"_s).isEmpty());
        // QTRY lets the event loop deliver the queued boxes before the whole list is compared.
        QTRY_COMPARE(rig.events, expected);
    }

    // Checks go on while a box is open: their failures do not stack more boxes on it, and once it
    // has its OK the next failure opens one again.
    void oneBoxAtATime()
    {
        Rig rig;
        auto failOnce = [&rig] {
            rig.check.StartCheck();
            rig.socket.fail(10061, u"Connection is forcefully rejected"_s);
        };
        // Only the first box runs the loop of failures; a box requested inside it would return at
        // once.
        bool first = true;
        QObject::connect(&rig.presenter, &CheckPresenter::noticeRequested, [&] {
            if (!std::exchange(first, false))
                return;
            // The box's own event loop runs while it waits: two scheduled checks fail meanwhile.
            for (int i = 0; i < 2; ++i) {
                failOnce();
                // qWait spins the event loop, as a box's own loop would, so queued work runs
                // between the failures.
                QTest::qWait(20);
            }
        });
        failOnce();
        // Three tips, one for each failure, while only the first failure asked for a box.
        QTRY_COMPARE(rig.of(u"tip"_s).size(), 3);
        // A short extra wait gives any box still queued time to arrive before the count is
        // checked.
        QTest::qWait(20);
        QCOMPARE(rig.of(u"box"_s).size(), 1);
        failOnce();
        // The first box's handler has returned, so a new failure may open a box again.
        QTRY_COMPARE(rig.of(u"box"_s).size(), 2);
    }

    void notUnderstoodGivesBoxAndTip()
    {
        Rig rig;
        // The state is set directly with no connection, so the next reply arrives with no command
        // waiting for it.
        rig.socket.state = SocketControl::sckConnected; // e.g. left open by a refused STAT
        rig.socket.feed("-ERR what\r\n");
        QTRY_COMPARE(rig.events,
            (QStringList { u"tip:Vantro - Couldn't Understand state or command"_s,
                u"box:Vantro: Couldn't Understand state or command"_s }));
    }

    void emptyFieldBoxHasItsOwnTitle()
    {
        Rig rig;
        // This works because the check reads the account through the Rig's lambda when the check
        // starts.
        rig.account.password.clear();
        rig.check.StartCheck();
        // The empty-field box carries its own title rather than the default one.
        QTRY_COMPARE(
            rig.events, QStringList { u"box:Querrel - Please Fill Out All Fields: Password Not Entered!"_s });
    }

    void timeOutShowsNothingButTheStatusLines()
    {
        Rig rig;
        rig.check.StartCheck();
        // 61 ticks with no server reply are enough to give up; the check returns to idle.
        for (int tick = 1; tick <= 61; ++tick)
            rig.check.timeoutTick();
        QVERIFY(rig.check.isIdle());
        // Posted events are delivered first, so a queued box or tip would show in the list.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rig.events, QStringList());
    }

    void checkAskedTurnsTheLightYellow()
    {
        Rig rig;
        // Asking for a check only turns the light yellow; the check itself emits nothing yet.
        rig.presenter.checkAsked();
        QCOMPARE(rig.events, QStringList { u"light:yellow"_s });
    }
};

QTEST_GUILESS_MAIN(TestPresenter)
#include "tst_presenter.moc"
