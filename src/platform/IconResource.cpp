/*
 * Loads numbered icons from SVG resources and draws SVG pictures into pixmaps at a given pixel
 * ratio.
 */
#include "platform/IconResource.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

QIcon iconResource(int number)
{
    const QString path = QStringLiteral(":/icons/%1.svg").arg(number);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QPixmap renderPicture(const QString &svgPath, QSize size, qreal pixelRatio, const QColor &background)
{
    // A 32x32 size at ratio 2 gives a 64x64 pixmap that is drawn in 32x32 logical coordinates.
    QPixmap pixmap(size * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(background);
    QSvgRenderer renderer(svgPath);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}
