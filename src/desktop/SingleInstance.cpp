#include "desktop/SingleInstance.h"

#include "desktop/DesktopIdentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray Knock = "activate\n";
// Connecting to a listening local socket succeeds at once; this only bounds a wedged peer.
constexpr int WaitMs = 2000;
// The length limit of a local socket's path (sun_path, with its terminating NUL).
constexpr qsizetype MaxSocketPath = 107;

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent)
    , m_path(std::move(socketPath))
{
    // No socket options: with any access option QLocalServer binds in a temporary folder and
    // renames the socket into place, over a running instance's socket instead of failing. The
    // runtime folder is the user's own; in the temporary folder the umask keeps others out.
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server.nextPendingConnection())
            serveConnection(peer);
    });
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath(const QString &profile)
{
    QString base = DesktopIdentity::applicationId();
    if (!profile.isEmpty())
        base += u'-'
            + QString::fromLatin1(
                QCryptographicHash::hash(profile.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
    const QString name = base + u".instance"_s;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        const QString path = QDir(runtime).absoluteFilePath(name);
        if (path.toLocal8Bit().size() <= MaxSocketPath)
            return path;
    }
    return QDir(QDir::tempPath()).absoluteFilePath(u"%1-%2.instance"_s.arg(base).arg(::getuid()));
}

bool SingleInstance::claim()
{
    // Two starts at the same moment must not both find the socket stale and take turns removing
    // each other's; the lock makes the look and the take-over one step. QLockFile removes a lock
    // whose process has died.
    QLockFile lock(m_path + u".lock"_s);
    if (!lock.tryLock(WaitMs))
        qWarning("SingleInstance: cannot lock %s: %d", qPrintable(lock.fileName()), int(lock.error()));

    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_server.listen(m_path))
            return true;
        if (m_server.serverError() != QAbstractSocket::AddressInUseError)
            break;
        m_running.connectToServer(m_path);
        if (m_running.waitForConnected(WaitMs))
            return false;
        const QLocalSocket::LocalSocketError error = m_running.error();
        m_running.abort();
        if (error != QLocalSocket::ConnectionRefusedError && error != QLocalSocket::ServerNotFoundError)
            return false; // something is there that we may not touch; assume it is the running one
        // Nobody answers: the file is left from an instance that ended without removing it.
        QLocalServer::removeServer(m_path);
    }
    qWarning(
        "SingleInstance: cannot listen on %s: %s", qPrintable(m_path), qPrintable(m_server.errorString()));
    return true;
}

bool SingleInstance::notifyRunning()
{
    if (m_running.state() != QLocalSocket::ConnectedState) {
        m_running.connectToServer(m_path);
        if (!m_running.waitForConnected(WaitMs))
            return false;
    }
    m_running.write(Knock);
    const bool written = m_running.waitForBytesWritten(WaitMs) || m_running.bytesToWrite() == 0;
    m_running.disconnectFromServer();
    return written;
}

void SingleInstance::serveConnection(QLocalSocket *peer)
{
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        // Only a whole knock counts; anything else (or too much) ends the connection.
        if (peer->bytesAvailable() < Knock.size())
            return;
        const bool knocked = peer->read(Knock.size()) == Knock;
        peer->abort();
        if (knocked)
            emit activationRequested();
    });
}
