// The window procedure through which the shell's callback messages reach a tray control.
#pragma once

#include <QtGlobal>

class TrayShell;

namespace mSysTray {

// Hands the tray callback message (wParam: icon id, lParam: mouse message) to the control kept in
// the window's user-data slot, then lets the window's plain handling go on for every message.
qint32 TrayWndProc(TrayShell &shell, quint32 hWnd, quint32 uMsg, qint32 wParam, qint32 lParam);

} // namespace mSysTray
