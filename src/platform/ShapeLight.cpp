/*
 * Paints a circle with a border and a fill, centred in the widget; each setter stores its colour
 * and calls update(), so the next paint event uses it.
 */
#include "platform/ShapeLight.h"

#include <QPainter>

#include <algorithm>

ShapeLight::ShapeLight(const QColor &border, const QColor &fill, QWidget *parent)
    : QWidget(parent)
    , m_border(border)
    , m_fill(fill)
{
}

void ShapeLight::setBorder(const QColor &colour)
{
    m_border = colour;
    update();
}

void ShapeLight::setFill(const QColor &colour)
{
    m_fill = colour;
    update();
}

void ShapeLight::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_border, 1));
    painter.setBrush(m_fill);
    // One pixel less than the control, so the pen's outer half stays inside it.
    const int diameter = std::min(width(), height()) - 1;
    QRectF circle(0, 0, diameter, diameter);
    // For a 20×14 control the diameter is 13 and the centre is (10, 7), so the ellipse spans
    // 3.5–16.5 by 0.5–13.5 and its pen reaches 0–14.
    circle.moveCenter(QRectF(rect()).center());
    painter.drawEllipse(circle);
}
