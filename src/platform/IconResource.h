// The program's numbered icon resources (1, 101, 102, 106, 107, 108), drawn by us as SVG, and
// the larger pictures drawn from SVG at the screen's pixel density.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The icon stored as ":/icons/<number>.svg"; a null icon when there is none.
QIcon iconResource(int number);

// The state of the mailbox as the window and tray icons show it, by resource number.
enum class MailIcon { Empty = 101, Waiting = 102, NewMail = 106 };

inline QIcon iconResource(MailIcon icon)
{
    return iconResource(int(icon));
}

// The SVG at svgPath drawn over background to fill size (in device-independent pixels), with
// pixelRatio device pixels to each.
QPixmap renderPicture(const QString &svgPath, QSize size, qreal pixelRatio, const QColor &background);
