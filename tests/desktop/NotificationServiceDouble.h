// A notification service for tests: owns org.freedesktop.Notifications on the private session
// bus through a connection of its own, records every Notify, can hold its replies back, and
// sends ActionInvoked and NotificationClosed when a test asks.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class NotificationServiceDouble : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        uint id = 0; // the id the reply gave (or will give)
    };

    explicit NotificationServiceDouble(QObject *parent = nullptr);
    ~NotificationServiceDouble() override;

    // Connects to the bus at address and takes the service name.
    bool start(const QString &address, QString *error);
    void stop();

    void setCapabilities(const QStringList &capabilities) { m_capabilities = capabilities; }
    // Held Notify calls get their reply only at releaseReplies().
    void holdReplies() { m_holding = true; }
    void releaseReplies();

    void invokeAction(uint id, const QString &actionKey) { emit ActionInvoked(id, actionKey); }
    void closeNotification(uint id, uint reason) { emit NotificationClosed(id, reason); }

    const QList<Notification> &notifications() const { return m_notifications; }

public slots:
    Q_SCRIPTABLE uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
        const QString &summary, const QString &body, const QStringList &actions, const QVariantMap &hints,
        int expireTimeout);
    Q_SCRIPTABLE QStringList GetCapabilities() { return m_capabilities; }
    Q_SCRIPTABLE void CloseNotification(uint id) { emit NotificationClosed(id, 3); }
    Q_SCRIPTABLE QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

signals:
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString &actionKey);
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);
    // For the test: a Notify call arrived.
    void notified();

private:
    QDBusConnection m_connection { QString() };
    QStringList m_capabilities { QStringLiteral("actions"), QStringLiteral("body"),
        QStringLiteral("body-markup") };
    QList<Notification> m_notifications;
    bool m_holding = false;
    QList<QDBusMessage> m_heldReplies;
    uint m_lastId = 0;
};
