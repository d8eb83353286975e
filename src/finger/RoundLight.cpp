/*
 * Paints a round status light; setFillColor schedules a repaint only when the colour differs.
 */
#include "finger/RoundLight.h"

#include <QPainter>

RoundLight::RoundLight(const QColor &border, const QColor &fill, QWidget *parent)
    : QWidget(parent)
    , m_border(border)
    , m_fill(fill)
{
}

void RoundLight::setFillColor(const QColor &fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void RoundLight::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_border, 1));
    painter.setBrush(m_fill);
    // The largest circle that fits, centred, with room for the pen.
    const int side = qMin(width(), height()) - 1;
    // Example: a 20 by 14 widget gives side 13 at (3.5, 0.5). The adjustment shrinks it to 12 by
    // 12 at (4, 1), so the 1-pixel pen stays inside.
    painter.drawEllipse(
        QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side).adjusted(0.5, 0.5, -0.5, -0.5));
}
