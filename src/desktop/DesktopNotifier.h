// New-mail notifications through the desktop's notification service (org.freedesktop.Notifications
// over D-Bus): one notification that every later check replaces, with an action that opens the
// header list, and a fallback (the tray's balloon) where no service answers.
#pragma once

#include "desktop/MailSummary.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // Shown instead where no notification service answers: a title and plain text, never markup.
    using Fallback = std::function<void(const QString &title, const QString &text)>;

    // The action key of "Show headers", as the service reports it back in ActionInvoked.
    static QString showHeadersAction();

    explicit DesktopNotifier(
        const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void setFallback(Fallback fallback);

    // newest: the newest messages, newest first; the first five are listed. Nothing is sent for a
    // count below 1. Calls never wait for the service: a call that comes while an earlier one is
    // still on its way is sent after it, so it replaces it on screen.
    void notifyNewMail(int newCount, const QList<MailSummary> &newest);
    // When the headers could not be fetched: the count alone.
    void notifyCountOnly(int newCount);

    // The service's id of our notification; 0 before the first one and after it was closed.
    uint notificationId() const { return m_open ? m_id : 0; }

signals:
    void showHeadersRequested();
    // Our notification left the screen (expired, dismissed or closed by the service).
    void notificationClosed();

private slots:
    // Slots by name: QtDBus connects bus signals through the old-style signature only.
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Request {
        int newCount = 0;
        QList<MailSummary> newest;
        Fallback fallback; // the one set when the request was made
    };

    void enqueue(Request request);
    void sendNotify(const QStringList &capabilities);
    void fallBack();
    void finishRequest();

    QDBusConnection m_bus;
    Fallback m_fallback;
    // The id the service last gave us. It stays known after the notification closed, since some
    // services report the closing before the action that closed it.
    uint m_id = 0;
    bool m_open = false;
    // The request on its way (capabilities asked, then Notify), and the latest one that came
    // meanwhile: an older waiting one would be replaced at once, so it is dropped.
    std::optional<Request> m_sending;
    std::optional<Request> m_waiting;
};
