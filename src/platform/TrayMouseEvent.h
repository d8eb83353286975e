// The mouse messages the tray shell reports for an icon, and the control event each one raises.
#pragma once

#include <QtGlobal>

struct TrayMouseEvent {
    // Mouse message numbers as the shell reports them in lParam of the callback message.
    enum MouseMessage : qint32 {
        WmMouseMove = 512,
        WmLButtonDown = 513,
        WmLButtonUp = 514,
        WmLButtonDblClk = 515,
        WmRButtonDown = 516,
        WmRButtonUp = 517,
        WmRButtonDblClk = 518,
        WmMButtonDown = 519,
        WmMButtonUp = 520,
        WmMButtonDblClk = 521,
    };
    enum Kind { None, Move, Down, Up, DblClick };
    static constexpr qint16 LeftButton = 1;
    static constexpr qint16 RightButton = 2;

    Kind kind = None;
    qint16 button = 0; // 1 left, 2 right; 0 for a move or nothing

    // Each message maps on its own; the middle button and unknown numbers map to nothing.
    static TrayMouseEvent fromMessage(qint32 lParam);

    friend bool operator==(const TrayMouseEvent &, const TrayMouseEvent &) = default;
};
