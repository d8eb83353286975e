/*
 * Routes the tray callback to the control found in the window's user data; qobject_cast gives null
 * for a missing owner or one of another type, which then gets only the default handling.
 */
#include "tray/mSysTray.h"

#include "platform/NotifyIconData.h"
#include "platform/TrayShell.h"
#include "tray/cSysTray.h"

namespace mSysTray {

qint32 TrayWndProc(TrayShell &shell, quint32 hWnd, quint32 uMsg, qint32 wParam, qint32 lParam)
{
    if (uMsg == NotifyIconData::CallbackMessage) {
        if (auto *control = qobject_cast<cSysTray *>(shell.windowUserData(hWnd)))
            control->TrayMessage(lParam, wParam);
    }
    return TrayShell::defaultWindowProc(hWnd, uMsg, wParam, lParam);
}

} // namespace mSysTray
