#include "app/WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Enough of the title bar to take hold of the window with the mouse.
constexpr int GripPixels = 48;

} // namespace

bool WindowPlace::canPlaceWindows()
{
    // Wayland compositors place windows themselves and report no place back.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool WindowPlace::isOnAScreen(const QRect &frame)
{
    const QRect topEdge(frame.topLeft(), QSize(frame.width(), GripPixels));
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect shared = topEdge.intersected(screen->availableGeometry());
        if (shared.width() >= std::min(GripPixels, frame.width()) && shared.height() > 0)
            return true;
    }
    return false;
}
