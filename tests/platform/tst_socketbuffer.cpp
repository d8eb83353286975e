// A server that floods a program which is not reading: the socket control holds no more than
// its read bound in memory, and once the program reads again every byte still arrives, each
// batch announced by a new data arrival.
#include "fixtures/TestCertificates.h"
#include "platform/TcpSocketControl.h"

#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 FloodBytes = 50 * 1000 * 1000;
constexpr qint64 Bound = TcpSocketControl::ReadBufferBytes;

// A pattern whose period (251) is no divisor of any buffer size, so a lost or repeated
// batch shows.
QByteArray floodBytes()
{
    QByteArray period(251, Qt::Uninitialized);
    for (int i = 0; i < period.size(); ++i)
        period[i] = char(i);
    return period.repeated(FloodBytes / period.size() + 1).left(FloodBytes);
}

// Listens on loopback, plain or TLS, and sends the flood to the first client as fast as the
// network takes it, a megabyte at a time. Counts the bytes that went into the network
// (encrypted bytes for TLS).
class FloodServer : public QObject {
    Q_OBJECT
public:
    FloodServer(const TestCertificates *tls, const QByteArray &flood)
        : m_flood(flood)
    {
        if (tls) {
            auto server = std::make_unique<QSslServer>();
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(
                QSslCertificate::fromPath(tls->certificateFile(TestCertificates::Localhost)).first());
            QFile key(tls->keyFile(TestCertificates::Localhost));
            key.open(QIODevice::ReadOnly);
            configuration.setPrivateKey(QSslKey(&key, QSsl::Ec));
            server->setSslConfiguration(configuration);
            m_server = std::move(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            QTcpSocket *client = m_server->nextPendingConnection();
            if (!client || m_client)
                return;
            m_client = client;
            if (auto *ssl = qobject_cast<QSslSocket *>(client)) {
                connect(ssl, &QSslSocket::encryptedBytesWritten, this, [this](qint64 n) {
                    sent += n;
                    pump();
                });
            } else {
                connect(client, &QIODevice::bytesWritten, this, [this](qint64 n) {
                    sent += n;
                    pump();
                });
            }
            pump();
        });
    }
    bool listen() { return m_server->listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server->serverPort(); }
    QTcpSocket *client() const { return m_client; }

    qint64 sent = 0;

private:
    void pump()
    {
        constexpr qint64 Chunk = 1 << 20;
        auto *ssl = qobject_cast<QSslSocket *>(m_client.get());
        const auto pending
            = [&] { return m_client->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0); };
        while (m_client && m_offset < m_flood.size() && pending() < Chunk) {
            m_client->write(m_flood.mid(m_offset, Chunk));
            m_offset += Chunk;
        }
    }

    const QByteArray &m_flood;
    qint64 m_offset = 0;
    std::unique_ptr<QTcpServer> m_server;
    QPointer<QTcpSocket> m_client;
};

} // namespace

class TestSocketBuffer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_certificates.create(&error), qPrintable(error));
        m_flood = floodBytes();
    }

    void floodStaysBounded_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("plain") << false << Bound;
        // Over TLS the bound holds for the records not yet decrypted and, checked before each
        // batch is decrypted, for the decrypted bytes: one batch (at most the bound) may go past it.
        QTest::newRow("TLS") << true << 3 * Bound;
    }
    void floodStaysBounded()
    {
        QFETCH(bool, tls);
        QFETCH(qint64, limit);
        FloodServer server(tls ? &m_certificates : nullptr, m_flood);
        QVERIFY(server.listen());

        TcpSocketControl socket;
        socket.setExtraCaCertificates({ m_certificates.caCertificate() });
        QSignalSpy arrived(&socket, &SocketControl::dataArrival);
        QSignalSpy errors(&socket, &SocketControl::error);
        qint64 mostBuffered = 0;
        connect(&socket, &SocketControl::dataArrival, this,
            [&](qint64 total) { mostBuffered = std::max(mostBuffered, total); });
        socket.setRemoteHost(
            (tls ? u"pop3s://127.0.0.1:"_s : u"127.0.0.1:"_s) + QString::number(server.port()));
        socket.Connect();
        QTRY_VERIFY(socket.State() != SocketControl::sckConnecting);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(1).toString()));
        QCOMPARE(socket.State(), qint16(SocketControl::sckConnected));

        // The program is busy: nothing is read. The socket fills up to its bound...
        QTRY_VERIFY_WITH_TIMEOUT(socket.bufferedBytes() >= Bound, 20000);
        // ...and then stops taking data from the network, so the server soon cannot send any
        // more: wait until its sending has stalled (or, were the bound missing, finished).
        QSignalSpy progress(
            server.client(), tls ? SIGNAL(encryptedBytesWritten(qint64)) : SIGNAL(bytesWritten(qint64)));
        while (progress.wait(500)) { }
        QVERIFY2(socket.bufferedBytes() <= limit, qPrintable(QString::number(socket.bufferedBytes())));
        QVERIFY2(mostBuffered <= limit, qPrintable(QString::number(mostBuffered)));
        // What left the server waits in the kernel's buffers, not in ours: far from all of it.
        QVERIFY2(server.sent < FloodBytes / 2, qPrintable(QString::number(server.sent)));
        qInfo("buffered %lld, sent %lld of %lld", socket.bufferedBytes(), server.sent, FloodBytes);

        // Reading again drains everything, each batch announced by a data arrival.
        qint64 received = 0;
        qint64 batches = 0;
        bool intact = true;
        while (received < FloodBytes) {
            const QByteArray data = socket.GetData();
            intact = intact && received + data.size() <= FloodBytes
                && QByteArrayView(m_flood).sliced(received, data.size()) == data;
            received += data.size();
            ++batches;
            if (received < FloodBytes && !arrived.wait(10000))
                break;
            QVERIFY(socket.bufferedBytes() <= limit);
        }
        QCOMPARE(received, FloodBytes);
        QVERIFY(intact);
        QVERIFY(mostBuffered <= limit);
        QVERIFY(batches >= FloodBytes / limit);
        QVERIFY(errors.isEmpty());
        socket.Close();
    }

private:
    TestCertificates m_certificates;
    QByteArray m_flood;
};

QTEST_GUILESS_MAIN(TestSocketBuffer)
#include "tst_socketbuffer.moc"
