/*
 * Keeps a map from handed-out window numbers to each window's borrowed owner and optional
 * procedure. sendMessage looks the number up and calls the procedure if one is set. Otherwise,
 * including for an unknown number, it falls back to the default handling, which answers 0. The
 * notification-area operations themselves are left to subclasses.
 */
#include "platform/TrayShell.h"

TrayShell::TrayShell(QObject *parent)
    : QObject(parent)
{
}

TrayShell::~TrayShell() = default;

quint32 TrayShell::createWindow()
{
    // Window handles are even, like native ones, and never reused while the shell lives.
    const quint32 hWnd = m_nextWindow;
    // Stepping by 2 keeps every handle even: 0x10010, then 0x10012, and so on.
    m_nextWindow += 2;
    m_windows.emplace(hWnd, Window {});
    return hWnd;
}

void TrayShell::destroyWindow(quint32 hWnd)
{
    m_windows.erase(hWnd);
}

void TrayShell::setWindowUserData(quint32 hWnd, QObject *owner)
{
    if (auto it = m_windows.find(hWnd); it != m_windows.end())
        it->second.userData = owner;
}

QObject *TrayShell::windowUserData(quint32 hWnd) const
{
    const auto it = m_windows.find(hWnd);
    // QPointer turns null once the owner is destroyed, so a deleted owner reads as nullptr without
    // anyone clearing the slot.
    return it == m_windows.end() ? nullptr : it->second.userData.data();
}

void TrayShell::setTrayWindowProc(quint32 hWnd, WindowProc proc)
{
    if (auto it = m_windows.find(hWnd); it != m_windows.end())
        it->second.proc = std::move(proc);
}

bool TrayShell::hasTrayWindowProc(quint32 hWnd) const
{
    const auto it = m_windows.find(hWnd);
    return it != m_windows.end() && it->second.proc;
}

qint32 TrayShell::sendMessage(quint32 hWnd, quint32 message, qint32 wParam, qint32 lParam)
{
    // The procedure is copied: it may take itself out of the window while it runs.
    const auto it = m_windows.find(hWnd);
    if (it != m_windows.end() && it->second.proc) {
        const WindowProc proc = it->second.proc;
        return proc(hWnd, message, wParam, lParam);
    }
    return defaultWindowProc(hWnd, message, wParam, lParam);
}

qint32 TrayShell::defaultWindowProc(quint32, quint32, qint32, qint32)
{
    return 0;
}
