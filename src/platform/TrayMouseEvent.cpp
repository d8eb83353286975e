/*
 * Maps the shell's mouse message number to a kind and a button with one switch; middle-button and
 * unknown numbers fall to the default case and give None with button 0.
 */
#include "platform/TrayMouseEvent.h"

TrayMouseEvent TrayMouseEvent::fromMessage(qint32 lParam)
{
    switch (lParam) {
    case WmMouseMove:
        return { Move, 0 };
    case WmLButtonDown:
        return { Down, LeftButton };
    case WmLButtonUp:
        return { Up, LeftButton };
    case WmLButtonDblClk:
        return { DblClick, LeftButton };
    case WmRButtonDown:
        return { Down, RightButton };
    case WmRButtonUp:
        return { Up, RightButton };
    case WmRButtonDblClk:
        return { DblClick, RightButton };
    default:
        return {};
    }
}
