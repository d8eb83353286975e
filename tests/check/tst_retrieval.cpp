// Header retrieval over a real loopback connection to a scripted server: replies in pieces,
// refusals, byte-stuffed lines, drops and oversize replies, pipelining and the reuse of blocks.
#include "check/CheckProbe.h"
#include "check/MailCheck.h"
#include "check/SessionLog.h"
#include "fixtures/DialogueScripts.h"
#include "fixtures/ScriptedServer.h"
#include "platform/TcpSocketControl.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using DialogueScripts::login;
using DialogueScripts::noExtensions;

} // namespace

class TestRetrieval : public QObject {
    Q_OBJECT

    struct Rig {
        // Members are built in declaration order, and that order matters: check takes socket,
        // probe takes check, and the account callback reads server.
        ScriptedServer server;
        TcpSocketControl socket;
        // The lambda builds the address from server.port() each time it runs, so it gives the port
        // bound by listen() rather than the zero seen before listening.
        MailCheck check { socket, [this] {
                             return MailCheck::Account { u"127.0.0.1:"_s + QString::number(server.port()), u"bob"_s,
                                                         "pw" };
                         } };
        CheckProbe probe { check };

        // One check against the script (after the login); a second call is a second check.
        bool run(const QString &script)
        {
            // login is put first, so every script begins after the login exchange; each call adds
            // one script for the next connection.
            server.addScript(login + script);
            // The server listens only once; a second run reuses the same port with the newly added
            // script.
            if (server.port() == 0 && !server.listen())
                return false;
            // Counting outcomes before the start makes a second run wait for its own outcome, not
            // the first one.
            const qsizetype before = probe.outcomes.size();
            check.StartCheck();
            // Returns false if no outcome arrives within 10 seconds, which each caller's QVERIFY
            // turns into a failure.
            return QTest::qWaitFor([&] { return probe.outcomes.size() > before; }, 10000);
        }
        QStringList rowsOf(int checkNumber) const
        {
            // "add:n" entries of the given check (counted from 0), in order.
            QStringList rows;
            // Starts at -1 so the first "started:" entry makes it 0, numbering the checks from 0.
            int seen = -1;
            for (const QString &e : probe.events) {
                if (e.startsWith(u"started:"_s))
                    ++seen;
                else if (seen == checkNumber && e.startsWith(u"add:"_s))
                    rows.append(e.mid(4));
            }
            return rows;
        }
    };

private slots:
    void replyInPiecesIsHandedOverOnceWhole()
    {
        Rig rig;
        // The header block comes in three raw pieces, cut mid-word, with a stuffed ".." line in
        // the body.
        QVERIFY(rig.run(u"S: +OK 1 500\n"_s + noExtensions + uR"(C: TOP 1 300
R: +OK 500 octets\r\nFrom: Ann <ann@example.org>\r\nSub
D: 30
R: ject: hi\r\n\r\nbody line\r\n..stuffed\r\n
D: 30
R: .\r\n
C: quit
)"_s));
        // An empty mismatch means the client sent exactly the lines the script expects, here TOP 1
        // 300 and quit.
        QCOMPARE(rig.server.mismatch(), QString());
        QCOMPARE(rig.probe.of(u"add"_s), QStringList { u"1"_s });
        // The block is handed over once and byte for byte as sent, status line, stuffed
        // "..stuffed" line and terminator included.
        QCOMPARE(rig.probe.blocks.constFirst(),
                 QByteArray("+OK 500 octets\r\nFrom: Ann <ann@example.org>\r\nSubject: hi\r\n\r\nbody line\r\n"
                            "..stuffed\r\n.\r\n"));
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Completed });
        // The status text keeps its leading space and the double space before the total.
        QCOMPARE(rig.probe.last(u"status"_s), u" 1 New Message(s),  1 Total."_s);
    }

    void refusedMessageIsSkipped()
    {
        Rig rig;
        // The refusal for message 2 is itself split after "-", so the check must wait for its line
        // end before the script's TOP 3 applies.
        QVERIFY(rig.run(u"S: +OK 3 900\n"_s + noExtensions + uR"(C: TOP 1 300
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
        // The refused message gives no row; started reports the mailbox count of 3 while only rows
        // 1 and 3 are added.
        QCOMPARE(rig.probe.retrievalEvents(),
                 (QStringList { u"started:3"_s, u"add:1"_s, u"add:3"_s, u"finished"_s }));
        // blocks holds one entry per added row, so index 1 is message 3.
        QCOMPARE(rig.probe.blocks.at(1), QByteArray("+OK\r\nSubject: three\r\n\r\n.\r\n"));
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Completed });
    }

    void emptyBody()
    {
        Rig rig;
        // A reply with headers, the blank line and the terminator but no body lines is still one
        // complete block.
        QVERIFY(rig.run(u"S: +OK 1 20\n"_s + noExtensions + uR"(C: TOP 1 300
R: +OK\r\nSubject: x\r\n\r\n.\r\n
C: quit
)"_s));
        QCOMPARE(rig.probe.blocks, QList<QByteArray> { "+OK\r\nSubject: x\r\n\r\n.\r\n" });
    }

    void dropMidReplyKeepsEarlierRowsAndIsNoSuccess()
    {
        Rig rig;
        // X ends the connection in the middle of the second reply.
        QVERIFY(rig.run(u"S: +OK 2 900\n"_s + noExtensions + uR"(C: TOP 1 300
R: +OK\r\nSubject: one\r\n\r\n.\r\n
C: TOP 2 300
R: +OK\r\nSubject: tw
X
)"_s));
        // Row 1, added before the drop, stays; the partial row 2 is never added.
        QCOMPARE(rig.probe.of(u"add"_s), QStringList { u"1"_s });
        QCOMPARE(rig.probe.retrievalEvents().constLast(), u"interrupted"_s);
        QCOMPARE(rig.probe.last(u"status"_s), MailCheck::notCompletedText());
        // No "account" event is recorded for a check that did not finish.
        QVERIFY(!rig.probe.events.contains(u"account"_s));
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Failed });
        // After the failure the check is in its "disconnect" state and the socket is closed.
        QCOMPARE(rig.check.CheckState(), u"disconnect"_s);
        QCOMPARE(rig.socket.State(), qint16(SocketControl::sckClosed));
    }

    void cancelWhileWaitingForAReply()
    {
        Rig rig;
        // H leaves the reply unfinished on an open connection, so the check is still waiting when
        // cancelled.
        rig.server.addScript(login + u"S: +OK 1 900\n"_s + noExtensions + uR"(C: TOP 1 300
R: +OK\r\nSubject: part
H
)"_s);
        QVERIFY(rig.server.listen());
        rig.check.StartCheck();
        // Waiting for the script to finish makes sure the partial reply was sent before the
        // cancel.
        QTRY_VERIFY(rig.server.finished());
        rig.check.cancelClicked();
        // A cancel has its own outcome, not Failed, and the half-received row is not added.
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Cancelled });
        QVERIFY(rig.probe.of(u"add"_s).isEmpty());
        QCOMPARE(rig.probe.retrievalEvents().constLast(), u"interrupted"_s);
        QCOMPARE(rig.probe.last(u"status"_s), MailCheck::notCompletedText());
        // Even after a cancel the client sends quit on the first connection, and it arrives
        // shortly after.
        QTRY_VERIFY(rig.server.receivedLines(0).contains("quit"));
    }

    void loggedSessionReplaysAsAScript()
    {
        // The rig lives in an inner block, so the check ends and the log is released before the
        // file is read back.
        QTemporaryDir dir;
        const QString logPath = dir.filePath(u"session.log"_s);
        {
            Rig rig;
            const auto log = SessionLog::open(logPath);
            QVERIFY(log);
            rig.check.setSessionLog(log.get());
            QVERIFY(rig.run(u"S: +OK 1 200\n"_s + noExtensions + uR"(C: TOP 1 300
R: +OK\r\nSubject: logged\r\n\r\nbody\r\n.\r\n
C: quit
)"_s));
            QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Completed });
        }
        QFile file(logPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray logged = file.readAll();
        // The password line is logged with its value masked, and the password appears nowhere in
        // the file.
        QVERIFY(logged.contains("C: pass ******\n"));
        QVERIFY(!logged.contains("pw"));
        // Neither group nor others may read the log.
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        // The log is a script: a second check against it runs the same dialogue.
        Rig replay;
        // The log is loaded as a script into a fresh server; no mismatch and the same block show
        // that the log keeps the dialogue exact.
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
        MailCheck::Limits limits;
        // A reply bound of 64 KiB against 100 lines of 1000 bytes plus CRLF, 100200 bytes in all,
        // so the bound is crossed before any terminator.
        limits.replies.reply = 64 * 1024;
        rig.check.setLimits(limits);
        QString script = u"S: +OK 1 900\n"_s + noExtensions + u"C: TOP 1 300\nR: +OK\\r\\n\n"_s;
        for (int i = 0; i < 100; ++i)
            script += u"R: "_s + QString(1000, u'y') + u"\\r\\n\n"_s;
        // H keeps the connection open, so the failure comes from the bound and not from a close.
        script += u"H\n"_s;
        QVERIFY(rig.run(script));
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Failed });
        QVERIFY(rig.probe.of(u"add"_s).isEmpty());
        QCOMPARE(rig.probe.last(u"status"_s), MailCheck::notCompletedText());
        // After giving up on the reply the check closes the socket itself.
        QCOMPARE(rig.socket.State(), qint16(SocketControl::sckClosed));
    }

    void pipelinedRepliesInAnyPieces()
    {
        // CAPA offers PIPELINING, so the script expects all four TOP commands before any reply;
        // UIDL is refused but LIST gives sizes.
        Rig rig;
        // Every command goes out at once; the replies come cut anywhere, one refused in the middle.
        QVERIFY(rig.run(uR"(S: +OK 4 900
C: CAPA
S: +OK
S: TOP
S: PIPELINING
S: .
C: UIDL
S: -ERR
C: LIST
S: +OK
S: 1 100
S: 2 200
S: 3 300
S: 4 400
S: .
C: TOP 1 300
C: TOP 2 300
C: TOP 3 300
C: TOP 4 300
R: +OK\r\nSubject: one\r\n\r\n.\r\n+OK\r\nSubj
D: 20
R: ect: two\r\n\r\n.\r\n-ER
D: 20
R: R no such message\r\n+OK\r\nSubject: four\r\n\r\n.
D: 20
R: \r\n
C: quit
)"_s));
        QCOMPARE(rig.server.mismatch(), QString());
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Completed });
        // The refused message 3 leaves no row, and replies cut across message boundaries are still
        // split at the right terminators.
        QCOMPARE(rig.probe.retrievalEvents(),
                 (QStringList { u"started:4"_s, u"add:1"_s, u"add:2"_s, u"add:4"_s, u"finished"_s }));
        QCOMPARE(rig.probe.blocks, (QList<QByteArray> { "+OK\r\nSubject: one\r\n\r\n.\r\n",
                                                        "+OK\r\nSubject: two\r\n\r\n.\r\n",
                                                        "+OK\r\nSubject: four\r\n\r\n.\r\n" }));
        // sizes come from the LIST reply, one per added row, so the 300 of the refused message is
        // absent.
        QCOMPARE(rig.probe.sizes, (QList<qint64> { 100, 200, 400 }));
    }

    void withoutPipeliningOneTopAtATime()
    {
        Rig rig;
        // Without PIPELINING in CAPA, the script expects each TOP only after the reply to the one
        // before it.
        QVERIFY(rig.run(uR"(S: +OK 2 900
C: CAPA
S: +OK
S: TOP
S: UIDL
S: .
C: UIDL
S: -ERR
C: LIST
S: -ERR
C: TOP 1 300
N
S: +OK
S: .
C: TOP 2 300
N
S: +OK
S: .
C: quit
)"_s));
        QCOMPARE(rig.server.mismatch(), QString());
        QCOMPARE(rig.probe.of(u"add"_s), (QStringList { u"1"_s, u"2"_s }));
        // LIST was refused, so each row's size is -1.
        QCOMPARE(rig.probe.sizes, (QList<qint64> { -1, -1 }));
    }

    void dropWithCommandsOutstanding()
    {
        Rig rig;
        // PIPELINING is offered, so three TOPs are in flight when the connection drops inside the
        // second reply.
        QVERIFY(rig.run(uR"(S: +OK 3 900
C: CAPA
S: +OK
S: PIPELINING
S: .
C: UIDL
S: -ERR
C: LIST
S: -ERR
C: TOP 1 300
C: TOP 2 300
C: TOP 3 300
R: +OK\r\nSubject: one\r\n\r\n.\r\n+OK\r\nSubject: t
X
)"_s));
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Failed });
        // Only the row completed before the drop is added, then the retrieval reports interrupted.
        QCOMPARE(rig.probe.retrievalEvents(), (QStringList { u"started:3"_s, u"add:1"_s, u"interrupted"_s }));
        QCOMPARE(rig.probe.last(u"status"_s), MailCheck::notCompletedText());
    }

    void secondCheckFetchesOnlyWhatIsNew()
    {
        Rig rig;
        // The first check learns the ids a, b and c from UIDL and fetches all three.
        QVERIFY(rig.run(uR"(S: +OK 3 900
C: CAPA
S: +OK
S: PIPELINING
S: UIDL
S: .
C: UIDL
S: +OK
S: 1 id-a
S: 2 id-b
S: 3 id-c
S: .
C: LIST
S: -ERR
C: TOP 1 300
C: TOP 2 300
C: TOP 3 300
R: +OK\r\nSubject: a\r\n\r\n.\r\n+OK\r\nSubject: b\r\n\r\n.\r\n+OK\r\nSubject: c\r\n\r\n.\r\n
C: quit
)"_s));
        QCOMPARE(rig.probe.last(u"counted"_s), u"3/3"_s); // the first check of a run: the count rule

        // b was deleted elsewhere, d and e arrived: only they are fetched, and both count as new
        // although the count went from 3 to 4.
        QVERIFY(rig.run(uR"(S: +OK 4 900
C: CAPA
S: +OK
S: PIPELINING
S: UIDL
S: .
C: UIDL
S: +OK
S: 1 id-a
S: 2 id-c
S: 3 id-d
S: 4 id-e
S: .
C: LIST
S: -ERR
C: TOP 3 300
C: TOP 4 300
R: +OK\r\nSubject: d\r\n\r\n.\r\n+OK\r\nSubject: e\r\n\r\n.\r\n
C: quit
)"_s));
        // The script holds only TOP 3 and TOP 4, so an empty mismatch proves a and c were not
        // fetched again.
        QCOMPARE(rig.server.mismatch(), QString());
        // 4/2: a mailbox of 4 with 2 new, since d and e are ids not seen before, while the count
        // rose by only 1.
        QCOMPARE(rig.probe.last(u"counted"_s), u"4/2"_s);
        // The second check's rows are numbered 1 to 4 as in the new listing, with a and c taken
        // from the first check under their new numbers.
        QCOMPARE(rig.rowsOf(1), (QStringList { u"1"_s, u"2"_s, u"3"_s, u"4"_s }));
        // The rows are those a full fetch gives: b's row is gone, c moved up to 2.
        QCOMPARE(rig.probe.blocks.mid(3), (QList<QByteArray> { "+OK\r\nSubject: a\r\n\r\n.\r\n",
                                                               "+OK\r\nSubject: c\r\n\r\n.\r\n",
                                                               "+OK\r\nSubject: d\r\n\r\n.\r\n",
                                                               "+OK\r\nSubject: e\r\n\r\n.\r\n" }));
    }

    void utf8IsAskedForWhenOffered()
    {
        Rig rig;
        // CAPA offers UTF8, so the script expects the UTF8 command before UIDL; leaving it out or
        // sending it elsewhere would show as a mismatch.
        QVERIFY(rig.run(uR"(S: +OK 1 90
C: CAPA
S: +OK
S: UTF8
S: .
C: UTF8
S: +OK UTF8 enabled
C: UIDL
S: -ERR
C: LIST
S: -ERR
C: TOP 1 300
R: +OK\r\nSubject: caf\xc3\xa9\r\n\r\n.\r\n
C: quit
)"_s));
        QCOMPARE(rig.server.mismatch(), QString());
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Completed });
    }

    void closeRightAfterTheLastReplyStillCompletes_data()
    {
        // A one-message dialogue ending at the last TOP reply, with no quit expected by the
        // script.
        const QString lastTop = u"S: +OK 1 90\n"_s + noExtensions + uR"(C: TOP 1 300
R: +OK\r\nSubject: x\r\n\r\n.\r\n
)"_s;
        QTest::addColumn<QString>("script");
        // The row names tie X to a close and Z to a reset; "+OK 0 0" is an empty mailbox, so
        // nothing is fetched.
        QTest::newRow("empty mailbox, then closed") << u"S: +OK 0 0\nX\n"_s;
        QTest::newRow("empty mailbox, then reset") << u"S: +OK 0 0\nZ\n"_s;
        QTest::newRow("last TOP reply, then closed") << lastTop + u"X\n"_s;
        QTest::newRow("last TOP reply, then reset") << lastTop + u"Z\n"_s;
    }
    void closeRightAfterTheLastReplyStillCompletes()
    {
        QFETCH(QString, script);
        // The same outcome however the close and the last reply fall together.
        for (int attempt = 0; attempt < 5; ++attempt) {
            Rig rig;
            QVERIFY(rig.run(script));
            QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Completed });
            // A completed check reports the totals line, not the not-completed text.
            QVERIFY(rig.probe.last(u"status"_s).endsWith(u"Total."_s));
        }
    }

    void boundsOnWhatIsKept()
    {
        // One huge reply keeps only its first part, marked cut; past the bound on everything
        // kept the retrieval stops with the rows so far.
        Rig rig;
        MailCheck::Limits limits;
        limits.replies.kept = 4096;
        // 2 * (4096 + 256) + 100 = 8804 bytes: room for two blocks kept at 4096 each, but not a
        // third (3 * 4096 = 12288).
        limits.headerBytes = 2 * (4096 + 256) + 100;
        rig.check.setLimits(limits);
        QString script = u"S: +OK 4 900\n"_s + noExtensions;
        for (int n = 1; n <= 3; ++n) {
            // Each reply has 20 lines of 998 bytes plus CRLF, far more than the 4096 kept, so
            // every block is cut.
            script += u"C: TOP %1 300\nR: +OK\\r\\nSubject: big\\r\\n\\r\\n\n"_s.arg(n);
            for (int i = 0; i < 20; ++i)
                script += u"R: "_s + QString(998, u'z') + u"\\r\\n\n"_s;
            script += u"R: .\\r\\n\n"_s;
        }
        // Four messages are announced but only three TOPs scripted; the bound must stop the
        // retrieval before a fourth, and quit is expected.
        script += u"C: quit\nX\n"_s;
        QVERIFY(rig.run(script));
        QCOMPARE(rig.probe.of(u"add"_s), (QStringList { u"1"_s, u"2"_s }));
        // The first block holds exactly the kept 4096 bytes, and both added rows are marked cut.
        QCOMPARE(rig.probe.blocks.at(0).size(), 4096);
        QCOMPARE(rig.probe.cuts, (QList<bool> { true, true }));
        // Stopping at the bound counts as Failed and interrupted, while the rows so far stay.
        QCOMPARE(rig.probe.outcomes, QList { MailCheck::Outcome::Failed });
        QCOMPARE(rig.probe.retrievalEvents().constLast(), u"interrupted"_s);
    }
};

QTEST_GUILESS_MAIN(TestRetrieval)
#include "tst_retrieval.moc"
