// The header window: shows the header list (sender, subject and date of every message of the last
// check), a light telling the state of header retrieval, and the way to a message's preview and
// its author's finger.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class HeaderList;
class QLabel;
class QPushButton;
class QSizeGrip;
class QTimer;
class QToolButton;
class QTreeView;
class ShapeLight;
class frmMailView;

class Headers : public QWidget {
    Q_OBJECT
public:
    // A tool window of its own above the parent (the main window), which owns it. The list must
    // outlive the window.
    explicit Headers(HeaderList &rows, QWidget *parent = nullptr);
    ~Headers() override;

    int rowCount() const;
    // The "From" text of the row last clicked; none when no row is chosen.
    std::optional<QString> chosenRowText() const;

    QColor lightBorder() const;
    QColor lightFill() const;
    bool isBlinking() const;

    // The open preview window, if any.
    frmMailView *mailView() const;

public slots:
    void Capt(const QString &text);
    void red();
    void green();
    void Yellow();
    void disp();
    // One tick of Timer1: the blinking light toggles between bright and dark red.
    void timer1Tick();

signals:
    // The "Finger" button: the number of rows and the chosen row's text, for the finger window.
    void fingerRequested(int rowCount, std::optional<QString> chosenRowText);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void columnClick(int section);
    void itemClick(const QModelIndex &index);
    void preview();
    void setLight(const QColor &border, const QColor &fill);
    // Places the list, the buttons and the caption strip for a window of this size.
    void applyResizeRule(QSize size);

    HeaderList *m_rows;
    QWidget *m_captionStrip;
    QLabel *m_emblem;
    QLabel *m_captionLabel;
    QToolButton *m_closeButton;
    ShapeLight *m_light;
    QTreeView *m_list;
    QPushButton *m_fingerButton;
    QPushButton *m_viewButton;
    QTimer *m_blinkTimer;
    QSizeGrip *m_sizeGrip;

    QPersistentModelIndex m_chosenItem; // ChosenItem
    QString m_lastSortKey; // LastSortKey
    bool m_shownBefore = false;
    // The preview is a window of its own that deletes itself when closed.
    QPointer<frmMailView> m_mailView;
};
