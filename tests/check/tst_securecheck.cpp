// Checks over TLS end to end: a Dovecot serving TLS from the first byte and STLS, the headless
// mode with --ca-file, and scripted servers that try to keep the login in the clear.
#include "check/LiveCheck.h"
#include "check/MailCheck.h"
#include "check/SessionLog.h"
#include "fixtures/DovecotServer.h"
#include "fixtures/ScriptedServer.h"
#include "fixtures/TestCertificates.h"
#include "platform/TcpSocketControl.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Runs checks over TLS against one Dovecot started for the whole class, the program itself in
// headless mode, and scripted plain servers that try to avoid TLS.
class TestSecureCheck : public QObject {
    Q_OBJECT

    TestCertificates m_certificates;
    // Shared by every test: started in initTestCase with user bob and two delivered messages,
    // which is why the tests expect a total of 2.
    DovecotServer m_dovecot;

    using Rig = LiveCheck;

    QString address(const QString &scheme, quint16 port) const
    {
        // Only the scheme varies; the host is always the loopback address.
        return scheme + u"127.0.0.1:"_s + QString::number(port);
    }

    QProcessEnvironment headlessEnvironment(const QString &home) const
    {
        // Starting from the system environment keeps PATH and the rest; DISPLAY and
        // QT_QPA_PLATFORM are removed so the program must run with no display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"DISPLAY"_s);
        env.remove(u"QT_QPA_PLATFORM"_s);
        // XDG_CONFIG_HOME points at the temporary home, so the process reads and writes no real
        // user configuration.
        env.insert(u"XDG_CONFIG_HOME"_s, home);
        return env;
    }

private slots:
    void initTestCase()
    {
        QString error;
        // The certificates must exist before Dovecot is given the Localhost certificate and key.
        QVERIFY2(m_certificates.create(&error), qPrintable(error));
        m_dovecot.addUser(u"bob"_s, "s3cret");
        m_dovecot.setTlsCertificate(m_certificates.certificateFile(TestCertificates::Localhost),
                                    m_certificates.keyFile(TestCertificates::Localhost));
        QVERIFY2(m_dovecot.start(&error), qPrintable(error));
        // These two delivered messages are what every check counts and fetches.
        QVERIFY(m_dovecot.deliver(u"bob"_s, "From: Ann <ann@example.org>\r\nSubject: over TLS\r\n\r\nhi\r\n"));
        QVERIFY(m_dovecot.deliver(u"bob"_s, "From: Carl <carl@example.org>\r\nSubject: again\r\n\r\nho\r\n"));
    }

    void bothSecureFormsCountTheMailbox_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("implicit");
        QTest::newRow("TLS from the first byte") << u"pop3s://"_s << true;
        QTest::newRow("STLS on the plain port") << u"pop3://"_s << false;
        // Scheme matching must ignore case; the capitals still select the TLS port.
        QTest::newRow("scheme in capitals") << u"POP3S://"_s << true;
    }
    void bothSecureFormsCountTheMailbox()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, implicit);
        QTemporaryDir dir;
        const QString logPath = dir.filePath(u"session.log"_s);
        const auto log = SessionLog::open(logPath);
        Rig rig;
        // The test CA is added only to this socket's trusted roots, so the chain verifies without
        // the system store.
        rig.socket.setExtraCaCertificates({ m_certificates.caCertificate() });
        rig.check.setSessionLog(log.get());
        // TLS from the first byte goes to the pop3s port, STLS to the plain port.
        rig.account = { address(scheme, implicit ? m_dovecot.pop3sPort() : m_dovecot.port()), u"bob"_s, "s3cret" };
        QVERIFY(rig.runOnce());
        QCOMPARE(rig.probe.failures.size(), 0);
        QCOMPARE(rig.probe.outcomes.constLast(), MailCheck::Outcome::Completed);
        // 2/2: both delivered messages, both new on this first check.
        QCOMPARE(rig.probe.of(u"counted"_s), QStringList { u"2/2"_s });
        QCOMPARE(rig.probe.blocks.size(), 2);
        QVERIFY(rig.probe.blocks.at(0).contains("Subject: over TLS"));

        QFile file(logPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray logged = file.readAll();
        // STLS appears in the log only when the upgrade ran on the plain port.
        QCOMPARE(logged.contains("C: STLS\n"), !implicit);
        // The log records the negotiated protocol on a "# TLS" line, and only a TLSv1.x version
        // matches.
        QVERIFY2(logged.contains("# TLS TLSv1."), logged.constData());
        QVERIFY(logged.contains("C: pass ******\n"));
        QVERIFY(!logged.contains("s3cret"));
    }

    void untrustedCertificateFailsWithItsFingerprint()
    {
        Rig rig; // no extra root: the test CA is unknown to the system
        rig.account = { address(u"pop3s://"_s, m_dovecot.pop3sPort()), u"bob"_s, "s3cret" };
        // runOnce() returning true only says an outcome arrived; the failure shows in the outcome
        // and status.
        QVERIFY(rig.runOnce());
        QCOMPARE(rig.probe.outcomes.constLast(), MailCheck::Outcome::Failed);
        QCOMPARE(rig.probe.last(u"status"_s), u"Certificate Not Trusted"_s);
        // The status never reads "Connected", so nothing reports a connection before the
        // certificate is trusted.
        QVERIFY(!rig.probe.of(u"status"_s).contains(u"Connected"_s));
        const CheckFailure failure = rig.probe.failures.constFirst();
        QVERIFY(failure.tls);
        // The failure carries the SHA-256 fingerprint of the server's certificate.
        QCOMPARE(failure.tls->sha256, m_certificates.fingerprint(TestCertificates::Localhost));
    }

    void headlessSpeaksTheSecureForms_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("withCa");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("pop3s with the CA") << u"pop3s://"_s << true << 0;
        QTest::newRow("pop3 with the CA") << u"pop3://"_s << true << 0;
        // Exit code 0 goes with a completed check; without --ca-file the pop3s check fails with
        // exit code 1.
        QTest::newRow("pop3s without it") << u"pop3s://"_s << false << 1;
    }
    void headlessSpeaksTheSecureForms()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, withCa);
        QFETCH(int, exitCode);
        QTemporaryDir home;
        QFile passwordFile(home.filePath(u"pw"_s));
        QVERIFY(passwordFile.open(QIODevice::WriteOnly));
        // The password reaches the program through the file named by --password-file, not on the
        // command line.
        passwordFile.write("s3cret\n");
        passwordFile.close();
        // Only lowercase schemes occur in this test's rows, so this exact comparison is enough to
        // pick the port.
        const quint16 port = scheme == u"pop3s://" ? m_dovecot.pop3sPort() : m_dovecot.port();
        QStringList arguments { u"--check-once"_s, u"--json"_s, u"--server"_s, address(scheme, port), u"--user"_s,
                                u"bob"_s, u"--password-file"_s, passwordFile.fileName() };
        if (withCa)
            arguments << u"--ca-file"_s << m_certificates.caFile();
        QProcess vantro;
        vantro.setProcessEnvironment(headlessEnvironment(home.path()));
        // VANTRO_BINARY is the path of the program under test.
        vantro.start(QStringLiteral(VANTRO_BINARY), arguments);
        // A hung process fails the test after 30 seconds instead of blocking it.
        QVERIFY(vantro.waitForFinished(30000));
        const QByteArray err = vantro.readAllStandardError();
        // stderr is printed when the exit code differs, to show why.
        QVERIFY2(vantro.exitCode() == exitCode, err.constData());
        if (exitCode == 0) {
            // With --json, stdout holds one JSON object whose "total" is the mailbox count.
            const QJsonObject result = QJsonDocument::fromJson(vantro.readAllStandardOutput()).object();
            QCOMPARE(result.value(u"total"_s).toInt(), 2);
        } else {
            // The reason and the fingerprint, for someone who decides to trust it.
            QVERIFY2(err.contains(m_certificates.fingerprint(TestCertificates::Localhost)), err.constData());
            QVERIFY2(err.contains("Certificate Not Trusted"), err.constData());
        }
    }

    void unreadableCaFileIsAUsageError()
    {
        QTemporaryDir home;
        QProcess vantro;
        vantro.setProcessEnvironment(headlessEnvironment(home.path()));
        vantro.start(QStringLiteral(VANTRO_BINARY),
                     { u"--check-once"_s, u"--ca-file"_s, home.filePath(u"missing.pem"_s) });
        QVERIFY(vantro.waitForFinished(30000));
        // A missing --ca-file file gives exit code 2 and a message naming the CA file.
        QCOMPARE(vantro.exitCode(), 2);
        QVERIFY(vantro.readAllStandardError().contains("CA file"));
    }

    // Servers that would keep the login in the clear: nothing of it may ever arrive.
    void noDowngrade_data()
    {
        QTest::addColumn<QString>("script");
        // Each row denies TLS differently: STLS unknown, STLS refused with a code, a close during
        // the handshake, or plain text where the handshake should be.
        QTest::newRow("STLS not offered") << u"S: +OK plain only\nC: STLS\nS: -ERR unknown command\nC: quit\nX\n"_s;
        QTest::newRow("STLS refused") << u"S: +OK ready\nC: STLS\nS: -ERR [SYS/TEMP] not now\nC: quit\nX\n"_s;
        QTest::newRow("closes during the handshake") << u"S: +OK ready\nC: STLS\nS: +OK begin\nD: 50\nX\n"_s;
        QTest::newRow("answers the handshake in the clear")
            << u"S: +OK ready\nC: STLS\nS: +OK begin\nD: 50\nS: +OK not TLS at all\nH\n"_s;
    }
    void noDowngrade()
    {
        QFETCH(QString, script);
        ScriptedServer server;
        server.addScript(script);
        QVERIFY(server.listen());
        Rig rig;
        rig.account = { address(u"pop3://"_s, server.port()), u"bob"_s, "s3cret" };
        QVERIFY(rig.runOnce());
        QCOMPARE(rig.probe.outcomes.constLast(), MailCheck::Outcome::Failed);
        // The failure kind is Insecure, not a network or login error.
        QCOMPARE(rig.probe.failures.constFirst().kind, CheckFailure::Kind::Insecure);
        QTRY_VERIFY(server.finished()); // every line the client sent has arrived
        // No line the client sent may start with USER or pass or contain the password.
        for (const QByteArray &line : server.receivedLines(0))
            QVERIFY2(!line.startsWith("USER") && !line.startsWith("pass") && !line.contains("s3cret"),
                     line.constData());
    }
};

QTEST_GUILESS_MAIN(TestSecureCheck)
#include "tst_securecheck.moc"
