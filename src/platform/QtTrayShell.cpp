/*
 * Keeps one QSystemTrayIcon per window and icon id, made, changed and removed by notify-icon
 * records. Pictures are handed out as numbered handles that the records name. Menus are kept by
 * the same key, so one set before its icon exists is attached when the icon is added. Activations
 * of an icon become the shell's mouse messages, sent to the owning window with the callback
 * message the record gave.
 */
#include "platform/QtTrayShell.h"

#include "platform/NotifyIconData.h"
#include "platform/TrayMouseEvent.h"

#include <QList>

QtTrayShell::QtTrayShell(QObject *parent)
    : TrayShell(parent)
{
}

QtTrayShell::~QtTrayShell() = default;

bool QtTrayShell::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

quint32 QtTrayShell::iconHandle(const QIcon &icon)
{
    // A null icon gets handle 0, which names no picture; others get a fresh number from 0x20000
    // upward, one per call.
    if (icon.isNull())
        return 0;
    const quint32 handle = m_nextPicture++;
    m_pictures.emplace(handle, icon);
    return handle;
}

void QtTrayShell::releaseIcon(quint32 handle)
{
    m_pictures.erase(handle);
}

void QtTrayShell::setIconMenu(quint32 hWnd, quint32 uID, QMenu *menu)
{
    // Stored even when no icon exists yet; NimAdd attaches it later.
    m_menus[{ hWnd, uID }] = menu;
    if (QSystemTrayIcon *icon = trayIcon(hWnd, uID))
        icon->setContextMenu(menu);
}

bool QtTrayShell::showIconMessage(quint32 hWnd, quint32 uID, const QString &title, const QString &text)
{
    QSystemTrayIcon *icon = trayIcon(hWnd, uID);
    // False when the key has no icon or the tray cannot show messages.
    if (!icon || !QSystemTrayIcon::supportsMessages())
        return false;
    icon->showMessage(title, text, QSystemTrayIcon::Information);
    return true;
}

QIcon QtTrayShell::picture(quint32 handle) const
{
    const auto it = m_pictures.find(handle);
    return it == m_pictures.end() ? QIcon() : it->second;
}

QSystemTrayIcon *QtTrayShell::trayIcon(quint32 hWnd, quint32 uID) const
{
    const auto it = m_entries.find({ hWnd, uID });
    return it == m_entries.end() ? nullptr : it->second.icon;
}

bool QtTrayShell::notifyIcon(quint32 message, const QByteArray &bytes)
{
    const std::optional<NotifyIconData> record = NotifyIconData::fromBytes(bytes);
    // Refused unless the bytes are exactly 88 long and the record's own cbSize says 88 too.
    if (!record || record->cbSize != NotifyIconData::RecordSize)
        return false;
    const Key key { record->hWnd, record->uID };
    const auto it = m_entries.find(key);

    switch (message) {
    case NotifyIconData::NimAdd: {
        // A second add for the same window and id is refused.
        if (it != m_entries.end())
            return false;
        Entry entry;
        entry.icon = new QSystemTrayIcon(this);
        if (record->uFlags & NotifyIconData::NifIcon)
            entry.icon->setIcon(picture(record->hIcon));
        if (record->uFlags & NotifyIconData::NifTip)
            entry.icon->setToolTip(record->tip());
        if (record->uFlags & NotifyIconData::NifMessage) {
            entry.callbackMessage = record->uCallbackMessage;
            connect(entry.icon, &QSystemTrayIcon::activated, this,
                [this, key](QSystemTrayIcon::ActivationReason reason) { activated(key, reason); });
        }
        if (const auto menu = m_menus.find(key); menu != m_menus.end())
            entry.icon->setContextMenu(menu->second);
        m_entries.emplace(key, entry);
        entry.icon->show();
        return true;
    }
    case NotifyIconData::NimModify:
        if (it == m_entries.end())
            return false;
        // Only the fields named in uFlags change; the rest stay as they were.
        if (record->uFlags & NotifyIconData::NifIcon)
            it->second.icon->setIcon(picture(record->hIcon));
        if (record->uFlags & NotifyIconData::NifTip)
            it->second.icon->setToolTip(record->tip());
        if (record->uFlags & NotifyIconData::NifMessage)
            it->second.callbackMessage = record->uCallbackMessage;
        return true;
    case NotifyIconData::NimDelete: {
        if (it == m_entries.end())
            return false;
        QSystemTrayIcon *icon = it->second.icon;
        // Erased before hiding, so any lookup from here on finds no icon for the key.
        m_entries.erase(it);
        icon->hide();
        // The request may come from a handler of this very icon's activation.
        icon->disconnect(this);
        // deleteLater lets that handler return before the icon goes.
        icon->deleteLater();
        return true;
    }
    default:
        // Any other message number is refused.
        return false;
    }
}

// The mouse messages a click produces in the shell: a click is a press and a release, a double
// click its own message. Only the tray icon's press reasons are known here, so there is no move.
void QtTrayShell::activated(Key key, QSystemTrayIcon::ActivationReason reason)
{
    QList<qint32> messages;
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // Example: a left click (Trigger) sends WmLButtonDown then WmLButtonUp; Unknown sends
        // nothing.
        messages = { TrayMouseEvent::WmLButtonDown, TrayMouseEvent::WmLButtonUp };
        break;
    case QSystemTrayIcon::DoubleClick:
        messages = { TrayMouseEvent::WmLButtonDblClk };
        break;
    case QSystemTrayIcon::Context:
        messages = { TrayMouseEvent::WmRButtonDown, TrayMouseEvent::WmRButtonUp };
        break;
    case QSystemTrayIcon::MiddleClick:
        messages = { TrayMouseEvent::WmMButtonDown, TrayMouseEvent::WmMButtonUp };
        break;
    case QSystemTrayIcon::Unknown:
        break;
    }
    for (const qint32 mouseMessage : messages) {
        // A handler may take the icon out of the tray between the two messages.
        const auto it = m_entries.find(key);
        // A callback message of 0 stops it before anything is sent.
        if (it == m_entries.end() || it->second.callbackMessage == 0)
            return;
        // The window is the key's hWnd; the icon id and the mouse message travel as the two
        // parameters.
        sendMessage(key.first, it->second.callbackMessage, qint32(key.second), mouseMessage);
    }
}
