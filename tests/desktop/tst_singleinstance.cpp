// One instance per session: two instances in one process over a real local socket, and the socket
// file a crashed instance leaves behind.
#include "desktop/SingleInstance.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What a killed instance leaves: a socket file that nobody listens on.
bool leaveDeadSocket(const QString &path)
{
    // Binding creates the socket file on disk; closing without listen() or unlink() leaves a file
    // there that nothing answers on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // sun_path must hold the name and its terminating NUL; the address was zeroed, so the copy
    // needs no NUL of its own, and a name too long for it returns false after the fd is closed.
    if (name.size() >= qsizetype(sizeof address.sun_path)) {
        ::close(fd);
        return false;
    }
    std::copy(name.begin(), name.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    // True only if the bind worked and the file it should have left is really there.
    return bound && QFile::exists(path);
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A new temporary folder per test gives every test an unused socket path; the previous
        // folder goes with the old pointer.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(u"vantro.instance"_s);
    }

    void secondStartBringsTheFirstForward()
    {
        SingleInstance first(m_path);
        // The first claim succeeds because nothing listens on the path yet.
        QVERIFY(first.claim());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        SingleInstance second(m_path);
        QVERIFY(!second.claim());
        // The second instance fails to claim, then reaches the first; the first signals only once
        // the event loop, run by wait(), lets its server read the message.
        QVERIFY(second.notifyRunning());
        QVERIFY(activated.wait(10000));

        // A third start, later, is told the same.
        SingleInstance third(m_path);
        QVERIFY(!third.claim());
        QVERIFY(third.notifyRunning());
        QVERIFY(activated.wait(10000));
        // Two activations, one for each later start, while the first keeps the path.
        QCOMPARE(activated.size(), 2);
    }

    void leftoverIsTakenOver_data()
    {
        // A leftover socket file and a plain file in its place are both expected to be replaced by
        // a claim.
        QTest::addColumn<bool>("socket");
        QTest::newRow("socket file of a crashed instance") << true;
        QTest::newRow("plain file in its place") << false;
    }
    void leftoverIsTakenOver()
    {
        QFETCH(bool, socket);
        if (socket) {
            QVERIFY(leaveDeadSocket(m_path));
        } else {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        SingleInstance first(m_path);
        // The leftover does not stop the claim, and the second start below reaches the new
        // listener that replaced it.
        QVERIFY(first.claim());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        SingleInstance second(m_path);
        QVERIFY(!second.claim());
        QVERIFY(second.notifyRunning());
        QVERIFY(activated.wait(10000));
    }

    void nextStartAfterTheFirstEndedRunsAlone()
    {
        {
            SingleInstance first(m_path);
            // The end of the block destroys the first instance, which must leave the path free for
            // the next claim.
            QVERIFY(first.claim());
        }
        SingleInstance next(m_path);
        QVERIFY(next.claim());
    }

    void onlyTheKnockCounts()
    {
        SingleInstance first(m_path);
        QVERIFY(first.claim());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        // A plain local socket that connects without the instance's own message.
        QLocalSocket stranger;
        stranger.connectToServer(m_path);
        QVERIFY(stranger.waitForConnected(5000));
        stranger.write("open the door\n");
        QVERIFY(stranger.waitForBytesWritten(5000));
        // The first instance is expected to drop the connection for a message it does not know,
        // without raising activation.
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState); // sent away

        SingleInstance second(m_path);
        QVERIFY(!second.claim());
        QVERIFY(second.notifyRunning());
        QVERIFY(activated.wait(10000));
        // Just one activation: the stranger's connection raised none.
        QCOMPARE(activated.size(), 1);
    }

    void noPlaceForTheSocketStillRuns()
    {
        // The folders on the path do not exist, so neither the lock nor the socket can be created.
        const QString nowhere = m_dir->filePath(u"missing/folder/vantro.instance"_s);
        // QTest fails the test unless both warnings appear, so both failures must be reported
        // while the claim still succeeds.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^SingleInstance: cannot lock"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^SingleInstance: cannot listen"_s));
        SingleInstance alone(nowhere);
        QVERIFY(alone.claim());
    }

    void socketLivesInTheRuntimeFolder()
    {
        // Saved so that the environment is put back after both paths are read.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_dir->path().toUtf8());
        const QString inRuntime = SingleInstance::defaultSocketPath();
        qunsetenv("XDG_RUNTIME_DIR");
        const QString inTemp = SingleInstance::defaultSocketPath();
        qputenv("XDG_RUNTIME_DIR", runtime);

        // With XDG_RUNTIME_DIR set the file sits directly in it; without it, in the temporary
        // folder with the user id in its name.
        QCOMPARE(inRuntime, m_dir->filePath(u"org.example.vantro.instance"_s));
        QCOMPARE(inTemp, QDir::temp().filePath(u"org.example.vantro-%1.instance"_s.arg(::getuid())));
    }

    // One instance per settings file: the same file, the same socket; another file, another one.
    void socketPerSettingsFile()
    {
        // The same settings path gives the same socket path each time, while another path, or no
        // path at all, gives a different one.
        const QString home = SingleInstance::defaultSocketPath(u"/home/ann/.config/Vantro/Vantro.ini"_s);
        QCOMPARE(SingleInstance::defaultSocketPath(u"/home/ann/.config/Vantro/Vantro.ini"_s), home);
        QVERIFY(home != SingleInstance::defaultSocketPath(u"/tmp/vantro-demo.1/config/Vantro/Vantro.ini"_s));
        QVERIFY(home != SingleInstance::defaultSocketPath());
        QVERIFY(QFileInfo(home).fileName().startsWith(u"org.example.vantro-"_s));
        QVERIFY(home.endsWith(u".instance"_s));
    }

private:
    // Replaced in init(), which removes the previous test's folder and the files left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

// No widgets are needed; the event loop alone carries the local socket traffic.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
