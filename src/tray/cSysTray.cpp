/*
 * Takes one window number from the shell in the constructor and destroys it in the destructor,
 * sending notify-icon records through it to add, change or delete the single icon. m_inTray is the
 * wanted state and m_iconAdded whether the shell was told of the icon; icon and tip changes send a
 * modify only while the icon is added. Entering the tray installs a window procedure and puts this
 * object in the window's user data, which is how callback messages reach TrayMessage.
 */
#include "tray/cSysTray.h"

#include "platform/NotifyIconData.h"
#include "platform/TrayMouseEvent.h"
#include "platform/TrayShell.h"
#include "tray/mSysTray.h"

cSysTray::cSysTray(TrayShell &shell, QObject *parent)
    : QObject(parent)
    , m_shell(&shell)
    , m_hWnd(shell.createWindow())
{
}

cSysTray::~cSysTray()
{
    // The icon leaves the tray with the control; the host is not told any more.
    if (m_inTray && m_iconAdded) {
        DeleteIcon();
        if (m_shell)
            m_shell->setTrayWindowProc(m_hWnd, {});
    }
    if (m_shell) {
        if (m_iconHandle != 0)
            m_shell->releaseIcon(m_iconHandle);
        m_shell->destroyWindow(m_hWnd);
    }
}

TrayShell *cSysTray::shell() const
{
    return m_shell.data();
}

void cSysTray::setTrayIcon(const QIcon &icon, PictureType type)
{
    if (icon.isNull() || type != PictureType::Icon)
        return;
    // The new handle is taken and sent before the old one is released, so the record last sent
    // never names a released handle.
    const quint32 previous = m_iconHandle;
    m_iconHandle = m_shell ? m_shell->iconHandle(icon) : 0;
    m_trayIcon = icon;
    if (m_iconAdded)
        notify(NotifyIconData::NimModify, NotifyIconData::NifIcon);
    if (previous != 0 && m_shell)
        m_shell->releaseIcon(previous);
}

void cSysTray::setTrayTip(const QString &tip)
{
    m_trayTip = tip;
    // An empty tip is sent too: it clears the one the shell shows.
    if (m_iconAdded)
        notify(NotifyIconData::NimModify, NotifyIconData::NifTip);
}

void cSysTray::setInTray(bool show)
{
    if (show == m_inTray)
        return;
    if (show) {
        if (m_shell) {
            // The procedure captures a raw shell pointer; it is stored in the shell's own window
            // map, so it cannot outlive the shell.
            TrayShell *shell = m_shell;
            m_shell->setTrayWindowProc(
                m_hWnd, [shell](quint32 hWnd, quint32 message, qint32 wParam, qint32 lParam) {
                    return mSysTray::TrayWndProc(*shell, hWnd, message, wParam, lParam);
                });
            m_shell->setWindowUserData(m_hWnd, this);
        }
        AddIcon();
        // Set whatever the shell answers, since notifyIcon's result is ignored.
        m_iconAdded = true;
    } else if (m_iconAdded) {
        // Reached only when the icon was added; switching off an icon that was never added only
        // records the new state.
        DeleteIcon();
        if (m_shell)
            m_shell->setTrayWindowProc(m_hWnd, {});
        m_iconAdded = false;
    }
    m_inTray = show;
}

void cSysTray::setContextMenu(QMenu *menu)
{
    if (m_shell)
        m_shell->setIconMenu(m_hWnd, IconId, menu);
}

bool cSysTray::showMessage(const QString &title, const QString &text)
{
    return m_shell && m_iconAdded && m_shell->showIconMessage(m_hWnd, IconId, title, text);
}

void cSysTray::AddIcon()
{
    // NifMessage is always set so the shell learns the callback message; icon and tip go only when
    // there is something to send, so an add before any tip carries NifMessage|NifIcon.
    quint32 flags = NotifyIconData::NifMessage;
    if (!m_trayIcon.isNull())
        flags |= NotifyIconData::NifIcon;
    if (!m_trayTip.isEmpty())
        flags |= NotifyIconData::NifTip;
    notify(NotifyIconData::NimAdd, flags);
}

void cSysTray::DeleteIcon()
{
    notify(NotifyIconData::NimDelete, 0);
}

// Every record carries its size, the window and the icon id; the other fields only when flagged.
void cSysTray::notify(quint32 message, quint32 flags)
{
    if (!m_shell)
        return;
    NotifyIconData record;
    record.cbSize = NotifyIconData::RecordSize;
    record.hWnd = m_hWnd;
    record.uID = IconId;
    record.uFlags = flags;
    if (flags & NotifyIconData::NifMessage)
        record.uCallbackMessage = NotifyIconData::CallbackMessage;
    if (flags & NotifyIconData::NifIcon)
        record.hIcon = m_iconHandle;
    if (flags & NotifyIconData::NifTip)
        record.setTip(m_trayTip);
    m_shell->notifyIcon(message, record.toBytes());
}

void cSysTray::TrayMessage(qint32 lParam, qint32 wParam)
{
    const TrayMouseEvent event = TrayMouseEvent::fromMessage(lParam);
    switch (event.kind) {
    case TrayMouseEvent::Move:
        emit MouseMove(wParam);
        break;
    case TrayMouseEvent::Down:
        emit MouseDown(event.button, wParam);
        break;
    case TrayMouseEvent::Up:
        emit MouseUp(event.button, wParam);
        break;
    case TrayMouseEvent::DblClick:
        emit MouseDblClick(event.button, wParam);
        break;
    case TrayMouseEvent::None:
        break;
    }
}
