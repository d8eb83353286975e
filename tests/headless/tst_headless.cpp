// The headless check over a real loopback connection to a scripted server, and what it prints.
#include "check/SessionLog.h"
#include "fixtures/ScriptedServer.h"
#include "headers/HeaderList.h"
#include "headless/HeadlessOutput.h"
#include "headless/HeadlessRun.h"
#include "platform/TcpSocketControl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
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

// After the count: a server that knows none of CAPA, UIDL and LIST.
const QString noExtensions = uR"(C: CAPA
S: -ERR
C: UIDL
S: -ERR
C: LIST
S: -ERR
)"_s;

} // namespace

class TestHeadless : public QObject {
    Q_OBJECT

    struct Rig {
        ScriptedServer server;
        TcpSocketControl socket;
        HeaderList rows;

        HeadlessResult run(const QString &script, const QByteArray &password = "pw", int timeoutSeconds = 20,
            SessionLog *log = nullptr)
        {
            server.addScript(script);
            if (!server.listen())
                return {};
            const MailCheck::Account account { u"127.0.0.1:"_s + QString::number(server.port()), u"bob"_s,
                password };
            return HeadlessRun::run(socket, account, rows, timeoutSeconds, log);
        }
    };

private slots:
    void completedCheckPrintsStatusAndRows()
    {
        Rig rig;
        const HeadlessResult result = rig.run(login + u"S: +OK 2 900\n"_s + noExtensions + uR"(C: TOP 1 300
R: +OK\r\nFrom: Ann <ann@example.org>\r\nSubject: Tab\there\r\nDate: Mon, 1 Jan 2026\r\n\r\n.\r\n
C: TOP 2 300
R: +OK\r\nSubject: no sender\r\n\r\n.\r\n
C: quit
)"_s);
        QCOMPARE(rig.server.mismatch(), QString());
        QVERIFY(result.completed());
        QCOMPARE(result.total, 2);
        QCOMPARE(result.fresh, 2); // a run of its own remembers nothing: all present are new
        QCOMPARE(HeadlessOutput::errorLines(result), QByteArray());
        QCOMPARE(HeadlessOutput::text(result, rig.rows),
            QByteArray(" 2 New Message(s),  2 Total.\n"
                       "1\tAnn <ann@example.org>\tTab here\tMon, 1 Jan 2026\n"
                       "2\tNot Available\tno sender\t\n"));

        const QJsonObject json = QJsonDocument::fromJson(HeadlessOutput::json(result, rig.rows)).object();
        QCOMPARE(json.value(u"status"_s).toString(), u" 2 New Message(s),  2 Total."_s);
        QCOMPARE(json.value(u"new"_s).toInt(), 2);
        QCOMPARE(json.value(u"total"_s).toInt(), 2);
        const QJsonArray messages = json.value(u"messages"_s).toArray();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).toObject().value(u"subject"_s).toString(), u"Tab\there"_s);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("errors");
        QTest::newRow("wrong password") << uR"(S: +OK ready
C: USER bob
S: +OK
C: pass ******
S: -ERR [AUTH] Authentication failed.
C: quit
)"_s << QByteArray("Bad Password for bob\n-ERR [AUTH] Authentication failed.\n");
        QTest::newRow("server goes away in the middle of the list")
            << login + u"S: +OK 1 900\n"_s + noExtensions + uR"(C: TOP 1 300
R: +OK\r\nSubject: cut
X
)"_s << QByteArray("Check Not Completed\n");
    }
    void failures()
    {
        QFETCH(QString, script);
        QFETCH(QByteArray, errors);
        Rig rig;
        const HeadlessResult result = rig.run(script);
        QCOMPARE(result.outcome, MailCheck::Outcome::Failed);
        QCOMPARE(HeadlessOutput::errorLines(result), errors);
    }

    void givesUpWhenTheTimeRunsOut()
    {
        Rig rig;
        const HeadlessResult result = rig.run(uR"(H
)"_s,
            "pw", 1);
        QVERIFY(!result.outcome);
        QCOMPARE(HeadlessOutput::errorLines(result), QByteArray("The check did not end within 1 seconds.\n"));
        QCOMPARE(rig.socket.State(), qint16(SocketControl::sckClosed));
    }

    void sessionIsLogged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"session.log"_s);
        const auto log = SessionLog::open(path);
        QVERIFY(log);
        Rig rig;
        QVERIFY(rig.run(login + uR"(S: +OK 0 0
C: quit
)"_s,
                       "pw", 20, log.get())
                    .completed());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray logged = file.readAll();
        QVERIFY(logged.contains("C: USER bob\n"));
        QVERIFY(logged.contains("C: pass ******\n"));
        QVERIFY(logged.contains("C: quit\n"));
    }
};

QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
