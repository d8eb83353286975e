// One Vantro per user session: the first start listens on a local socket, a later start finds it
// there, asks it to come forward and ends.
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // socketPath: an absolute path for the local socket; defaultSocketPath() for the program.
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/<id>.instance (private to the user's session), else a name with the user
    // id in the temporary folder. With a profile (the settings file), one instance per profile:
    // a short digest of it joins the name, so a second settings folder (the demo's) runs beside.
    static QString defaultSocketPath() { return defaultSocketPath(QString()); }
    static QString defaultSocketPath(const QString &profile);

    // true when no other instance runs: this one now listens and emits activationRequested when a
    // later start knocks. A socket file left by a crashed instance is taken over. Where the socket
    // cannot be made at all, true as well (better two instances than none).
    // false when another instance answers: call notifyRunning() and end.
    bool claim();

    // Asks the running instance to come forward; true when the request was handed over.
    bool notifyRunning();

    QString socketPath() const { return m_path; }

signals:
    void activationRequested();

private:
    void serveConnection(QLocalSocket *peer);

    QString m_path;
    QLocalServer m_server;
    // The connection to the running instance that claim() found.
    QLocalSocket m_running;
};
