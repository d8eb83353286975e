/*
 * Converts the outer size to twips and sets each box side only past its threshold.
 */
#include "headers/PreviewSizing.h"

#include "common/Twips.h"

QSize PreviewSizing::textBoxSize(QSize outer, QSize textBoxNow)
{
    const int width = outer.width() * TwipsPerPixel;
    const int height = outer.height() * TwipsPerPixel;
    QSize box = textBoxNow;
    // At 40 pixels wide, 600 twips leave 255.
    if (width > 350)
        box.setWidth(twipsToPixels(width - 345));
    if (height > 700)
        box.setHeight(twipsToPixels(height - 900));
    return box;
}
