// The headless check over a real loopback connection to a scripted server, and what it prints.
#include "check/SessionLog.h"
#include "fixtures/DialogueScripts.h"
#include "fixtures/ScriptedServer.h"
#include "headers/HeaderList.h"
#include "headless/HeadlessCheck.h"
#include "headless/HeadlessOutput.h"
#include "headless/HeadlessRun.h"
#include "platform/TcpSocketControl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using DialogueScripts::login;
using DialogueScripts::noExtensions;

// The server script for CommandRig: it accepts user bob with any password and reports an empty
// mailbox, so only which password was sent and whether the client connected at all set the
// outcome.
const QString acceptAnyPassword = uR"(S: +OK ready
C: USER bob
S: +OK
C: pass ******
S: +OK
C: stat 
S: +OK 0 0
C: quit
)"_s;

// Standard error of a run, as the user would read it.
struct Captured {
    // A temporary file that stands in for standard output or standard error during a run, closed
    // when the rig is destroyed.
    std::FILE *file = std::tmpfile();
    ~Captured() { std::fclose(file); }
    QByteArray text() const
    {
        // Flushing and rewinding let text() read everything written so far, and it can be called
        // again later.
        std::fflush(file);
        std::rewind(file);
        QByteArray out;
        char buffer[4096];
        // The file is read in 4096-byte pieces until fread returns 0.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            out.append(buffer, qsizetype(n));
        return out;
    }
};

// The headless check as the command line runs it, against the scripted server, with a stored
// current account on another server and a history; "HERE" in an option is the server's address.
struct CommandRig {
    ScriptedServer server;
    TcpSocketControl socket;
    QTemporaryDir dir;
    Captured out;
    Captured err;

    // This returns -1 when the server cannot listen, a value the tests never expect, so a failed
    // setup shows as a mismatch instead of passing.
    int run(HeadlessCheck::Options options)
    {
        server.addScript(acceptAnyPassword);
        if (!server.listen())
            return -1;
        const QString here = u"127.0.0.1:"_s + QString::number(server.port());
        if (options.server)
            options.server->replace(u"HERE"_s, here);
        // The stored current account is alice on another server. Only the history holds bob at
        // this server, with bob-pw, so the password rules decide which password reaches the
        // scripted server.
        const auto stored = [here] {
            HeadlessCheck::StoredAccounts accounts;
            accounts.current = { u"pop.stored.example"_s, u"alice"_s, "alice-pw"_ba };
            accounts.history = { { u"pop.stored.example"_s, u"alice"_s, "alice-pw"_ba },
                { here, u"bob"_s, "bob-pw"_ba } };
            return accounts;
        };
        options.timeoutSeconds = 20;
        return HeadlessCheck::run(options, stored, socket, nullptr, out.file, err.file);
    }
    // This returns the first line starting "pass " that connection 0 received, or an empty array
    // when nothing was sent.
    QByteArray passLine() const
    {
        for (const QByteArray &line : server.receivedLines(0))
            if (line.startsWith("pass "))
                return line;
        return {};
    }
};

} // namespace

class TestHeadless : public QObject {
    Q_OBJECT

    struct Rig {
        ScriptedServer server;
        TcpSocketControl socket;
        HeaderList rows;

        // A default result is returned if the server cannot listen. The account always points at
        // the loopback server as user bob.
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
        // The second message has no From or Date. It shows "Not Available" with an empty date
        // field, and the tab in the first subject becomes a space in the text output.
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
        // The status keeps its leading space and double space exactly as the text output prints
        // it.
        QCOMPARE(json.value(u"status"_s).toString(), u" 2 New Message(s),  2 Total."_s);
        QCOMPARE(json.value(u"new"_s).toInt(), 2);
        QCOMPARE(json.value(u"total"_s).toInt(), 2);
        const QJsonArray messages = json.value(u"messages"_s).toArray();
        QCOMPARE(messages.size(), 2);
        // The JSON keeps the tab that the text output turned into a space.
        QCOMPARE(messages.at(0).toObject().value(u"subject"_s).toString(), u"Tab\there"_s);
        QVERIFY(!json.contains(u"error"_s));
    }

    // Header bytes 0x80..0x9F are C1 controls once read as Latin-1 (CSI, OSC, ST, NEL on a terminal):
    // every output shows U+FFFD in their place.
    void c1ControlsNeverReachTheOutput()
    {
        Rig rig;
        // The header values carry C1 bytes 0x9b, 0x9d, 0x9c, 0x85 and 0x80, and a BEL (0x07) in
        // the subject.
        const HeadlessResult result = rig.run(login + u"S: +OK 1 900\n"_s + noExtensions + uR"(C: TOP 1 300
R: +OK\r\nFrom: A\x9b6nB\r\nSubject: \x9d0;title\x9c\x07x\r\nDate: 1\x85Jan\x80\r\n\r\n.\r\n
C: quit
)"_s);
        QVERIFY(result.completed());
        const QString r(QChar::ReplacementCharacter);
        // Each C1 byte becomes U+FFFD. The BEL becomes a space in the text output but stays as
        // U+0007 in the JSON.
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
        // These byte pairs are the UTF-8 forms of U+0080, U+0085 and U+009B, and none of them may
        // appear in the JSON.
        QVERIFY(!json.contains("\xc2\x80") && !json.contains("\xc2\x85") && !json.contains("\xc2\x9b"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("errors");
        // A refused password gives two lines: the program's own line, then the server's reply as
        // received.
        QTest::newRow("wrong password") << uR"(S: +OK ready
C: USER bob
S: +OK
C: pass ******
S: -ERR [AUTH] Authentication failed.
C: quit
)"_s << QByteArray("Bad Password for bob\n-ERR [AUTH] Authentication failed.\n");
        // The C1 bytes in the server's reply come out as EF BF BD, the UTF-8 form of U+FFFD.
        QTest::newRow("server reply with C1 controls") << uR"(S: +OK ready
C: USER bob
S: +OK
C: pass ******
R: -ERR \x9b2J\x9d0;x\x9c\r\n
C: quit
)"_s << QByteArray("Bad Password for bob\n-ERR \xef\xbf\xbd" "2J\xef\xbf\xbd" "0;x\xef\xbf\xbd\n");
        QTest::newRow("server goes away in the middle of the list")
            << login + u"S: +OK 1 900\n"_s + noExtensions + uR"(C: TOP 1 300
R: +OK\r\nSubject: cut
X
)"_s << QByteArray("Check Not Completed\n");
    }
    // Each case must fail and print exactly the expected lines on the error output.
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
    // Every character a header can carry comes back from the JSON as the list shows it, C1 controls
    // aside.
    void jsonCarriesEveryCharacter()
    {
        // The subject holds multibyte UTF-8, quotes, a backslash, a slash, every control character
        // from 1 to 31 except LF and CR, DEL, and the Latin-1 bytes E9 and 9B.
        QByteArray subject = "Subject: \xe2\x82\xac \xf0\x9f\x92\x8c \"q\" back\\slash /";
        for (char c = 1; c < 0x20; ++c)
            if (c != '\n' && c != '\r')
                subject += c;
        subject += "\x7f\xe9\x9b\r\n";
        HeaderList rows;
        // The From header contains escaped quotes inside a quoted name, and the Date header is
        // empty.
        rows.add(7, "From: \"A \\\"B\\\"\" <a@example.org>\r\n" + subject + "Date: \r\n\r\n");
        rows.add(8, "Subject: second\r\n\r\n");
        HeadlessResult result;
        result.outcome = MailCheck::Outcome::Completed;
        result.lastStatus = u" 2 New Message(s),  2 Total."_s;
        result.fresh = 2;
        result.total = 2;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(HeadlessOutput::json(result, rows), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray messages = document.object().value(u"messages"_s).toArray();
        QCOMPARE(messages.size(), 2);
        // The expected subject is taken from the row itself, as the list shows it, with only
        // U+0080 to U+009F replaced, whatever decoding the row applied.
        const HeaderList::Row row = rows.row(0);
        QString shown = row.subject;
        QVERIFY(shown.contains(QChar(0x01)) && shown.contains(QChar(0x1f)) && shown.contains(u"\\slash"_s)
            && shown.contains(u'"') && shown.contains(QChar(0x9b)));
        for (QChar &c : shown)
            if (c.unicode() >= 0x80 && c.unicode() <= 0x9f)
                c = QChar::ReplacementCharacter;
        const QJsonObject first = messages.at(0).toObject();
        QCOMPARE(first.value(u"subject"_s).toString(), shown);
        QCOMPARE(first.value(u"from"_s).toString(), row.from);
        QCOMPARE(first.value(u"date"_s).toString(), row.date);
        QCOMPARE(first.value(u"number"_s).toInt(), 7);
        QCOMPARE(messages.at(1).toObject().value(u"subject"_s).toString(), u"second"_s);
        QCOMPARE(document.object().value(u"status"_s).toString(), result.lastStatus);
    }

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
        // The expected socket error number is compared exactly as it stands.
        QTest::newRow("connection refused") << QString() << u"Connection is forcefully rejected"_s << 10061;
        QTest::newRow("server goes away in the middle of the list")
            << login + u"S: +OK 1 900\n"_s + noExtensions + uR"(C: TOP 1 300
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
        // Listening and then closing on loopback leaves a port that no one listens on, so the
        // connection is refused.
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
        // The socketError member must be present only in the case that expects a number; the other
        // cases must not have it.
        QCOMPARE(error.contains(u"socketError"_s), socketError != 0);
        QCOMPARE(error.value(u"socketError"_s).toInt(), socketError);
    }

    // A long list goes out in pieces of about PieceBytes as it is made, and the pieces together
    // are the very text one document would be: the same members in the same order.
    void longListIsWrittenInPieces_data()
    {
        QTest::addColumn<bool>("asJson");
        QTest::addColumn<bool>("completed");
        QTest::newRow("text of a completed check") << false << true;
        QTest::newRow("JSON of a completed check") << true << true;
        QTest::newRow("JSON of a check cut short keeps its rows and says why") << true << false;
    }
    void longListIsWrittenInPieces()
    {
        QFETCH(bool, asJson);
        QFETCH(bool, completed);
        HeaderList rows;
        // Three thousand rows give output well above PieceBytes, so there have to be several
        // pieces.
        const int count = 3000;
        for (int n = 1; n <= count; ++n)
            rows.add(n,
                u"+OK\r\nFrom: Sender %1 <s%1@example.org>\r\nSubject: \"Quoted\" \\ %1\r\nDate: Mon, 1 Jan 2026\r\n\r\n.\r\n"_s
                    .arg(n)
                    .toLatin1());
        HeadlessResult result;
        // The total is five above the number of rows, so the status line and the list do not share
        // a count.
        result.total = count + 5;
        result.fresh = count;
        if (completed) {
            result.outcome = MailCheck::Outcome::Completed;
            result.lastStatus = u" 3000 New Message(s),  3005 Total."_s;
        } else {
            result.outcome = MailCheck::Outcome::Failed;
            result.lastStatus = u"Check Not Completed"_s;
            // The failure's text must show up as error.text. A server error carries no socket
            // error number, so the expected error object holds only text.
            result.failure = CheckFailure(CheckFailure::Kind::ServerError, u"Too many headers"_s);
        }

        QList<QByteArray> pieces;
        const HeadlessOutput::Sink sink = [&pieces](const QByteArray &piece) { pieces.append(piece); };
        if (asJson)
            HeadlessOutput::json(result, rows, sink);
        else
            HeadlessOutput::text(result, rows, sink);
        // Each piece may exceed PieceBytes by less than 1024 bytes, which is about one row.
        QVERIFY(pieces.size() > 2);
        for (const QByteArray &piece : std::as_const(pieces))
            QVERIFY2(piece.size() < HeadlessOutput::PieceBytes + 1024, QByteArray::number(piece.size()));

        QByteArray expected;
        if (asJson) {
            QJsonArray messages;
            for (int i = 0; i < count; ++i) {
                const HeaderList::Row row = rows.row(i);
                messages.append(QJsonObject { { u"number"_s, row.number }, { u"from"_s, row.from },
                    { u"subject"_s, row.subject }, { u"date"_s, row.date } });
            }
            // QJsonObject keeps its keys sorted, so the streamed pieces must carry the members in
            // that sorted order, with "error" first when present.
            QJsonObject whole { { u"status"_s, result.lastStatus }, { u"new"_s, result.fresh },
                { u"total"_s, result.total }, { u"messages"_s, messages } };
            if (!completed)
                whole.insert(u"error"_s, QJsonObject { { u"text"_s, u"Too many headers"_s } });
            // The expected output is compact JSON followed by a single newline.
            expected = QJsonDocument(whole).toJson(QJsonDocument::Compact) + '\n';
        } else {
            expected = result.lastStatus.toUtf8() + '\n';
            for (int i = 0; i < count; ++i) {
                const HeaderList::Row row = rows.row(i);
                expected += (QString::number(row.number) + u'\t' + row.from + u'\t' + row.subject + u'\t'
                    + row.date + u'\n')
                                .toUtf8();
            }
        }
        QCOMPARE(pieces.join(), expected);
    }

    void givesUpWhenTheTimeRunsOut()
    {
        Rig rig;
        // The server script only holds the connection while the one-second limit runs out.
        const HeadlessResult result = rig.run(uR"(H
)"_s,
            "pw", 1);
        // The outcome tests false, the error names the limit in seconds, and the socket is closed
        // afterwards.
        QVERIFY(!result.outcome);
        QCOMPARE(HeadlessOutput::errorLines(result), QByteArray("The check did not end within 1 seconds.\n"));
        QCOMPARE(rig.socket.State(), qint16(SocketControl::sckClosed));
    }

    // The stored password goes only to its own account: with --server or --user, the history
    // entry of that server and user gives it, or a password file must.
    void passwordGoesOnlyToItsOwnAccount_data()
    {
        QTest::addColumn<QString>("server"); // empty: not given
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("passwordFile"); // its content; empty: not given
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("passLine"); // empty: no connection at all
        QTest::newRow("history entry of --server and --user")
            << u"HERE"_s << u"bob"_s << QByteArray() << 0 << "pass bob-pw"_ba;
        QTest::newRow("--server alone: the stored user has no entry there")
            << u"HERE"_s << QString() << QByteArray() << 2 << QByteArray();
        QTest::newRow("--user alone: no entry at the stored server")
            << QString() << u"bob"_s << QByteArray() << 2 << QByteArray();
        // Only the first line of the password file is sent, with its CR LF removed.
        QTest::newRow("password file") << u"HERE"_s << u"bob"_s << "file-pw\r\nsecond line\n"_ba << 0
                                       << "pass file-pw"_ba;
        // One mebibyte after a short first line is allowed, because only the first line is bound.
        QTest::newRow("long file, short first line")
            << u"HERE"_s << u"bob"_s << "pw\n"_ba + QByteArray(1 << 20, 'x') << 0 << "pass pw"_ba;
    }
    void passwordGoesOnlyToItsOwnAccount()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QByteArray, passwordFile);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, passLine);
        CommandRig rig;
        HeadlessCheck::Options options;
        if (!server.isEmpty())
            options.server = server;
        if (!user.isEmpty())
            options.user = user;
        if (!passwordFile.isEmpty()) {
            QFile file(rig.dir.filePath(u"password"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(passwordFile);
            options.passwordFile = file.fileName();
        }
        QCOMPARE(rig.run(options), exitCode);
        QCOMPARE(rig.passLine(), passLine);
        // With no password the client never connects, and the error output points to
        // --password-file.
        if (passLine.isEmpty()) {
            QCOMPARE(rig.server.connectionCount(), 0);
            QVERIFY2(rig.err.text().contains("--password-file"), rig.err.text().constData());
        }
    }

    // Only a regular file is read, and only up to a bound: nothing may hold the start.
    void passwordFileThatIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("endless device") << u"/dev/zero"_s << "must be a regular file"_ba;
        QTest::newRow("FIFO without a writer") << u"fifo"_s << "must be a regular file"_ba;
        QTest::newRow("folder") << u"folder"_s << "must be a regular file"_ba;
        QTest::newRow("first line beyond the bound") << u"long"_s << "longer than 65536 bytes"_ba;
        QTest::newRow("missing") << u"missing"_s << "Cannot read the password file"_ba;
    }
    void passwordFileThatIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, error);
        CommandRig rig;
        QString path = rig.dir.filePath(kind);
        // The FIFO is made with mode 0600 and no writer. Opening it for reading would block, so it
        // must be refused before it is read.
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"folder")
            QVERIFY(QDir(rig.dir.path()).mkdir(kind));
        else if (kind == u"long") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte over the bound and no newline, so the first line is too long.
            file.write(QByteArray(HeadlessCheck::MaxPasswordFileBytes + 1, 'x'));
        } else if (kind.startsWith(u'/'))
            path = kind;
        HeadlessCheck::Options options;
        options.server = u"HERE"_s;
        options.user = u"bob"_s;
        options.passwordFile = path;
        QCOMPARE(rig.run(options), int(HeadlessCheck::UsageError));
        QVERIFY2(rig.err.text().contains(error), rig.err.text().constData());
        // Every refused file ends in UsageError before any connection is made.
        QCOMPARE(rig.server.connectionCount(), 0);
    }

    void timeoutBounds_data()
    {
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<int>("seconds"); // 0: a usage error
        QTest::newRow("one second") << u"1"_s << 1;
        // The timer counts milliseconds in an int: 2147483 × 1000 = 2147483000 fits below
        // 2147483647, while 2147484 × 1000 = 2147484000 does not.
        QTest::newRow("longest the timer takes") << u"2147483"_s << 2147483;
        QTest::newRow("one more") << u"2147484"_s << 0;
        QTest::newRow("beyond an int") << u"99999999999"_s << 0;
        QTest::newRow("zero") << u"0"_s << 0;
        QTest::newRow("negative") << u"-5"_s << 0;
    }
    void timeoutBounds()
    {
        QFETCH(QString, timeout);
        QFETCH(int, seconds);
        // parse returns either an exit code (int) or the options, so each case reads the
        // alternative it expects.
        const auto parsed = HeadlessCheck::parse({ u"--check-once"_s, u"--timeout"_s, timeout });
        if (seconds == 0)
            QCOMPARE(std::get<int>(parsed), int(HeadlessCheck::UsageError));
        else
            QCOMPARE(std::get<HeadlessCheck::Options>(parsed).timeoutSeconds, seconds);
    }

    void sessionIsLogged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"session.log"_s);
        // The log file is opened here and handed to the run, so every line of the session goes to
        // this path.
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
        // The client's password line is logged masked, like the script writes it.
        QVERIFY(logged.contains("C: pass ******\n"));
        QVERIFY(logged.contains("C: quit\n"));
    }
};

QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
