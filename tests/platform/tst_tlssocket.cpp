// The socket control over TLS against a real Dovecot: implicit TLS, STLS, untrusted
// certificates refused with what the user needs to judge them, and pinned certificates.
#include "SocketRecorder.h"
#include "fixtures/DovecotServer.h"
#include "fixtures/TestCertificates.h"
#include "platform/TcpSocketControl.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

using Name = TestCertificates::Name;

namespace {

// The one account both Dovecot servers get in initTestCase; every login in these tests uses it.
const QByteArray User = "ann";
const QByteArray Password = "s3cret";

// Accepts only "TLSv1.2" or "TLSv1.3", one space, then a cipher name of capitals, digits,
// underscores and hyphens, e.g. "TLSv1.3 TLS_AES_256_GCM_SHA384". An empty session, as a closed or
// plain socket reports, fails. The regular expression is static, so it is compiled once for all
// calls.
bool isSessionText(const QString &session)
{
    static const QRegularExpression form(u"^TLSv1\\.[23] [A-Z0-9_-]+$"_s);
    return form.match(session).hasMatch();
}

// Turns a hex fingerprint into the hand-typed form of lower-case pairs split by colons, e.g.
// "AB12CD" gives "ab:12:cd". With an odd length the last character stands alone after the last
// colon.
QByteArray withColons(const QByteArray &hex)
{
    QByteArray text;
    for (qsizetype i = 0; i < hex.size(); i += 2)
        text += (i ? ":" : "") + hex.mid(i, 2).toLower();
    return text;
}

} // namespace

class TestTlsSocket : public QObject {
    Q_OBJECT
private slots:
    // Both servers get the same user and the test CA's localhost certificate, which is why
    // m_served starts as Localhost. Only m_dovecot gets a message, so "stat" there answers "+OK 1
    // ". If the certificates cannot be made or either server fails to start, the whole test case
    // stops here.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_certificates.create(&error), qPrintable(error));
        for (DovecotServer *server : { &m_dovecot, &m_untrusted }) {
            server->addUser(QString::fromLatin1(User), Password);
            server->setTlsCertificate(m_certificates.certificateFile(TestCertificates::Localhost),
                m_certificates.keyFile(TestCertificates::Localhost));
            QVERIFY2(server->start(&error), qPrintable(error));
        }
        QVERIFY(m_dovecot.deliver(QString::fromLatin1(User), "Subject: one\r\n\r\nbody\r\n"));
    }

    // Each row is a pop3s address whose %1 takes the implicit-TLS port: by address, by name, and
    // with the scheme in capitals plus a trailing slash. All of them must reach the same server.
    void implicitTls_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("by address") << u"pop3s://127.0.0.1:%1"_s;
        QTest::newRow("by name") << u"pop3s://localhost:%1"_s;
        QTest::newRow("scheme in capitals, trailing slash") << u"POP3S://127.0.0.1:%1/"_s;
    }
    void implicitTls()
    {
        QFETCH(QString, server);
        TcpSocketControl socket;
        socket.setExtraCaCertificates({ m_certificates.caCertificate() });
        SocketRecorder recorder(socket);
        socket.setRemoteHost(server.arg(m_dovecot.pop3sPort()));
        socket.Connect();
        // Connect() returns before any handshake, so the state is still connecting until
        // QTRY_VERIFY runs the event loop.
        QCOMPARE(socket.State(), qint16(SocketControl::sckConnecting));
        QTRY_VERIFY(!recorder.events.isEmpty());
        // Connected only once the channel is secure, and never in the clear before it.
        QCOMPARE(recorder.events, (QStringList { u"encrypted"_s, u"connected"_s }));
        QCOMPARE(socket.State(), qint16(SocketControl::sckConnected));
        QVERIFY(socket.isEncrypted());
        QVERIFY2(isSessionText(socket.tlsSession()), qPrintable(socket.tlsSession()));

        // The greeting is read only after "encrypted", so the whole dialogue below runs over TLS.
        QVERIFY(recorder.reply(socket).startsWith("+OK"));
        QVERIFY(recorder.command(socket, "USER " + User).startsWith("+OK"));
        QVERIFY(recorder.command(socket, "pass " + Password).startsWith("+OK"));
        // "1" is the single message delivered in initTestCase.
        QVERIFY(recorder.command(socket, "stat ").startsWith("+OK 1 "));
        QVERIFY(recorder.command(socket, "quit").startsWith("+OK"));
        // The server closing a TLS session is the peer closing, as in the clear.
        QTRY_COMPARE(recorder.events.size(), 3);
        QCOMPARE(recorder.events.last(), u"closed"_s);
        // Close() after the peer has closed must still reach sckClosed and clear both the
        // encryption flag and the session text.
        socket.Close();
        QCOMPARE(socket.State(), qint16(SocketControl::sckClosed));
        QVERIFY(!socket.isEncrypted());
        QCOMPARE(socket.tlsSession(), QString());
    }

    void startTls_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("pop3 scheme") << u"pop3://127.0.0.1:%1"_s;
        QTest::newRow("pop3 by name") << u"pop3://localhost:%1"_s;
    }
    void startTls()
    {
        QFETCH(QString, server);
        TcpSocketControl socket;
        socket.setExtraCaCertificates({ m_certificates.caCertificate() });
        SocketRecorder recorder(socket);
        // port() is the plain POP3 port, where the server offers STLS.
        socket.setRemoteHost(server.arg(m_dovecot.port()));
        socket.Connect();
        // Over a plain connection "connected" comes at once, with no encryption and an empty
        // session.
        QTRY_COMPARE(recorder.events, QStringList { u"connected"_s });
        QVERIFY(!socket.isEncrypted());
        QCOMPARE(socket.tlsSession(), QString());
        QVERIFY(recorder.reply(socket).startsWith("+OK"));
        // STLS must be agreed before StartTls(), because the handshake starts on the bytes that
        // follow the server's +OK.
        QVERIFY(recorder.command(socket, "STLS").startsWith("+OK"));

        socket.StartTls();
        QCOMPARE(recorder.events, QStringList { u"connected"_s }); // nothing from inside StartTls()
        // The handshake ends later, in the event loop, and adds "encrypted" after the earlier
        // "connected" without a second "connected".
        QTRY_COMPARE(recorder.events, (QStringList { u"connected"_s, u"encrypted"_s }));
        QCOMPARE(socket.State(), qint16(SocketControl::sckConnected));
        QVERIFY(socket.isEncrypted());
        QVERIFY2(isSessionText(socket.tlsSession()), qPrintable(socket.tlsSession()));
        // The dialogue goes on where it was, now encrypted: no second greeting.
        QVERIFY(recorder.command(socket, "USER " + User).startsWith("+OK"));
        QVERIFY(recorder.command(socket, "pass " + Password).startsWith("+OK"));
        QVERIFY(recorder.command(socket, "stat ").startsWith("+OK 1 "));
        socket.Close();
    }

    // "quit" written just before Close() still reaches the server over TLS.
    void closeFlushesOverTls()
    {
        TcpSocketControl socket;
        socket.setExtraCaCertificates({ m_certificates.caCertificate() });
        SocketRecorder recorder(socket);
        socket.setRemoteHost(u"pop3s://127.0.0.1:%1"_s.arg(m_dovecot.pop3sPort()));
        socket.Connect();
        QTRY_COMPARE(socket.State(), qint16(SocketControl::sckConnected));
        QVERIFY(recorder.reply(socket).startsWith("+OK"));
        QVERIFY(recorder.command(socket, "USER " + User).startsWith("+OK"));
        QVERIFY(recorder.command(socket, "pass " + Password).startsWith("+OK"));
        // Counts the logouts already in the shared server log, so the check holds however many
        // earlier tests logged out.
        const qsizetype logged = m_dovecot.log().count("Disconnected: Logged out");
        socket.SendData("quit\r\n");
        // Close() follows SendData() at once. The check below depends on the queued "quit" being
        // written out before the TLS session ends.
        socket.Close();
        // One more "Logged out" line shows that the server received and handled quit.
        QTRY_COMPARE(m_dovecot.log().count("Disconnected: Logged out"), logged + 1);
    }

    // served is a TestCertificates::Name stored as int. withCa adds the test CA, viaStls uses STLS
    // on the plain port instead of pop3s, reason is the QSslError that must be among the reported
    // errors, and subject is text the certificate subject must contain.
    void untrustedCertificate_data()
    {
        QTest::addColumn<int>("served");
        QTest::addColumn<bool>("withCa");
        QTest::addColumn<bool>("viaStls");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("subject");
        QTest::newRow("self-signed") << int(TestCertificates::SelfSigned) << true << false
                                     << int(QSslError::SelfSignedCertificate) << u"CN=localhost"_s;
        QTest::newRow("another name") << int(TestCertificates::OtherName) << true << false
                                      << int(QSslError::HostNameMismatch) << u"CN=mail.other.test"_s;
        QTest::newRow("expired") << int(TestCertificates::Expired) << true << false
                                 << int(QSslError::CertificateExpired) << u"CN=localhost"_s;
        // Without the extra root even the CA-signed localhost certificate has no known issuer.
        QTest::newRow("unknown issuer (no extra root)")
            << int(TestCertificates::Localhost) << false << false
            << int(QSslError::UnableToGetLocalIssuerCertificate) << u"CN=localhost"_s;
        QTest::newRow("self-signed over STLS") << int(TestCertificates::SelfSigned) << true << true
                                               << int(QSslError::SelfSignedCertificate) << u"CN=localhost"_s;
        QTest::newRow("another name over STLS")
            << int(TestCertificates::OtherName) << true << true << int(QSslError::HostNameMismatch)
            << u"CN=mail.other.test"_s;
    }
    void untrustedCertificate()
    {
        QFETCH(int, served);
        QFETCH(bool, withCa);
        QFETCH(bool, viaStls);
        QFETCH(int, reason);
        QFETCH(QString, subject);
        serveOnUntrusted(Name(served));
        // STLS rows use the plain port and the others the pop3s port. The failure must report
        // whichever port was dialled.
        const quint16 port = viaStls ? m_untrusted.port() : m_untrusted.pop3sPort();

        TcpSocketControl socket;
        if (withCa)
            socket.setExtraCaCertificates({ m_certificates.caCertificate() });
        SocketRecorder recorder(socket);
        socket.setRemoteHost(u"%1://127.0.0.1:%2"_s.arg(viaStls ? u"pop3"_s : u"pop3s"_s).arg(port));
        socket.Connect();
        if (viaStls) {
            QTRY_COMPARE(recorder.events, QStringList { u"connected"_s });
            QVERIFY(recorder.reply(socket).startsWith("+OK"));
            QVERIFY(recorder.command(socket, "STLS").startsWith("+OK"));
            socket.StartTls();
        }
        // Waits for exactly one failure report. A second report would make this size 2 and the
        // wait would fail.
        QTRY_COMPARE(recorder.failures.size(), 1);
        const QStringList expected
            = viaStls ? QStringList { u"connected"_s, u"tlsFailed"_s } : QStringList { u"tlsFailed"_s };
        QCOMPARE(recorder.events, expected);
        QCOMPARE(socket.State(), qint16(SocketControl::sckClosed));
        QVERIFY(!socket.isEncrypted());

        const TlsFailure failure = recorder.failures.first();
        // The served certificate file is read back so its validity dates can be compared with
        // those in the report.
        const QSslCertificate certificate
            = QSslCertificate::fromPath(m_certificates.certificateFile(Name(served))).first();
        QCOMPARE(failure.kind, TlsFailure::Kind::Certificate);
        QCOMPARE(failure.host, u"127.0.0.1"_s);
        QCOMPARE(failure.port, port);
        QCOMPARE(failure.hostPort(), u"127.0.0.1:"_s + QString::number(port));
        // Compares against QSslError's own text for the expected reason, so the check does not
        // depend on Qt's exact wording.
        QVERIFY2(failure.errors.contains(QSslError(QSslError::SslError(reason)).errorString()),
            qPrintable(failure.errors.join(u" | "_s)));
        // The fingerprint is the one of the certificate actually served, computed independently by
        // the fixture.
        QCOMPARE(failure.sha256, m_certificates.fingerprint(Name(served)));
        QVERIFY2(failure.subject.contains(subject), qPrintable(failure.subject));
        QVERIFY(!failure.issuer.isEmpty());
        QCOMPARE(failure.notBefore, certificate.effectiveDate());
        QCOMPARE(failure.notAfter, certificate.expiryDate());
        const QString summary = failure.summary();
        QVERIFY2(summary.contains(u"127.0.0.1:"_s + QString::number(port)), qPrintable(summary));
        QVERIFY2(summary.contains(QString::fromLatin1(failure.sha256)), qPrintable(summary));
        // The summary must fit on one line and name both the host:port and the fingerprint.
        QVERIFY(!summary.contains(u'\n'));

        // Reported once and nothing after it: the same control then connects cleanly elsewhere.
        socket.setExtraCaCertificates({ m_certificates.caCertificate() });
        socket.setRemoteHost(u"pop3s://127.0.0.1:%1"_s.arg(m_dovecot.pop3sPort()));
        socket.Connect();
        // Over STLS the first plain connect is still in the list, so two "connected" events are
        // expected, otherwise one.
        QTRY_COMPARE(recorder.events.count(u"connected"_s), viaStls ? 2 : 1);
        QCOMPARE(recorder.failures.size(), 1);
        // The earlier failure must not be followed by a late error event from the first
        // connection.
        QVERIFY(!recorder.events.join(u' ').contains(u"error"_s));
        socket.Close();
    }

    // pinPortOffset moves the port the pin is stored under away from the real one. accepted says
    // whether the handshake must succeed.
    void pinnedCertificate_data()
    {
        QTest::addColumn<int>("served");
        QTest::addColumn<QByteArray>("pin");
        QTest::addColumn<int>("pinPortOffset");
        QTest::addColumn<bool>("viaStls");
        QTest::addColumn<bool>("accepted");
        TestCertificates &c = m_certificates;
        const QByteArray self = c.fingerprint(TestCertificates::SelfSigned);
        QTest::newRow("the pinned self-signed certificate")
            << int(TestCertificates::SelfSigned) << self << 0 << false << true;
        QTest::newRow("pin written by hand, colons and lower case")
            << int(TestCertificates::SelfSigned) << withColons(self) << 0 << false << true;
        QTest::newRow("pinned over STLS") << int(TestCertificates::SelfSigned) << self << 0 << true << true;
        // A matching pin is accepted even though the certificate names another host, and in the
        // next row even though it has expired.
        QTest::newRow("pinned, though the name is wrong")
            << int(TestCertificates::OtherName) << c.fingerprint(TestCertificates::OtherName) << 0 << false
            << true;
        QTest::newRow("pinned, though expired")
            << int(TestCertificates::Expired) << c.fingerprint(TestCertificates::Expired) << 0 << false
            << true;
        QTest::newRow("a different certificate than the pinned one")
            << int(TestCertificates::SelfSignedOther) << self << 0 << false << false;
        QTest::newRow("a different certificate over STLS")
            << int(TestCertificates::SelfSignedOther) << self << 0 << true << false;
        // The pin is stored under port+1, so the callback returns an empty pin for the real port
        // and the certificate is refused.
        QTest::newRow("pinned for another port")
            << int(TestCertificates::SelfSigned) << self << 1 << false << false;
        // The first 40 characters of the right fingerprint, which must not be taken as a match.
        QTest::newRow("a pin that is no fingerprint")
            << int(TestCertificates::SelfSigned) << self.left(40) << 0 << false << false;
    }
    void pinnedCertificate()
    {
        QFETCH(int, served);
        QFETCH(QByteArray, pin);
        QFETCH(int, pinPortOffset);
        QFETCH(bool, viaStls);
        QFETCH(bool, accepted);
        serveOnUntrusted(Name(served));
        const quint16 port = viaStls ? m_untrusted.port() : m_untrusted.pop3sPort();
        const QString pinKey = u"127.0.0.1:"_s + QString::number(port + pinPortOffset);

        TcpSocketControl socket;
        socket.setExtraCaCertificates({ m_certificates.caCertificate() });
        QStringList asked;
        // The callback records every host:port it is asked about and returns the pin only for
        // pinKey, otherwise an empty QByteArray. It captures asked and pin by reference, so both
        // must outlive the socket.
        socket.setCertificatePins([&](const QString &hostPort) {
            asked.append(hostPort);
            return hostPort == pinKey ? pin : QByteArray();
        });
        SocketRecorder recorder(socket);
        socket.setRemoteHost(u"%1://127.0.0.1:%2"_s.arg(viaStls ? u"pop3"_s : u"pop3s"_s).arg(port));
        socket.Connect();
        if (viaStls) {
            QTRY_COMPARE(recorder.events, QStringList { u"connected"_s });
            QVERIFY(recorder.reply(socket).startsWith("+OK"));
            QVERIFY(recorder.command(socket, "STLS").startsWith("+OK"));
            socket.StartTls();
        }
        // Via STLS there are always two events, "connected" and then "encrypted" or "tlsFailed".
        // With implicit TLS an accepted pin gives "encrypted" and "connected" (two), and a refusal
        // gives only "tlsFailed" (one).
        QTRY_COMPARE(recorder.events.size(), viaStls ? 2 : accepted ? 2 : 1);
        // The pin is looked up exactly once, under the real host and port, even when it is stored
        // under another port.
        QCOMPARE(asked, QStringList { u"127.0.0.1:"_s + QString::number(port) });
        if (accepted) {
            // The first TLS event must be "encrypted": second in the list via STLS, first
            // otherwise.
            QCOMPARE(recorder.events.mid(viaStls ? 1 : 0, 1), QStringList { u"encrypted"_s });
            QCOMPARE(socket.State(), qint16(SocketControl::sckConnected));
            QVERIFY(socket.isEncrypted());
            // Only with implicit TLS is the greeting still unread. Via STLS it was read before
            // STLS.
            if (!viaStls)
                QVERIFY(recorder.reply(socket).startsWith("+OK"));
            QVERIFY(recorder.command(socket, "USER " + User).startsWith("+OK"));
        } else {
            QCOMPARE(recorder.events.last(), u"tlsFailed"_s);
            QCOMPARE(recorder.failures.first().kind, TlsFailure::Kind::Certificate);
            // What the server showed, never the pin: a new certificate asks again.
            QCOMPARE(recorder.failures.first().sha256, m_certificates.fingerprint(Name(served)));
            QCOMPARE(socket.State(), qint16(SocketControl::sckClosed));
        }
        socket.Close();
    }

private:
    // The second server shows the certificate a test needs, restarted only when it changes.
    void serveOnUntrusted(Name name)
    {
        // Skips the restart when the needed certificate is already served. If the restart fails,
        // QVERIFY2 returns before m_served is updated, so the next call tries again.
        if (m_served == name)
            return;
        QString error;
        QVERIFY2(m_untrusted.restartWithCertificate(
                     m_certificates.certificateFile(name), m_certificates.keyFile(name), &error),
            qPrintable(error));
        m_served = name;
    }

    // Created in initTestCase. Both servers read their certificate and key files from it.
    TestCertificates m_certificates;
    DovecotServer m_dovecot; // the test CA's certificate for localhost
    DovecotServer m_untrusted; // whatever certificate a test needs
    // Must match the certificate m_untrusted gets in initTestCase, or the first restart check
    // would be wrong.
    Name m_served = TestCertificates::Localhost;
};

// Runs the tests without a GUI application, since nothing here opens a window.
QTEST_GUILESS_MAIN(TestTlsSocket)
#include "tst_tlssocket.moc"
