#include "desktop/WakeWatch.h"

using namespace Qt::StringLiterals;

WakeWatch::WakeWatch(const QDBusConnection &systemBus, bool network, QObject *parent)
    : QObject(parent)
{
    if (systemBus.isConnected()) {
        // QDBusConnection keeps its own copy of the connection; a temporary is enough.
        QDBusConnection bus = systemBus;
        m_watchesSleep = bus.connect(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
            u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s, this, SLOT(onPrepareForSleep(bool)));
    }
    if (network && (QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend())
        && QNetworkInformation::instance()->supports(QNetworkInformation::Feature::Reachability)) {
        m_network = QNetworkInformation::instance();
        m_reachability = m_network->reachability();
        connect(m_network, &QNetworkInformation::reachabilityChanged, this, &WakeWatch::reachabilityChanged);
    }
}

void WakeWatch::reachabilityChanged(QNetworkInformation::Reachability reachability)
{
    const bool back = reachability == QNetworkInformation::Reachability::Online
        && m_reachability != QNetworkInformation::Reachability::Online;
    m_reachability = reachability;
    if (back)
        emit woke(Reason::NetworkBack);
}

void WakeWatch::onPrepareForSleep(bool start)
{
    if (start)
        return;
    // Where the backend says the network is still away, its coming back is the moment to check:
    // a check now would only fail (and say so in a box). Without a backend it stays unknown.
    if (m_reachability != QNetworkInformation::Reachability::Online
        && m_reachability != QNetworkInformation::Reachability::Unknown)
        return;
    emit woke(Reason::Resumed);
}
