// Handshakes that fail for other reasons than the certificate: servers that close, answer in
// the clear or speak only an old TLS version. Each is reported once as a handshake failure,
// never as connected and never as a socket error, and the socket is closed afterwards.
#include "SocketRecorder.h"
#include "fixtures/FixtureProcess.h"
#include "fixtures/ScriptedServer.h"
#include "fixtures/TestCertificates.h"
#include "platform/TcpSocketControl.h"

#include <QProcess>
#include <QTcpSocket>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Expected as the start of the single error text of a failure; the server closed before the
// handshake ended.
const QString ClosedText = u"The server closed the connection during the TLS handshake."_s;
// Only a prefix: the rest of the text comes from the TLS error and is not checked.
const QString FailedText = u"The TLS handshake failed: "_s;

// What the server does once the client's first handshake bytes (its ClientHello) have come.
enum class AfterHello { Nothing, Close, Garbage };

// TLS records start with their type (22: handshake) and version major 3.
bool startsWithTlsHandshake(const QByteArray &bytes)
{
    // A record header is five bytes, so a size above 5 means at least one byte of record body came
    // as well.
    return bytes.size() > 5 && bytes.at(0) == 0x16 && bytes.at(1) == 0x03;
}

} // namespace

// Needed so AfterHello can be a QTest column and be read with QFETCH.
Q_DECLARE_METATYPE(AfterHello)

class TestTlsHandshake : public QObject {
    Q_OBJECT
private slots:
    // The certificates are made once for all tests; if that fails, the error text is shown and the
    // run stops.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_certificates.create(&error), qPrintable(error));
    }

    // Each row gives the server's script, whether TLS begins with STLS or at once with pop3s, what
    // the server does once the ClientHello has come, and the start of the expected error text.
    void handshakeFails_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("viaStls");
        QTest::addColumn<AfterHello>("afterHello");
        QTest::addColumn<QString>("reason");
        // The STLS rows first go through a plain greeting and an accepted STLS command before any
        // TLS bytes are sent.
        const QString stls = u"S: +OK hello\nC: STLS\nS: +OK Begin TLS negotiation\nH\n"_s;
        // The server closes before any TLS bytes, which gives the closed text and not a failed
        // handshake.
        QTest::newRow("pop3s: closes at once") << u"X\n"_s << false << AfterHello::Nothing << ClosedText;
        // A plain-text greeting where a TLS record is expected makes the handshake fail with the
        // failed text.
        QTest::newRow("pop3s: answers in the clear")
            << u"S: +OK POP3 ready\nH\n"_s << false << AfterHello::Nothing << FailedText;
        QTest::newRow("pop3s: closes after the ClientHello")
            << u"H\n"_s << false << AfterHello::Close << ClosedText;
        QTest::newRow("pop3s: garbage after the ClientHello")
            << u"H\n"_s << false << AfterHello::Garbage << FailedText;
        QTest::newRow("STLS: closes after the ClientHello")
            << stls << true << AfterHello::Close << ClosedText;
        QTest::newRow("STLS: garbage after the ClientHello")
            << stls << true << AfterHello::Garbage << FailedText;
    }
    void handshakeFails()
    {
        QFETCH(QString, script);
        QFETCH(bool, viaStls);
        QFETCH(AfterHello, afterHello);
        QFETCH(QString, reason);
        ScriptedServer server;
        server.addScript(script);
        QVERIFY(server.listen());

        TcpSocketControl socket;
        socket.setExtraCaCertificates({ m_certificates.caCertificate() });
        SocketRecorder recorder(socket);
        socket.setRemoteHost(u"%1://127.0.0.1:%2"_s.arg(viaStls ? u"pop3"_s : u"pop3s"_s).arg(server.port()));
        socket.Connect();
        // Counts what the server got in plain text before StartTls(), so the ClientHello is looked
        // for only in the bytes after it.
        qsizetype plainBytes = 0;
        if (viaStls) {
            QTRY_COMPARE(recorder.events, QStringList { u"connected"_s });
            QVERIFY(recorder.reply(socket).startsWith("+OK"));
            QVERIFY(recorder.command(socket, "STLS").startsWith("+OK"));
            plainBytes = server.received(0).size();
            socket.StartTls();
        }
        // Waits until the ClientHello has reached the server, so the close or garbage comes in the
        // middle of the handshake and not before it.
        if (afterHello != AfterHello::Nothing) {
            QTRY_VERIFY(server.received(0).size() > plainBytes);
            QVERIFY(startsWithTlsHandshake(server.received(0).mid(plainBytes)));
            // During an implicit-TLS handshake the socket is still connecting; with STLS it was
            // already connected in plain text.
            QCOMPARE(
                socket.State(), qint16(viaStls ? SocketControl::sckConnected : SocketControl::sckConnecting));
            if (afterHello == AfterHello::Close)
                server.close(0);
            else
                server.send(0, QByteArray("HTTP/1.0 400 Bad Request\r\n\r\n").repeated(4));
        }

        // Exactly one failure is required; a second report of the same handshake would make the
        // size 2.
        QTRY_COMPARE(recorder.failures.size(), 1);
        const QStringList expected
            = viaStls ? QStringList { u"connected"_s, u"tlsFailed"_s } : QStringList { u"tlsFailed"_s };
        QCOMPARE(recorder.events, expected);
        QCOMPARE(socket.State(), qint16(SocketControl::sckClosed));
        QVERIFY(!socket.isEncrypted());
        const TlsFailure failure = recorder.failures.first();
        QCOMPARE(failure.kind, TlsFailure::Kind::Handshake);
        QCOMPARE(failure.host, u"127.0.0.1"_s);
        QCOMPARE(failure.port, server.port());
        QCOMPARE(failure.errors.size(), 1);
        QVERIFY2(failure.errors.first().startsWith(reason), qPrintable(failure.errors.first()));
        // The handshake fails before any certificate is checked, so no fingerprint is recorded.
        QVERIFY(failure.sha256.isEmpty());
        QVERIFY2(failure.summary().contains(failure.errors.first()), qPrintable(failure.summary()));
        // The server's side of the connection ends too.
        QTRY_VERIFY(server.finished() && server.connectionCount() == 1);
        QCOMPARE(server.mismatch(), QString());
    }

    // The implicit-TLS handshake counts as connecting: a silent server is not "connected",
    // and Close() ends the attempt without any event.
    void silentServerDuringHandshake()
    {
        // The silent server's script holds the connection without answering; the next server
        // greets and then does the same.
        ScriptedServer silent;
        silent.addScript(u"H\n"_s);
        QVERIFY(silent.listen());
        ScriptedServer next;
        next.addScript(u"S: +OK\nH\n"_s);
        QVERIFY(next.listen());

        TcpSocketControl socket;
        SocketRecorder recorder(socket);
        socket.setRemoteHost(u"pop3s://127.0.0.1:%1"_s.arg(silent.port()));
        socket.Connect();
        QTRY_VERIFY(startsWithTlsHandshake(silent.received(0)));
        QCOMPARE(socket.State(), qint16(SocketControl::sckConnecting));
        socket.Close();
        QCOMPARE(socket.State(), qint16(SocketControl::sckClosed));
        // Either the server saw the client leave before its script ended, or the script had
        // already finished.
        QTRY_VERIFY(silent.clientClosedEarly(0) || silent.finished());

        // Nothing of the first attempt comes after the next one has connected.
        socket.setRemoteHost(u"127.0.0.1:%1"_s.arg(next.port()));
        socket.Connect();
        QTRY_COMPARE(recorder.events, QStringList { u"connected"_s });
        QVERIFY(recorder.reply(socket).startsWith("+OK"));
        QCOMPARE(recorder.events, QStringList { u"connected"_s });
    }

    // StartTls() without a connection fails as a handshake with its own text, and the signal is
    // raised later, from the event loop.
    void startTlsNeedsAPlainConnection()
    {
        TcpSocketControl socket;
        SocketRecorder recorder(socket);
        // No connection is ever made, so the port given here is never used.
        socket.setRemoteHost(u"pop3://127.0.0.1:1"_s);
        socket.StartTls();
        QVERIFY(recorder.events.isEmpty()); // never from inside StartTls()
        QTRY_COMPARE(recorder.events, QStringList { u"tlsFailed"_s });
        QCOMPARE(recorder.failures.first().kind, TlsFailure::Kind::Handshake);
        QCOMPARE(
            recorder.failures.first().errors, QStringList { u"There is no plain connection to secure."_s });
        QCOMPARE(socket.State(), qint16(SocketControl::sckClosed));
    }

    // A server that speaks nothing newer than TLS 1.1 is refused: 1.2 is the lowest accepted.
    void oldProtocolRefused()
    {
        FixtureProcess server;
        quint16 port = 0;
        QString error;
        const QString certificate = m_certificates.certificateFile(TestCertificates::Localhost);
        const QString key = m_certificates.keyFile(TestCertificates::Localhost);
        const QString output = m_certificates.caFile() + u".s_server.out"_s;
        // OpenSSL 3 allows TLS 1.1 only at security level 0.
        const QStringList legacy { u"-tls1_1"_s, u"-cipher"_s, u"DEFAULT:@SECLEVEL=0"_s };
        // startOnFreePort() calls the lambda with candidate ports until one starts or it gives up,
        // with the reason left in error.
        const bool started = server.startOnFreePort(
            [&](quint16 tryPort, QString *tryError) {
                port = tryPort;
                if (!server.start(u"openssl"_s,
                        QStringList { u"s_server"_s, u"-www"_s, u"-accept"_s,
                            u"127.0.0.1:"_s + QString::number(tryPort), u"-cert"_s, certificate, u"-key"_s,
                            key }
                            + legacy,
                        output, tryError))
                    return false;
                QTcpSocket probe;
                // Up to 100 tries, each waiting up to a second to connect; if the server process
                // has ended, more tries are pointless.
                for (int i = 0; i < 100; ++i) {
                    probe.connectToHost(QHostAddress::LocalHost, tryPort);
                    if (probe.waitForConnected(1000))
                        return true;
                    probe.abort();
                    if (server.waitForEnd(50))
                        break;
                }
                // The server's own output explains why it did not start.
                QFile log(output);
                log.open(QIODevice::ReadOnly);
                *tryError = u"openssl s_server did not start: "_s + QString::fromLocal8Bit(log.readAll());
                return false;
            },
            &error);
        // A machine whose openssl cannot serve TLS 1.1 skips this test instead of failing it.
        if (!started)
            QSKIP(qPrintable(u"no TLS 1.1 server here: "_s + error));

        // Only a test that meets a real TLS 1.1 server proves anything.
        QProcess client;
        client.start(u"openssl"_s,
            QStringList { u"s_client"_s, u"-connect"_s, u"127.0.0.1:"_s + QString::number(port) } + legacy);
        // Closing stdin lets s_client end after the handshake instead of waiting for input.
        client.closeWriteChannel();
        QVERIFY(client.waitForFinished(10000));
        const QByteArray said = client.readAllStandardOutput();
        // The test goes on only if openssl reports TLS 1.1 and a cipher was agreed, so the refusal
        // below is due to the version alone.
        if (!said.contains("Protocol  : TLSv1.1") || said.contains("Cipher is (NONE)"))
            QSKIP("openssl here cannot serve TLS 1.1 even at security level 0");

        TcpSocketControl socket;
        socket.setExtraCaCertificates({ m_certificates.caCertificate() });
        SocketRecorder recorder(socket);
        socket.setRemoteHost(u"pop3s://127.0.0.1:%1"_s.arg(port));
        socket.Connect();
        // Only tlsFailed is recorded, with no connected before it.
        QTRY_COMPARE(recorder.events, QStringList { u"tlsFailed"_s });
        const TlsFailure failure = recorder.failures.first();
        QCOMPARE(failure.kind, TlsFailure::Kind::Handshake);
        QCOMPARE(failure.errors,
            QStringList {
                u"The server and this program have no TLS version in common (TLS 1.2 or later is required)."_s });
        QCOMPARE(socket.State(), qint16(SocketControl::sckClosed));
    }

private:
    TestCertificates m_certificates;
};

QTEST_GUILESS_MAIN(TestTlsHandshake)
#include "tst_tlshandshake.moc"
