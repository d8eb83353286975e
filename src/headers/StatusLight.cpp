// Drawn as the largest circle that fits the control, centred in it.
#include "headers/StatusLight.h"

#include <QPainter>

#include <algorithm>

// Setting either colour calls update(), which only schedules a repaint, so a new colour shows at
// the next paint.
StatusLight::StatusLight(QWidget *parent)
    : QWidget(parent)
{
}

void StatusLight::setBorder(const QColor &colour)
{
    m_border = colour;
    update();
}

void StatusLight::setFill(const QColor &colour)
{
    m_fill = colour;
    update();
}

void StatusLight::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_border, 1));
    painter.setBrush(m_fill);
    // One is taken off the smaller side so the 1-pixel border stays inside the widget: a 20×14
    // control gets a 13-pixel circle, centred both ways.
    const int diameter = std::min(width(), height()) - 1;
    QRectF circle(0, 0, diameter, diameter);
    circle.moveCenter(QRectF(rect()).center());
    painter.drawEllipse(circle);
}
