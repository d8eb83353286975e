// The socket control over a real loopback connection: states, events and error numbers.
#include "fixtures/ScriptedServer.h"
#include "platform/TcpSocketControl.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace Qt::StringLiterals;

// Each test drives TcpSocketControl over loopback and checks its state, its signals and the error
// numbers it reports, against a ScriptedServer or a closed port.
class TestSocketControl : public QObject {
    Q_OBJECT
private slots:
    // The server greets, waits for the client's quit and then closes, so the test covers
    // connecting, reading, sending and a close begun by the peer.
    void connectTalkAndPeerClose()
    {
        ScriptedServer server;
        server.addScript(u"S: +OK hello\nC: quit\nX\n"_s);
        QVERIFY(server.listen());
        TcpSocketControl socket;
        QSignalSpy connected(&socket, &SocketControl::connected);
        QSignalSpy arrived(&socket, &SocketControl::dataArrival);
        QSignalSpy closed(&socket, &SocketControl::closed);
        QSignalSpy errors(&socket, &SocketControl::error);
        socket.setRemoteHost(u"127.0.0.1:"_s + QString::number(server.port()));
        socket.Connect();
        // Connect() only starts the attempt; the state becomes connected later, from the event
        // loop.
        QCOMPARE(socket.State(), qint16(SocketControl::sckConnecting));
        QTRY_COMPARE(connected.size(), 1);
        QCOMPARE(socket.State(), qint16(SocketControl::sckConnected));
        QTRY_VERIFY(!arrived.isEmpty());
        // GetData() hands over everything buffered and empties the buffer, so the second call
        // returns nothing until new data arrives.
        QCOMPARE(socket.GetData(), QByteArray("+OK hello\r\n"));
        QCOMPARE(socket.GetData(), QByteArray());
        socket.SendData("quit\r\n");
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(errors.isEmpty()); // the peer closing is no error
        // After the peer's close the state stays sckClosing until the program calls Close(), which
        // sets sckClosed at once.
        QCOMPARE(socket.State(), qint16(SocketControl::sckClosing));
        socket.Close();
        QCOMPARE(socket.State(), qint16(SocketControl::sckClosed));
        QCOMPARE(server.mismatch(), QString());
    }

    void closeRaisesNoEventAndStillSendsWhatWasWritten()
    {
        ScriptedServer server;
        server.addScript(u"C: quit\nX\n"_s);
        // The second script serves the witness below, whose server closes without waiting for
        // anything.
        server.addScript(u"X\n"_s);
        QVERIFY(server.listen());
        TcpSocketControl socket;
        QSignalSpy closed(&socket, &SocketControl::closed);
        socket.setRemoteHost(server.host());
        socket.setRemotePort(server.port());
        socket.Connect();
        QTRY_COMPARE(socket.State(), qint16(SocketControl::sckConnected));
        socket.SendData("quit\r\n");
        // Close() comes right after SendData(); the server's first script finishing shows the
        // queued "quit" was still sent.
        socket.Close();
        QCOMPARE(socket.State(), qint16(SocketControl::sckClosed));
        QTRY_VERIFY(server.finished(0));
        QCOMPARE(server.mismatch(), QString());

        // A witness that stays open hears its own server close; by then the closed socket would
        // have heard of the first close too.
        TcpSocketControl witness;
        QSignalSpy witnessClosed(&witness, &SocketControl::closed);
        witness.setRemoteHost(server.host());
        witness.setRemotePort(server.port());
        witness.Connect();
        // The witness connects after the first socket was closed, so by the time it sees its own
        // close, any closed signal from the first socket would already have been delivered.
        QTRY_COMPARE(witnessClosed.size(), 1);
        QVERIFY(closed.isEmpty());
    }

    // However the server text asks to secure the connection, a connection that cannot be made
    // is a socket error, not a failed handshake.
    void refusedConnectionIsReportedAsAnError_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("plain") << QString();
        QTest::newRow("pop3s") << u"pop3s://"_s;
        QTest::newRow("pop3 (STLS)") << u"pop3://"_s;
    }
    void refusedConnectionIsReportedAsAnError()
    {
        QFETCH(QString, scheme);
        // Listening on port 0 takes a free port; closing the server right away leaves that port
        // refusing connections.
        QTcpServer probe; // a port nobody listens on
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        TcpSocketControl socket;
        QSignalSpy errors(&socket, &SocketControl::error);
        QSignalSpy failures(&socket, &SocketControl::tlsFailed);
        socket.setRemoteHost(scheme + u"127.0.0.1:"_s + QString::number(port));
        socket.Connect();
        QVERIFY(errors.isEmpty()); // never from inside Connect()
        QTRY_COMPARE(errors.size(), 1);
        // 10061 is the same number the errorNumbers table gives for a refused connection.
        QCOMPARE(errors.at(0).at(0).toInt(), 10061);
        QVERIFY(!errors.at(0).at(1).toString().isEmpty());
        QCOMPARE(socket.State(), qint16(SocketControl::sckError));
        // Even with a pop3s or pop3 scheme the failure comes before any TLS, so no tlsFailed is
        // raised.
        QVERIFY(failures.isEmpty());
    }

    // A NetworkError maps to two numbers, depending on whether the socket was already connected:
    // 10065 before and 10053 after.
    void errorNumbers_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("wasConnected");
        QTest::addColumn<int>("number");
        QTest::newRow("host not found") << int(QAbstractSocket::HostNotFoundError) << false << 11004;
        QTest::newRow("refused") << int(QAbstractSocket::ConnectionRefusedError) << false << 10061;
        QTest::newRow("unreachable") << int(QAbstractSocket::NetworkError) << false << 10065;
        QTest::newRow("network failure when connected")
            << int(QAbstractSocket::NetworkError) << true << 10053;
        QTest::newRow("time-out") << int(QAbstractSocket::SocketTimeoutError) << false << 10060;
        QTest::newRow("address in use") << int(QAbstractSocket::AddressInUseError) << false << 10048;
    }
    void errorNumbers()
    {
        QFETCH(int, error);
        QFETCH(bool, wasConnected);
        QFETCH(int, number);
        // winsockError() returns a pair; only its first member, the number, is checked here.
        QCOMPARE(
            TcpSocketControl::winsockError(QAbstractSocket::SocketError(error), wasConnected).first, number);
    }
};

QTEST_GUILESS_MAIN(TestSocketControl)
#include "tst_socketcontrol.moc"
