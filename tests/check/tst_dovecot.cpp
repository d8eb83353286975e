// End to end against a real Dovecot on loopback: the window's check and the headless mode.
#include "check/LiveCheck.h"
#include "check/MailCheck.h"
#include "fixtures/DovecotServer.h"
#include "platform/TcpSocketControl.h"

#include "headers/ReportedSize.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a whole RFC 822 message with CRLF line ends. The Message-ID is the hex of the subject, so
// distinct subjects give distinct IDs. The body line starting with a dot must be dot-stuffed to
// ".." on the wire, which the first test checks for.
QByteArray message(const QByteArray &from, const QByteArray &subject, const QByteArray &date)
{
    return "Return-Path: <list@example.org>\r\n"
           "Received: from mx.example.org by mail.example.net; " + date + "\r\n"
           "From: " + from + "\r\n"
           "To: Bob <bob@example.net>\r\n"
           "Subject: " + subject + "\r\n"
           "Date: " + date + "\r\n"
           "Message-ID: <" + subject.toHex() + "@example.org>\r\n"
           "\r\n"
           "Hello Bob,\r\n"
           ".a line that starts with a dot\r\n"
           "\r\n"
           "Regards\r\n";
}

} // namespace

// Runs the mail check against a real Dovecot server on loopback, both in-process through the
// LiveCheck rig and by starting the built binary in headless mode. The shared server m_dovecot is
// started once, with two messages for bob. Tests that need a mailbox whose contents they change
// start their own DovecotServer, so the shared mailbox stays at exactly two messages for the tests
// that count on it.
class TestDovecot : public QObject {
    Q_OBJECT

    DovecotServer m_dovecot;

    using Rig = LiveCheck;

    QString server() const { return m_dovecot.host() + u':' + QString::number(m_dovecot.port()); }

private slots:
    // Runs once before every test. The password contains a space, so a check only logs in if the
    // password reaches the server whole.
    void initTestCase()
    {
        m_dovecot.addUser(u"bob"_s, "s3cret pass");
        QString error;
        QVERIFY2(m_dovecot.start(&error), qPrintable(error));
        QVERIFY(m_dovecot.deliver(u"bob"_s, message("Ann Example <ann@example.org>", "Quarterly figures",
                                                    "Tue, 15 Dec 2026 09:12:00 +0100")));
        QVERIFY(m_dovecot.deliver(u"bob"_s, message("carl@example.com (Carl)", "Lunch?",
                                                    "Tue, 15 Dec 2026 11:40:31 +0100")));
    }

    // Every Rig starts with nothing remembered, so both messages count as new on the first run.
    // The second run on the same Rig must find nothing new.
    void firstCheckReportsAllNewThenNone()
    {
        Rig rig;
        rig.account = { server(), u"bob"_s, "s3cret pass" };
        QVERIFY(rig.runOnce());
        QCOMPARE(rig.probe.outcomes.constLast(), MailCheck::Outcome::Completed);
        // The exact spacing of the status text is part of what is compared.
        QCOMPARE(rig.probe.last(u"status"_s), u" 2 New Message(s),  2 Total."_s);
        // "counted" reads as total/new: 2 total with 2 new here, and 2/0 after the second run.
        QCOMPARE(rig.probe.of(u"counted"_s), QStringList { u"2/2"_s });
        QCOMPARE(rig.probe.of(u"add"_s), (QStringList { u"1"_s, u"2"_s }));
        // A block holds the raw RETR or TOP reply: the +OK status line, the still-stuffed text and
        // the closing ".\r\n".
        QVERIFY(rig.probe.blocks.at(0).startsWith("+OK"));
        QVERIFY(rig.probe.blocks.at(0).contains("\r\nSubject: Quarterly figures\r\n"));
        QVERIFY(rig.probe.blocks.at(0).contains("\r\n..a line that starts with a dot\r\n")); // stuffing kept
        QVERIFY(rig.probe.blocks.at(0).endsWith("\r\n.\r\n"));
        QVERIFY(rig.probe.failures.isEmpty());

        // Reusing the rig keeps what the first run reported as seen.
        QVERIFY(rig.runOnce());
        QCOMPARE(rig.probe.last(u"status"_s), u" 0 New Message(s),  2 Total."_s);
        QCOMPARE(rig.probe.last(u"counted"_s), u"2/0"_s);
    }

    // runOnce still returns true, so its result says the run finished, not that the login worked.
    // The failure shows up in the "failed" event, the status and the Failed outcome.
    void wrongPassword()
    {
        Rig rig;
        rig.account = { server(), u"bob"_s, "wrong" };
        QVERIFY(rig.runOnce());
        QCOMPARE(rig.probe.of(u"failed"_s), QStringList { u"Bad Password for bob"_s });
        QCOMPARE(rig.probe.last(u"status"_s), u"Bad Password for bob"_s);
        QCOMPARE(rig.probe.outcomes.constLast(), MailCheck::Outcome::Failed);
    }

    // Each row pairs the password written to the file with the exit code the binary must return: 0
    // on success, 1 on a bad password.
    void headlessModeNeedsNoDisplay_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("good password") << QByteArray("s3cret pass") << 0;
        QTest::newRow("wrong password") << QByteArray("nope") << 1;
    }
    void headlessModeNeedsNoDisplay()
    {
        QFETCH(QByteArray, password);
        QFETCH(int, exitCode);
        QTemporaryDir home;
        QFile passwordFile(home.filePath(u"pw"_s));
        QVERIFY(passwordFile.open(QIODevice::WriteOnly));
        // The trailing newline is written on purpose: the good-password row only passes if the
        // binary drops it when reading the file.
        passwordFile.write(password + "\n");
        passwordFile.close();

        QProcess vantro;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removing every display variable proves that --check-once needs no windowing platform.
        // Pointing XDG_CONFIG_HOME at the temporary directory keeps the user's real settings out
        // of the run.
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        env.remove(u"QT_QPA_PLATFORM"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        vantro.setProcessEnvironment(env);
        vantro.start(QStringLiteral(VANTRO_BINARY),
                     { u"--check-once"_s, u"--json"_s, u"--server"_s, server(), u"--user"_s, u"bob"_s,
                       u"--password-file"_s, passwordFile.fileName() });
        // A hung binary fails the test after 30 seconds instead of blocking the suite.
        QVERIFY(vantro.waitForFinished(30000));
        const QByteArray out = vantro.readAllStandardOutput();
        // stderr is read before the exit code is compared, so the message for the wrong-password
        // row is available.
        const QByteArray err = vantro.readAllStandardError();
        QCOMPARE(vantro.exitCode(), exitCode);

        // Both outcomes are parsed: even on failure the binary prints a JSON object whose status
        // names the error.
        const QJsonObject result = QJsonDocument::fromJson(out).object();
        if (exitCode == 0) {
            QCOMPARE(result.value(u"status"_s).toString(), u" 2 New Message(s),  2 Total."_s);
            QCOMPARE(result.value(u"new"_s).toInt(), 2);
            QCOMPARE(result.value(u"total"_s).toInt(), 2);
            const QJsonArray messages = result.value(u"messages"_s).toArray();
            QCOMPARE(messages.size(), 2);
            const QJsonObject second = messages.at(1).toObject();
            QCOMPARE(second.value(u"number"_s).toInt(), 2);
            // From is reported as written in the header, including the old "addr (Name)" form.
            QCOMPARE(second.value(u"from"_s).toString(), u"carl@example.com (Carl)"_s);
            QCOMPARE(second.value(u"subject"_s).toString(), u"Lunch?"_s);
            QCOMPARE(second.value(u"date"_s).toString(), u"Tue, 15 Dec 2026 11:40:31 +0100"_s);
        } else {
            QVERIFY2(err.contains("Bad Password for bob"), err.constData());
            QCOMPARE(result.value(u"status"_s).toString(), u"Bad Password for bob"_s);
        }
    }

    // Forty messages are fetched once with a single command in flight and once with the default
    // limits. The event lists and raw blocks must match exactly, so pipelining may change neither
    // the order nor the bytes of any reply.
    void pipelinedRowsEqualSequentialRows()
    {
        DovecotServer dovecot;
        dovecot.addUser(u"eve"_s, "pw");
        QString error;
        QVERIFY2(dovecot.start(&error), qPrintable(error));
        QByteArray longBody;
        for (int i = 0; i < 340; ++i)
            longBody += "line " + QByteArray::number(i) + "\r\n";
        for (int i = 0; i < 40; ++i)
            QVERIFY(dovecot.deliver(u"eve"_s, message("n" + QByteArray::number(i) + "@example.org", "Message " + QByteArray::number(i),
                                                     "Wed, 16 Dec 2026 08:00:00 +0100")
                                                 + (i == 7 ? longBody : QByteArray())));
        // One Account feeds both rigs, so the two runs differ only in their limits.
        const MailCheck::Account account { dovecot.host() + u':' + QString::number(dovecot.port()), u"eve"_s, "pw" };

        Rig sequential;
        sequential.account = account;
        MailCheck::Limits oneAtATime;
        // Allowing one command in flight means each reply arrives before the next command is sent,
        // giving the reference result.
        oneAtATime.pipelineCommands = 1;
        sequential.check.setLimits(oneAtATime);
        QVERIFY(sequential.runOnce());

        Rig pipelined;
        pipelined.account = account;
        QVERIFY(pipelined.runOnce());
        QCOMPARE(pipelined.probe.outcomes.constLast(), MailCheck::Outcome::Completed);
        QCOMPARE(pipelined.probe.of(u"add"_s).size(), 40);
        QCOMPARE(pipelined.probe.events, sequential.probe.events);
        QCOMPARE(pipelined.probe.blocks, sequential.probe.blocks);
        // Dovecot's TOP status line names no size: the listed size says whether the text is whole.
        QVERIFY(pipelined.probe.sizes.at(7) > 0);
        // Message 7's block is shorter than its listed size, so it must count as truncated.
        // Message 6 carries no extra body and must not.
        QVERIFY(isMessageTruncated(pipelined.probe.blocks.at(7), { pipelined.probe.sizes.at(7), false }));
        QVERIFY(!isMessageTruncated(pipelined.probe.blocks.at(6), { pipelined.probe.sizes.at(6), false }));
    }

    // Checks that "new" follows message identity rather than the count. After one message is
    // deleted and another arrives, the total is unchanged, yet the rig must report exactly one new
    // message.
    void newMailByUniqueId()
    {
        DovecotServer dovecot;
        dovecot.addUser(u"fay"_s, "pw");
        QString error;
        QVERIFY2(dovecot.start(&error), qPrintable(error));
        QVERIFY(dovecot.deliver(u"fay"_s, message("a@example.org", "one", "Wed, 16 Dec 2026 08:00:00 +0100")));
        QVERIFY(dovecot.deliver(u"fay"_s, message("b@example.org", "two", "Wed, 16 Dec 2026 08:01:00 +0100")));
        Rig rig;
        rig.account = { dovecot.host() + u':' + QString::number(dovecot.port()), u"fay"_s, "pw" };
        QVERIFY(rig.runOnce());
        QCOMPARE(rig.probe.last(u"counted"_s), u"2/2"_s); // first check of the run: all new
        QVERIFY(rig.runOnce());
        QCOMPARE(rig.probe.last(u"counted"_s), u"2/0"_s);

        // Deleted on a phone, and a new one arrived: the count stays 2, yet one is new.
        QVERIFY(deleteFirstMessage(dovecot, u"fay"_s, "pw"));
        // The mailbox holds "two" and "three" now. Only "three" was never reported.
        QVERIFY(dovecot.deliver(u"fay"_s, message("c@example.org", "three", "Wed, 16 Dec 2026 08:02:00 +0100")));
        QVERIFY(rig.runOnce());
        QCOMPARE(rig.probe.last(u"counted"_s), u"2/1"_s);
        QCOMPARE(rig.probe.last(u"status"_s), u" 1 New Message(s),  2 Total."_s);
    }

    // Repeated headless runs share one temporary home. Only a run with --mark-seen stores what it
    // reported, and even that run still counts both messages as new. A later run then reports only
    // mail delivered after it. The list is kept as a single file under XDG_CACHE_HOME/Vantro.
    void headlessRemembersWhatItReported()
    {
        DovecotServer dovecot;
        dovecot.addUser(u"gus"_s, "pw");
        QString error;
        QVERIFY2(dovecot.start(&error), qPrintable(error));
        QVERIFY(dovecot.deliver(u"gus"_s, message("a@example.org", "one", "Wed, 16 Dec 2026 08:00:00 +0100")));
        QVERIFY(dovecot.deliver(u"gus"_s, message("b@example.org", "two", "Wed, 16 Dec 2026 08:01:00 +0100")));
        QTemporaryDir home;
        QFile passwordFile(home.filePath(u"pw"_s));
        QVERIFY(passwordFile.open(QIODevice::WriteOnly));
        passwordFile.write("pw\n");
        passwordFile.close();
        // Returns -1 on a timeout, a non-zero exit or a missing "new" field. That keeps any
        // failure from matching an expected count.
        auto run = [&](bool markSeen) {
            QProcess vantro;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(u"DISPLAY"_s);
            env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
            env.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
            vantro.setProcessEnvironment(env);
            QStringList arguments { u"--check-once"_s, u"--json"_s, u"--server"_s,
                                    dovecot.host() + u':' + QString::number(dovecot.port()), u"--user"_s, u"gus"_s,
                                    u"--password-file"_s, passwordFile.fileName() };
            if (markSeen)
                arguments << u"--mark-seen"_s;
            vantro.start(QStringLiteral(VANTRO_BINARY), arguments);
            if (!vantro.waitForFinished(30000) || vantro.exitCode() != 0)
                return -1;
            return QJsonDocument::fromJson(vantro.readAllStandardOutput()).object().value(u"new"_s).toInt(-1);
        };
        QCOMPARE(run(false), 2); // nothing remembered: all are new
        QCOMPARE(run(false), 2); // still nothing remembered without --mark-seen
        QCOMPARE(run(true), 2);
        QCOMPARE(run(false), 0);
        QVERIFY(dovecot.deliver(u"gus"_s, message("c@example.org", "three", "Wed, 16 Dec 2026 08:02:00 +0100")));
        QCOMPARE(run(false), 1);
        // Exactly one file must appear in cache/Vantro.
        const QStringList seenFiles = QDir(home.filePath(u"cache/Vantro"_s)).entryList(QDir::Files);
        QCOMPARE(seenFiles.size(), 1);
        // Masking with the group and other read bits must leave nothing, so only the owner can
        // read the stored list.
        QCOMPARE(QFileInfo(home.filePath(u"cache/Vantro/"_s + seenFiles.constFirst())).permissions()
                     & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
    }

private:
    // What a phone would do: delete message 1 in a session of its own.
    static bool deleteFirstMessage(const DovecotServer &dovecot, const QString &user, const QByteArray &password)
    {
        // Uses a separate connection so the deletion happens outside the rig's own sessions.
        QTcpSocket pop;
        pop.connectToHost(dovecot.host(), dovecot.port());
        // An empty line sends nothing and only reads a reply, which collects the server greeting.
        // Reading stops at a CRLF-terminated reply or after 5 seconds without data. Success means
        // the reply starts with +OK.
        auto command = [&](const QByteArray &line) {
            if (!line.isEmpty())
                pop.write(line + "\r\n");
            QByteArray reply;
            while (!reply.endsWith("\r\n") && pop.waitForReadyRead(5000))
                reply += pop.readAll();
            return reply.startsWith("+OK");
        };
        // POP3 removes DELE-marked messages only when the session ends with QUIT. The chain stops
        // at the first step that fails.
        return pop.waitForConnected(5000) && command({}) && command("USER " + user.toLatin1())
               && command("PASS " + password) && command("DELE 1") && command("QUIT");
    }
};

// Runs on a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestDovecot)
#include "tst_dovecot.moc"
