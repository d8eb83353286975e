// A round light, as the forms' circle shape draws one: a solid circle with a border colour and a
// fill colour, the largest that fits the control, centred in it.
#pragma once

#include <QColor>
#include <QWidget>

class ShapeLight : public QWidget {
    Q_OBJECT
public:
    ShapeLight(const QColor &border, const QColor &fill, QWidget *parent = nullptr);

    QColor border() const { return m_border; }
    QColor fill() const { return m_fill; }
    void setBorder(const QColor &colour);
    void setFill(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_border;
    QColor m_fill;
};
