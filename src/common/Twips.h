// Window layouts are designed in twips (1440 to the inch): 15 to a pixel at 96 dpi, and Qt
// scales pixels for other screens.
#pragma once

#include <QRect>

constexpr int TwipsPerPixel = 15;

constexpr int twipsToPixels(int twips)
{
    return twips / TwipsPerPixel;
}

// A control's place, its left, top, width and height given in twips.
inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}
