// A small round status light: a solid circle with a fixed border colour and a changing fill.
#pragma once

#include <QColor>
#include <QWidget>

class RoundLight : public QWidget {
    Q_OBJECT
public:
    RoundLight(const QColor &border, const QColor &fill, QWidget *parent = nullptr);

    QColor borderColor() const { return m_border; }
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_border;
    QColor m_fill;
};
