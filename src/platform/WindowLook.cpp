/*
 * Three free helpers for the windows' shared look and placing: a font of one fixed family,
 * centring by frame geometry, and raising a window with focus.
 */
#include "platform/WindowLook.h"

#include <QScreen>
#include <QWidget>

using namespace Qt::StringLiterals;

QFont comicSans(qreal points, bool bold, bool italic)
{
    QFont font(u"Comic Sans MS"_s);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void centreOnScreen(QWidget &window)
{
    // A window that is not yet on any screen is left where it is.
    const QScreen *where = window.screen();
    if (!where)
        return;
    QRect placed = window.frameGeometry();
    placed.moveCenter(where->availableGeometry().center());
    window.move(placed.topLeft());
}

void bringToFront(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}
