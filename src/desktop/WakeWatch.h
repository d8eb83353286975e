// Tells when the machine has probably been away from the mail server for a while: the network
// came back (the network information backend reports reachability turning online), or the
// machine resumed from sleep (logind's PrepareForSleep(false) on the system bus). Either source
// may be missing (no backend, no system bus); then that one stays silent.
#pragma once

#include <QDBusConnection>
#include <QNetworkInformation>
#include <QObject>

class WakeWatch : public QObject {
    Q_OBJECT
public:
    enum class Reason { NetworkBack, Resumed };
    Q_ENUM(Reason)

    // Watches logind on systemBus and, when network is set, the default network information
    // backend (process-wide, loaded here when it is not yet).
    explicit WakeWatch(const QDBusConnection &systemBus = QDBusConnection::systemBus(), bool network = true,
        QObject *parent = nullptr);

    bool watchesSleep() const { return m_watchesSleep; }
    bool watchesNetwork() const { return m_network != nullptr; }

    // A new reachability from the backend; online after anything else is "network back".
    void reachabilityChanged(QNetworkInformation::Reachability reachability);

signals:
    void woke(WakeWatch::Reason reason);

private slots:
    // By name: QtDBus connects bus signals through the old-style signature only.
    void onPrepareForSleep(bool start);

private:
    QNetworkInformation *m_network = nullptr;
    QNetworkInformation::Reachability m_reachability = QNetworkInformation::Reachability::Unknown;
    bool m_watchesSleep = false;
};
