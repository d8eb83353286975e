/*
 * Stands in for the desktop notification service over D-Bus. start() opens a named private
 * connection, exports this object's scriptable slots and signals at the standard object path, and
 * takes the service name; stop() gives both up and closes the connection. Notify records each call
 * with the id it hands out and, while holding is on, keeps the reply back until releaseReplies()
 * sends it.
 */
#include "desktop/NotificationServiceDouble.h"

using namespace Qt::StringLiterals;

namespace {

const QString ConnectionName = u"notification-service-double"_s;
const QString ServiceName = u"org.freedesktop.Notifications"_s;
const QString ObjectPath = u"/org/freedesktop/Notifications"_s;

} // namespace

NotificationServiceDouble::NotificationServiceDouble(QObject *parent)
    : QObject(parent)
{
}

NotificationServiceDouble::~NotificationServiceDouble()
{
    stop();
}

bool NotificationServiceDouble::start(const QString &address, QString *error)
{
    // Starting again first drops any earlier connection and service name.
    stop();
    m_connection = QDBusConnection::connectToBus(address, ConnectionName);
    if (!m_connection.isConnected()) {
        *error = u"cannot connect to the bus: "_s + m_connection.lastError().message();
        return false;
    }
    if (!m_connection.registerObject(ObjectPath, this,
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals)
        || !m_connection.registerService(ServiceName)) {
        *error = u"cannot own the notification service: "_s + m_connection.lastError().message();
        return false;
    }
    return true;
}

void NotificationServiceDouble::stop()
{
    if (!m_connection.isConnected())
        return;
    m_connection.unregisterService(ServiceName);
    m_connection.unregisterObject(ObjectPath);
    // Drops this object's handle on the named connection before disconnectFromBus closes that
    // connection by name.
    m_connection = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(ConnectionName);
}

void NotificationServiceDouble::releaseReplies()
{
    m_holding = false;
    // Held replies go out in the order their calls arrived, on the same connection.
    for (const QDBusMessage &reply : std::as_const(m_heldReplies))
        m_connection.send(reply);
    m_heldReplies.clear();
}

uint NotificationServiceDouble::Notify(const QString &appName, uint replacesId, const QString &appIcon,
    const QString &summary, const QString &body, const QStringList &actions, const QVariantMap &hints,
    int expireTimeout)
{
    // A nonzero replacesId keeps its id only if some recorded notification already has it.
    // Otherwise a fresh id is taken, so replacesId 7 with nothing recorded gets ++m_lastId. Every
    // call is appended, replacements included.
    const bool replaces = replacesId != 0
        && std::any_of(m_notifications.begin(), m_notifications.end(),
            [&](const Notification &shown) { return shown.id == replacesId; });
    const uint id = replaces ? replacesId : ++m_lastId;
    m_notifications.append(
        Notification { appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, id });
    if (m_holding) {
        // setDelayedReply keeps QtDBus from sending the return value now. The reply built from the
        // incoming message is stored, carrying the same id, for releaseReplies.
        setDelayedReply(true);
        m_heldReplies.append(message().createReply(id));
    }
    emit notified();
    return id;
}

QString NotificationServiceDouble::GetServerInformation(
    QString &vendor, QString &version, QString &specVersion)
{
    vendor = u"Vantro tests"_s;
    version = u"1"_s;
    specVersion = u"1.2"_s;
    return u"notification-service-double"_s;
}
