// Header retrieval over a real loopback connection to a scripted server: replies in pieces,
// refusals, byte-stuffed lines, drops and oversize replies.
#include "check/CheckProbe.h"
#include "check/HeaderRetrieval.h"
#include "check/MailCheck.h"
#include "check/SessionLog.h"
#include "fixtures/ScriptedServer.h"
#include "platform/TcpSocketControl.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString login = uR"(S: +OK ready
C: USER bob
S: +OK
C: pass ******
S: +OK
C: stat 
)"_s;

} // namespace

class TestRetrieval : public QObject {
    Q_OBJECT

    struct Rig {
        ScriptedServer server;
        TcpSocketControl socket;
        MailCheck check { socket, [this] {
                             return MailCheck::Account { u"127.0.0.1:"_s + QString::number(server.port()), u"bob"_s,
                                                         "pw" };
                         } };
        CheckProbe probe { check };

        bool run(const QString &script)
        {
            server.addScript(login + script);
            if (!server.listen())
                return false;
            check.StartCheck();
            return QTest::qWaitFor([this] { return !probe.outcomes.isEmpty(); }, 10000);
        }
    };

private slots:
    void endTest_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<int>("progress");
        QTest::newRow("one piece") << QList<QByteArray> { "+OK\r\nA: b\r\n\r\n.\r\n" }
                                   << int(HeaderRetrieval::Progress::Complete);
        QTest::newRow("terminator split in every place")
            << QList<QByteArray> { "+OK\r\nA: b\r", "\n", ".", "\r", "\n" } << int(HeaderRetrieval::Progress::Complete);
        QTest::newRow("stuffed dot line does not end") << QList<QByteArray> { "+OK\r\n..\r\nx\r\n" }
                                                       << int(HeaderRetrieval::Progress::Waiting);
        QTest::newRow("dot inside a line does not end") << QList<QByteArray> { "+OK\r\n.x\r\n" }
                                                        << int(HeaderRetrieval::Progress::Waiting);
        QTest::newRow("refusal waits for its line end") << QList<QByteArray> { "-" }
                                                        << int(HeaderRetrieval::Progress::Waiting);
        QTest::newRow("refused") << QList<QByteArray> { "-", "ERR no such message\r\n" }
                                 << int(HeaderRetrieval::Progress::Refused);
        QTest::newRow("too large") << QList<QByteArray> { "+OK\r\n", QByteArray(2000, 'x') }
                                   << int(HeaderRetrieval::Progress::TooLarge);
    }
    void endTest()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(int, progress);
        HeaderRetrieval retrieval(1000);
        HeaderRetrieval::Progress last = HeaderRetrieval::Progress::Waiting;
        for (const QByteArray &piece : pieces)
            last = retrieval.append(piece);
        QCOMPARE(int(last), progress);
        QCOMPARE(retrieval.ReplyBuffer(), pieces.join());
    }

    void replyInPiecesIsHandedOverOnceWhole()
    {
        Rig rig;
        QVERIFY(rig.run(uR"(S: +OK 1 500
C: TOP 1 300
R: +OK 500 octets\r\nFrom: Ann <ann@example.org>\r\nSub
D: 30
R: ject: hi\r\n\r\nbody line\r\n..stuffed\r\n
D: 30
R: .\r\n
C: quit
)"_s));
        QCOMPARE(rig.server.mismatch(), QString());
        QCOMPARE(rig.probe.of(u"add"_s), QStringList { u"1"_s });
        QCOMPARE(rig.probe.blocks.constFirst(),
                 QByteArray("+OK 500 octets\r\nFrom: Ann <ann@example.org>\r\nSubject: hi\r\n\r\nbody line\r\n"
                            "..stuffed\r\n.\r\n"));
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Completed });
        QCOMPARE(rig.probe.last(u"status"_s), u" 1 New Message(s),  1 Total."_s);
    }

    void refusedMessageIsSkipped()
    {
        Rig rig;
        QVERIFY(rig.run(uR"(S: +OK 3 900
C: TOP 1 300
S: +OK
S: Subject: one
S:
S: .
C: TOP 2 300
R: -
D: 30
R: ERR no such message\r\n
C: TOP 3 300
S: +OK
S: Subject: three
S:
S: .
C: quit
)"_s));
        QCOMPARE(rig.server.mismatch(), QString());
        QCOMPARE(rig.probe.retrievalEvents(),
                 (QStringList { u"started:3"_s, u"add:1"_s, u"add:3"_s, u"finished"_s }));
        QCOMPARE(rig.probe.blocks.at(1), QByteArray("+OK\r\nSubject: three\r\n\r\n.\r\n"));
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Completed });
    }

    void emptyBody()
    {
        Rig rig;
        QVERIFY(rig.run(uR"(S: +OK 1 20
C: TOP 1 300
R: +OK\r\nSubject: x\r\n\r\n.\r\n
C: quit
)"_s));
        QCOMPARE(rig.probe.blocks, QList<QByteArray> { "+OK\r\nSubject: x\r\n\r\n.\r\n" });
    }

    void dropMidReplyKeepsEarlierRowsAndIsNoSuccess()
    {
        Rig rig;
        QVERIFY(rig.run(uR"(S: +OK 2 900
C: TOP 1 300
R: +OK\r\nSubject: one\r\n\r\n.\r\n
C: TOP 2 300
R: +OK\r\nSubject: tw
X
)"_s));
        QCOMPARE(rig.probe.of(u"add"_s), QStringList { u"1"_s });
        QCOMPARE(rig.probe.retrievalEvents().constLast(), u"interrupted"_s);
        QCOMPARE(rig.probe.last(u"status"_s), MailCheck::notCompletedText());
        QVERIFY(!rig.probe.events.contains(u"account"_s));
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Failed });
        QCOMPARE(rig.check.CheckState(), u"disconnect"_s);
        QCOMPARE(rig.socket.State(), qint16(SocketControl::sckClosed));
    }

    void cancelWhileWaitingForAReply()
    {
        Rig rig;
        rig.server.addScript(login + uR"(S: +OK 1 900
C: TOP 1 300
R: +OK\r\nSubject: part
H
)"_s);
        QVERIFY(rig.server.listen());
        rig.check.StartCheck();
        QTRY_VERIFY(rig.check.ReplyBuffer().startsWith("+OK"));
        rig.check.cancelClicked();
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Cancelled });
        QVERIFY(rig.probe.of(u"add"_s).isEmpty());
        QCOMPARE(rig.probe.retrievalEvents().constLast(), u"interrupted"_s);
        QCOMPARE(rig.probe.last(u"status"_s), MailCheck::notCompletedText());
        QTRY_VERIFY(rig.server.receivedLines(0).contains("quit"));
    }

    void loggedSessionReplaysAsAScript()
    {
        QTemporaryDir dir;
        const QString logPath = dir.filePath(u"session.log"_s);
        {
            Rig rig;
            const auto log = SessionLog::open(logPath);
            QVERIFY(log);
            rig.check.setSessionLog(log.get());
            QVERIFY(rig.run(uR"(S: +OK 1 200
C: TOP 1 300
R: +OK\r\nSubject: logged\r\n\r\nbody\r\n.\r\n
C: quit
)"_s));
            QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Completed });
        }
        QFile file(logPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray logged = file.readAll();
        QVERIFY(logged.contains("C: pass ******\n"));
        QVERIFY(!logged.contains("pw"));
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        // The log is a script: a second check against it runs the same dialogue.
        Rig replay;
        QVERIFY(replay.server.addScriptFile(logPath));
        QVERIFY(replay.server.listen());
        replay.check.StartCheck();
        QTRY_COMPARE(replay.probe.outcomes, QList { MailCheck::Outcome::Completed });
        QCOMPARE(replay.server.mismatch(), QString());
        QCOMPARE(replay.probe.blocks, QList<QByteArray> { "+OK\r\nSubject: logged\r\n\r\nbody\r\n.\r\n" });
    }

    void oversizeReplyEndsTheCheck()
    {
        Rig rig;
        rig.check.setMaxReplySize(64 * 1024);
        QByteArray flood = "R: +OK\\r\\n";
        QString script = u"S: +OK 1 900\nC: TOP 1 300\nR: +OK\\r\\n\n"_s;
        for (int i = 0; i < 100; ++i)
            script += u"R: "_s + QString(1000, u'y') + u"\\r\\n\n"_s;
        script += u"H\n"_s;
        QVERIFY(rig.run(script));
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Failed });
        QVERIFY(rig.probe.of(u"add"_s).isEmpty());
        QCOMPARE(rig.probe.last(u"status"_s), MailCheck::notCompletedText());
        QCOMPARE(rig.socket.State(), qint16(SocketControl::sckClosed));
    }
};

QTEST_GUILESS_MAIN(TestRetrieval)
#include "tst_retrieval.moc"
