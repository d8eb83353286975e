#include "platform/TrayShell.h"

#include "tray/cSysTray.h"
#include "tray/mSysTray.h"

TrayShell::TrayShell(QObject *parent)
    : QObject(parent)
{
}

TrayShell::~TrayShell() = default;

quint32 TrayShell::createWindow()
{
    // Window handles are even, like native ones, and never reused while the shell lives.
    const quint32 hWnd = m_nextWindow;
    m_nextWindow += 2;
    m_windows.emplace(hWnd, Window {});
    return hWnd;
}

void TrayShell::destroyWindow(quint32 hWnd)
{
    m_windows.erase(hWnd);
}

void TrayShell::setWindowUserData(quint32 hWnd, cSysTray *control)
{
    if (auto it = m_windows.find(hWnd); it != m_windows.end())
        it->second.userData = control;
}

cSysTray *TrayShell::windowUserData(quint32 hWnd) const
{
    const auto it = m_windows.find(hWnd);
    return it == m_windows.end() ? nullptr : qobject_cast<cSysTray *>(it->second.userData.data());
}

void TrayShell::setTrayWindowProc(quint32 hWnd, bool routed)
{
    if (auto it = m_windows.find(hWnd); it != m_windows.end())
        it->second.trayProc = routed;
}

bool TrayShell::hasTrayWindowProc(quint32 hWnd) const
{
    const auto it = m_windows.find(hWnd);
    return it != m_windows.end() && it->second.trayProc;
}

qint32 TrayShell::sendMessage(quint32 hWnd, quint32 message, qint32 wParam, qint32 lParam)
{
    if (hasTrayWindowProc(hWnd))
        return mSysTray::TrayWndProc(*this, hWnd, message, wParam, lParam);
    return defaultWindowProc(hWnd, message, wParam, lParam);
}

qint32 TrayShell::defaultWindowProc(quint32, quint32, qint32, qint32)
{
    return 0;
}
