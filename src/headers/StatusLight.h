// The header window's round light: a circle with a border colour and a fill colour.
#pragma once

#include <QColor>
#include <QWidget>

class StatusLight : public QWidget {
    Q_OBJECT
public:
    explicit StatusLight(QWidget *parent = nullptr);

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
