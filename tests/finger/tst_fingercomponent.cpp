// The finger component against scripted loopback servers: the query it sends, how it splits
// the reply, and that every start ends in exactly one report.
#include "fixtures/ScriptedServer.h"
#include "platform/FingerComponent.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Upper bound for each wait on a report or on the server. A passing run returns as soon as the
// awaited event arrives, so the bound only matters when something hangs.
constexpr int WaitMs = 10000;

// Starts a query and waits for its one report.
int runQuery(FingerComponent &finger, QSignalSpy &done)
{
    // Writing 1 starts a query with the host, user and option set beforehand. After a failed
    // query, QueryStart reads 0 again, as failure() checks.
    finger.setQueryStart(1);
    // The outcome always comes later, never inside the start.
    if (done.count() != 0)
        return -100;
    // Each negative return names the check that failed, so the caller's QCOMPARE shows which one:
    // -100 is a report inside the start, -101 is no report within WaitMs, and -102 is a second
    // report after the first.
    if (!done.wait(WaitMs))
        return -101;
    QTest::qWait(0); // a second report would be queued behind the first
    if (done.count() != 1)
        return -102;
    // The report's first argument is the status, which callers compare against FingerComponent's
    // enum values.
    return done.at(0).at(0).toInt();
}

// Listening on port 0 lets the system pick a free loopback port. Closing it again leaves that port
// with no listener, so a connection there is refused, as the "no finger service" row expects.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

class TestFingerComponent : public QObject {
    Q_OBJECT
private slots:
    void reply_data()
    {
        QTest::addColumn<QString>("reply"); // an R: text
        QTest::addColumn<QStringList>("lines");
        // Escapes in the reply column are written with doubled backslashes, so they reach the
        // script as text for the server to turn into bytes. The expected lines hold the real
        // characters, as the lone-CR row shows with an actual CR in "a\rb".
        QTest::newRow("CR LF lines") << "Login: root\\r\\nShell: /bin/sh\\r\\n"
                                     << QStringList { u"Login: root"_s, u"Shell: /bin/sh"_s };
        QTest::newRow("LF lines") << "one\\ntwo\\n" << QStringList { u"one"_s, u"two"_s };
        QTest::newRow("last line without line end") << "one\\r\\ntwo" << QStringList { u"one"_s, u"two"_s };
        // Empty lines between and after text are kept as empty strings. The final line end adds no
        // extra empty line, so four line ends give four entries.
        QTest::newRow("blank lines are kept") << "one\\r\\n\\r\\ntwo\\r\\n\\r\\n"
                                              << QStringList { u"one"_s, u""_s, u"two"_s, u""_s };
        // Only CR LF or LF ends a line, so a CR on its own stays inside the line's text.
        QTest::newRow("a lone CR is not a line end") << "a\\rb\\r\\n" << QStringList { u"a\rb"_s };
        // Byte 0xE9 becomes U+00E9: one character per byte.
        QTest::newRow("bytes read as Latin-1") << "caf\\xe9\\n" << QStringList { u"caf\u00e9"_s };
        // A reply with no bytes gives zero lines, not one empty line.
        QTest::newRow("empty reply") << "" << QStringList {};
    }
    void reply()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, lines);
        ScriptedServer server;
        // An empty reply leaves out the R: step, so the server only checks the query line "root"
        // and then ends at X.
        server.addScript(u"C: root\n"_s + (reply.isEmpty() ? QString() : u"R: "_s + reply) + u"\nX"_s);
        QVERIFY(server.listen());

        FingerComponent finger(server.port());
        QSignalSpy done(&finger, &FingerComponent::QueryDone);
        finger.setQueryHost(server.host());
        finger.setQueryUser(u"root"_s);
        QCOMPARE(runQuery(finger, done), int(FingerComponent::Ok));
        // An empty mismatch means every line the server expected arrived as scripted.
        QCOMPARE(server.mismatch(), QString());

        QStringList got;
        for (int i = 0; i < finger.ReplyLineCount(); ++i)
            got.append(finger.ReplyLine(i));
        QCOMPARE(got, lines);
        // An index one past the last line yields an empty string rather than failing.
        QCOMPARE(finger.ReplyLine(finger.ReplyLineCount()), QString());
    }

    void query_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("longForm");
        QTest::addColumn<QString>("line");
        QTest::newRow("user") << "root" << false << "root";
        // The long-form option puts "/W" before the user. With no user, the line is "/W" alone, or
        // empty, which asks for everyone.
        QTest::newRow("long form") << "root" << true << "/W root";
        QTest::newRow("everyone") << "" << false << "";
        QTest::newRow("everyone, long form") << "" << true << "/W";
    }
    void query()
    {
        QFETCH(QString, user);
        QFETCH(bool, longForm);
        QFETCH(QString, line);
        ScriptedServer server;
        server.addScript(u"C: "_s + line + u"\nS: ok\nX"_s);
        QVERIFY(server.listen());

        FingerComponent finger(server.port());
        QSignalSpy done(&finger, &FingerComponent::QueryDone);
        finger.setQueryHost(server.host());
        finger.setQueryUser(user);
        finger.setQueryOption(longForm);
        QCOMPARE(runQuery(finger, done), int(FingerComponent::Ok));
        QCOMPARE(server.mismatch(), QString());
        // The bytes sent are exactly the expected line plus CR LF, so no blank is left after "/W"
        // when the user is empty.
        QCOMPARE(server.received(0), line.toLatin1() + "\r\n");
    }

    void failure_data()
    {
        QTest::addColumn<QString>("script"); // empty: no server at all
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("status");
        QTest::newRow("no finger service") << ""
                                           << "127.0.0.1"
                                           << "root" << int(FingerComponent::Refused);
        // An empty host fails before connecting. The "H" script keeps a server listening, so the
        // connection count check below can show that nothing connected.
        QTest::newRow("no host") << "H"
                                 << ""
                                 << "root" << int(FingerComponent::HostNotFound);
        // Sixteen characters of text plus the line end exceed the reply limit of 16 set in
        // failure().
        QTest::newRow("reply too large") << "C: root\nS: 0123456789abcdef\nX"
                                         << "127.0.0.1"
                                         << "root" << int(FingerComponent::ReplyTooLarge);
        // The server reads the query and then stays silent, so only the timeout set in failure()
        // can end the query.
        QTest::newRow("silent host") << "C: root\nH"
                                     << "127.0.0.1"
                                     << "root" << int(FingerComponent::TimedOut);
        // A CR or LF in the user would split the query into two lines. The component refuses it
        // before connecting.
        QTest::newRow("CR LF in the user name") << "H"
                                                << "127.0.0.1"
                                                << "root\r\nadmin" << int(FingerComponent::BadQuery);
        QTest::newRow("LF in the user name") << "H"
                                             << "127.0.0.1"
                                             << "root\nadmin" << int(FingerComponent::BadQuery);
    }
    void failure()
    {
        QFETCH(QString, script);
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(int, status);
        ScriptedServer server;
        if (!script.isEmpty()) {
            server.addScript(script);
            QVERIFY(server.listen());
        }
        // Rows without a script get a port with no listener instead of the scripted server's port.
        FingerComponent finger(script.isEmpty() ? closedPort() : server.port());
        // Small limits, which the too-large and silent-host rows are built to cross.
        finger.setReplyLimit(16);
        finger.setTimeout(50);
        QSignalSpy done(&finger, &FingerComponent::QueryDone);
        finger.setQueryHost(host);
        finger.setQueryUser(user);
        QCOMPARE(runQuery(finger, done), status);
        // A failed query leaves no reply lines and its start property back at 0.
        QCOMPARE(finger.ReplyLineCount(), 0);
        QCOMPARE(finger.QueryStart(), qint16(0));
        // These two statuses are decided before any connection, so the listening server must count
        // none.
        if (status == FingerComponent::BadQuery || status == FingerComponent::HostNotFound)
            QCOMPARE(server.connectionCount(), 0);
    }

    // A start while a query runs ends that query first; each start is reported once.
    void laterStartSupersedes()
    {
        ScriptedServer server;
        // The scripts serve the connections in the order listed: the first holds after reading
        // "first", and the second answers.
        server.addScript(u"C: first\nH"_s);
        server.addScript(u"C: second\nS: hello\nX"_s);
        QVERIFY(server.listen());

        FingerComponent finger(server.port());
        QSignalSpy done(&finger, &FingerComponent::QueryDone);
        finger.setQueryHost(server.host());
        finger.setQueryUser(u"first"_s);
        finger.setQueryStart(1);
        // Waits until the first query has reached the server, so the second start replaces a query
        // that is already connected and waiting.
        QVERIFY(QTest::qWaitFor([&] { return server.receivedLines(0).size() == 1; }, WaitMs));
        // QueryStart stays 1 while a query runs.
        QCOMPARE(finger.QueryStart(), qint16(1));

        finger.setQueryUser(u"second"_s);
        finger.setQueryStart(1);
        // The replaced query is reported during the second start itself, unlike a normal outcome,
        // which runQuery requires to come later.
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toInt(), int(FingerComponent::Superseded));
        QVERIFY(done.wait(WaitMs));
        // Lets any queued duplicate report reach the spy before counting.
        QTest::qWait(0);
        QCOMPARE(done.count(), 2);
        QCOMPARE(done.at(1).at(0).toInt(), int(FingerComponent::Ok));
        // Only the second query's reply is kept.
        QCOMPARE(finger.ReplyLineCount(), 1);
        QCOMPARE(finger.ReplyLine(0), u"hello"_s);
        QCOMPARE(server.mismatch(), QString());
    }

    // A refused start replaced before its report is reported once, as replaced.
    void startReplacedBeforeItsReport()
    {
        FingerComponent finger(closedPort());
        QSignalSpy done(&finger, &FingerComponent::QueryDone);
        // An empty host makes the start end with HostNotFound, reported later; the second start
        // comes before that report.
        finger.setQueryHost(QString());
        finger.setQueryStart(1);
        finger.setQueryStart(1);
        // The first start is reported at once as Superseded, and its pending HostNotFound never
        // arrives. Only the second start's own HostNotFound follows, for two reports in all.
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toInt(), int(FingerComponent::Superseded));
        QVERIFY(done.wait(WaitMs));
        QTest::qWait(0);
        QCOMPARE(done.count(), 2);
        QCOMPARE(done.at(1).at(0).toInt(), int(FingerComponent::HostNotFound));
    }
};

QTEST_GUILESS_MAIN(TestFingerComponent)
#include "tst_fingercomponent.moc"
