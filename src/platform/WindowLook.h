// Small pieces of look and placing that the windows share: the forms' font, centring a window
// and bringing one to the front.
#pragma once

#include <QFont>

class QWidget;

// The forms' "Comic Sans MS" at the given size; where it is not installed, the font system
// picks its look-alike.
QFont comicSans(qreal points, bool bold = false, bool italic = false);

// Puts the window, frame included, in the middle of the free area of its screen.
void centreOnScreen(QWidget &window);

// Shows the window on top of the others, with the focus.
void bringToFront(QWidget &window);
