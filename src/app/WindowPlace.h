// Where the main window may be put back: only where the window system lets a program place its
// windows (not under Wayland), and only on a screen that is there now.
#pragma once

#include <QPoint>
#include <QRect>

namespace WindowPlace {

bool canPlaceWindows();
// Whether a window of this frame can be grabbed there: a good part of its top edge (where the
// title bar is) lies on one of the screens.
bool isOnAScreen(const QRect &frame);

} // namespace WindowPlace
