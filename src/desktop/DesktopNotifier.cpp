#include "desktop/DesktopNotifier.h"

#include "desktop/DesktopIdentity.h"
#include "desktop/NotificationText.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

const QString Service = u"org.freedesktop.Notifications"_s;
const QString Path = u"/org/freedesktop/Notifications"_s;
const QString Interface = u"org.freedesktop.Notifications"_s;
// A service that does not answer within this time is treated as absent; the fallback shows the news.
constexpr int CallTimeoutMs = 5000;
// "Let the server decide" in the notification protocol.
constexpr int DefaultExpiry = -1;

QDBusMessage methodCall(const QString &method)
{
    return QDBusMessage::createMethodCall(Service, Path, Interface, method);
}

} // namespace

QString DesktopNotifier::showHeadersAction()
{
    return u"show-headers"_s;
}

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    m_bus.connect(Service, Path, Interface, u"ActionInvoked"_s, this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(
        Service, Path, Interface, u"NotificationClosed"_s, this, SLOT(onNotificationClosed(uint, uint)));
}

void DesktopNotifier::setFallback(Fallback fallback)
{
    m_fallback = std::move(fallback);
}

void DesktopNotifier::notifyNewMail(int newCount, const QList<MailSummary> &newest)
{
    if (newCount < 1)
        return;
    enqueue(
        Request { newCount, newest.first(std::min(newest.size(), NotificationText::MaxListed)), m_fallback });
}

void DesktopNotifier::notifyCountOnly(int newCount)
{
    if (newCount < 1)
        return;
    enqueue(Request { newCount, {}, m_fallback });
}

void DesktopNotifier::enqueue(Request request)
{
    if (m_sending) {
        m_waiting = std::move(request);
        return;
    }
    m_sending = std::move(request);
    // The capabilities decide whether the body may hold markup. Asking every time costs one round
    // trip a check and follows a service that was replaced meanwhile; a failure here also tells
    // that no service is on the bus.
    auto *watcher
        = new QDBusPendingCallWatcher(m_bus.asyncCall(methodCall(u"GetCapabilities"_s), CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QStringList> reply = *call;
        if (reply.isError()) {
            fallBack();
            return;
        }
        sendNotify(reply.value());
    });
}

void DesktopNotifier::sendNotify(const QStringList &capabilities)
{
    const bool markup = capabilities.contains(u"body-markup"_s);
    QDBusMessage call = methodCall(u"Notify"_s);
    call << DesktopIdentity::displayName() << notificationId() << DesktopIdentity::iconName()
         << NotificationText::summary(m_sending->newCount)
         << NotificationText::body(m_sending->newest, markup)
         << QStringList { showHeadersAction(), u"Show headers"_s }
         // Our own alert plays the new-mail sound (or clip): the service adds none of its own.
         << QVariantMap { { u"desktop-entry"_s, DesktopIdentity::desktopFileName() },
                { u"category"_s, u"email.arrived"_s }, { u"suppress-sound"_s, true } }
         << DefaultExpiry;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *pending) {
        pending->deleteLater();
        const QDBusPendingReply<uint> reply = *pending;
        if (reply.isError()) {
            fallBack();
            return;
        }
        m_id = reply.value();
        m_open = true;
        finishRequest();
    });
}

void DesktopNotifier::fallBack()
{
    if (m_sending->fallback)
        m_sending->fallback(
            NotificationText::summary(m_sending->newCount), NotificationText::body(m_sending->newest, false));
    finishRequest();
}

void DesktopNotifier::finishRequest()
{
    m_sending.reset();
    if (m_waiting) {
        Request next = std::move(*m_waiting);
        m_waiting.reset();
        enqueue(std::move(next));
    }
}

void DesktopNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    if (id != 0 && id == m_id && actionKey == showHeadersAction())
        emit showHeadersRequested();
}

void DesktopNotifier::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason)
    if (id == 0 || id != m_id || !m_open)
        return;
    // Replacing a closed notification is not defined by the protocol: the next one starts afresh.
    m_open = false;
    emit notificationClosed();
}
