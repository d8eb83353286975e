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
#include <QTcpServer>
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
        const HeadlessResult result = rig.run(login + uR"(S: +OK 2 900
C: TOP 1 300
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
        QVERIFY(!json.contains(u"error"_s));
    }

    // Header bytes 0x80..0x9F are C1 controls once read as Latin-1 (CSI, OSC, ST, NEL on a terminal):
    // every output shows U+FFFD in their place.
    void c1ControlsNeverReachTheOutput()
    {
        Rig rig;
        const HeadlessResult result = rig.run(login + uR"(S: +OK 1 900
C: TOP 1 300
R: +OK\r\nFrom: A\x9b6nB\r\nSubject: \x9d0;title\x9c\x07x\r\nDate: 1\x85Jan\x80\r\n\r\n.\r\n
C: quit
)"_s);
        QVERIFY(result.completed());
        const QString r(QChar::ReplacementCharacter);
        QCOMPARE(HeadlessOutput::text(result, rig.rows),
            (u" 1 New Message(s),  1 Total.\n1\tA"_s + r + u"6nB\t"_s + r + u"0;title"_s + r + u" x\t1"_s + r
                + u"Jan"_s + r + u"\n"_s)
                .toUtf8());
        const QByteArray json = HeadlessOutput::json(result, rig.rows);
        const QJsonObject message
            = QJsonDocument::fromJson(json).object().value(u"messages"_s).toArray().at(0).toObject();
        QCOMPARE(message.value(u"from"_s).toString(), u"A"_s + r + u"6nB"_s);
        QCOMPARE(message.value(u"subject"_s).toString(), r + u"0;title"_s + r + u"\u0007x"_s);
        QCOMPARE(message.value(u"date"_s).toString(), u"1"_s + r + u"Jan"_s + r);
        QVERIFY(!json.contains("\xc2\x80") && !json.contains("\xc2\x85") && !json.contains("\xc2\x9b"));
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
        QTest::newRow("server reply with C1 controls") << uR"(S: +OK ready
C: USER bob
S: +OK
C: pass ******
R: -ERR \x9b2J\x9d0;x\x9c\r\n
C: quit
)"_s << QByteArray("Bad Password for bob\n-ERR \xef\xbf\xbd" "2J\xef\xbf\xbd" "0;x\xef\xbf\xbd\n");
        QTest::newRow("server goes away in the middle of the list") << login + uR"(S: +OK 1 900
C: TOP 1 300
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

    // A check that did not complete says why in the JSON output, with the socket error's number
    // where the connection failed.
    void jsonNamesTheError_data()
    {
        QTest::addColumn<QString>("script"); // empty: nothing listens on the port
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("socketError");
        QTest::newRow("refused password") << uR"(S: +OK ready
C: USER bob
S: +OK
C: pass ******
S: -ERR [AUTH] Authentication failed.
C: quit
)"_s << u"Bad Password for bob"_s << 0;
        QTest::newRow("connection refused") << QString() << u"Connection is forcefully rejected"_s << 10061;
        QTest::newRow("server goes away in the middle of the list") << login + uR"(S: +OK 1 900
C: TOP 1 300
R: +OK\r\nSubject: cut
X
)"_s << u"Check Not Completed"_s << 0;
    }
    void jsonNamesTheError()
    {
        QFETCH(QString, script);
        QFETCH(QString, text);
        QFETCH(int, socketError);
        Rig rig;
        HeadlessResult result;
        if (script.isEmpty()) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const quint16 port = closed.serverPort();
            closed.close();
            result = HeadlessRun::run(
                rig.socket, { u"127.0.0.1:"_s + QString::number(port), u"bob"_s, "pw" }, rig.rows, 20);
        } else {
            result = rig.run(script);
        }
        QCOMPARE(result.outcome, MailCheck::Outcome::Failed);
        const QJsonObject json = QJsonDocument::fromJson(HeadlessOutput::json(result, rig.rows)).object();
        const QJsonObject error = json.value(u"error"_s).toObject();
        QCOMPARE(error.value(u"text"_s).toString(), text);
        QCOMPARE(error.contains(u"socketError"_s), socketError != 0);
        QCOMPARE(error.value(u"socketError"_s).toInt(), socketError);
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
