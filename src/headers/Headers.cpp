// Controls stand where the window's design puts them (in twips, 15 to a pixel); the list
// itself and its sorting live in HeaderList, which the main window owns.
#include "headers/Headers.h"

#include "common/Twips.h"
#include "headers/HeaderColumns.h"
#include "headers/HeaderList.h"
#include "headers/MessageFields.h"
#include "headers/frmMailView.h"
#include "platform/ShapeLight.h"
#include "platform/WindowLook.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <array>

using namespace Qt::StringLiterals;

namespace {

const std::array<QString, HeaderList::ColumnCount> ColumnKeys = { u"from"_s, u"subj"_s, u"dte"_s };

const QColor DarkRed(64, 0, 0);
const QColor BrightRed(255, 0, 0);

} // namespace

Headers::Headers(HeaderList &rows, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_rows(&rows)
    , m_captionStrip(new QWidget(this))
    , m_emblem(new QLabel(this))
    , m_captionLabel(new QLabel(u"Label1"_s, this))
    , m_closeButton(new QToolButton(this))
    , m_light(new ShapeLight(QColor(128, 0, 0), BrightRed, this))
    , m_list(new QTreeView(this))
    , m_fingerButton(new QPushButton(u"Finger"_s, this))
    , m_viewButton(new QPushButton(u"View"_s, this))
    , m_blinkTimer(new QTimer(this))
    , m_sizeGrip(new QSizeGrip(this))
{
    setObjectName(u"Headers"_s);
    resize(twipsToPixels(6825), twipsToPixels(5445));

    m_captionStrip->setObjectName(u"Shape1"_s);
    m_captionStrip->setGeometry(twipsRect(0, 0, 6855, 495));
    m_captionStrip->setAutoFillBackground(true);
    m_captionStrip->setPalette(QPalette(Qt::black, Qt::black));

    m_emblem->setObjectName(u"Picture1"_s);
    m_emblem->setGeometry(twipsRect(0, 0, 480, 480));
    m_emblem->setAutoFillBackground(true);
    m_emblem->setPalette(QPalette(Qt::black, Qt::black));
    m_emblem->setPixmap(QIcon(u":/headers/emblem.svg"_s).pixmap(32, 32));
    m_emblem->installEventFilter(this);

    m_captionLabel->setObjectName(u"lbl_Caption"_s);
    m_captionLabel->setGeometry(twipsRect(600, 120, 5775, 375));
    // The caption carries the user and server names: never read it as markup.
    m_captionLabel->setTextFormat(Qt::PlainText);
    m_captionLabel->setFont(comicSans(9.75));
    QPalette captionColours;
    captionColours.setColor(QPalette::Window, Qt::black);
    captionColours.setColor(QPalette::WindowText, Qt::white);
    m_captionLabel->setPalette(captionColours);
    m_captionLabel->setAutoFillBackground(true);
    m_captionLabel->installEventFilter(this);

    m_closeButton->setObjectName(u"butn_close"_s);
    m_closeButton->setGeometry(twipsRect(6480, 120, 255, 255));
    m_closeButton->setIcon(QIcon(u":/headers/close.svg"_s));
    m_closeButton->setIconSize(m_closeButton->size() - QSize(4, 4));
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::hide);

    m_light->setObjectName(u"Shape2"_s);
    m_light->setGeometry(twipsRect(0, 840, 300, 180));

    m_list->setObjectName(u"ListView1"_s);
    m_list->setGeometry(twipsRect(240, 600, 6375, 4215));
    m_list->setToolTip(u"Double Click Name to View Mail"_s);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setExpandsOnDoubleClick(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setModel(m_rows);
    QHeaderView *columns = m_list->header();
    columns->setSectionsClickable(true);
    columns->setSectionsMovable(false);
    // Column widths are set once, here, and not changed by resizing the window. Equal thirds cut
    // every sender and date short and overflowed the list: the widths come from typical cells in
    // the list's font instead, for the list as the window's default size makes it, and leave room
    // for a vertical scroll bar, so that many rows do not bring a horizontal one.
    columns->setStretchLastSection(false);
    applyResizeRule(size());
    m_list->setFont(comicSans(8.25));
    const QFontMetrics cellFont(m_list->font());
    const int cellMargins
        = 2 * (m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1);
    const int inner = m_list->width() - 2 * m_list->frameWidth()
        - m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list->verticalScrollBar());
    const std::array<int, 3> widths = HeaderColumns::widths(inner,
        cellFont.horizontalAdvance(QLatin1StringView(HeaderColumns::TypicalSender)) + cellMargins,
        cellFont.horizontalAdvance(QLatin1StringView(HeaderColumns::TypicalDate)) + cellMargins);
    for (int column = 0; column < HeaderList::ColumnCount; ++column)
        columns->resizeSection(column, widths[size_t(column)]);
    connect(columns, &QHeaderView::sectionClicked, this, &Headers::columnClick);
    connect(m_list, &QTreeView::clicked, this, &Headers::itemClick);
    m_list->viewport()->installEventFilter(this);

    m_fingerButton->setObjectName(u"butn_finger"_s);
    m_fingerButton->setGeometry(twipsRect(240, 4920, 1455, 375));
    m_fingerButton->setToolTip(u"Retrieve info about the selected author"_s);
    m_fingerButton->setFont(comicSans(11.25, true));
    connect(m_fingerButton, &QPushButton::clicked, this,
        [this] { emit fingerRequested(rowCount(), chosenRowText()); });

    m_viewButton->setObjectName(u"butn_View"_s);
    m_viewButton->setGeometry(twipsRect(1800, 4920, 1575, 375));
    m_viewButton->setFont(comicSans(11.25, true));
    connect(m_viewButton, &QPushButton::clicked, this, &Headers::preview);

    m_blinkTimer->setObjectName(u"Timer1"_s);
    m_blinkTimer->setInterval(500);
    connect(m_blinkTimer, &QTimer::timeout, this, &Headers::timer1Tick);
    // The light blinks from the start until retrieval first ends.
    m_blinkTimer->start();

    m_sizeGrip->setObjectName(u"sizeGrip"_s);
}

// The preview is not ours to close: it outlives the main window and this one.
Headers::~Headers() = default;

int Headers::rowCount() const
{
    return m_rows->rowCount();
}

std::optional<QString> Headers::chosenRowText() const
{
    if (!m_chosenItem.isValid())
        return std::nullopt;
    return m_rows->fromText(m_chosenItem.row());
}

frmMailView *Headers::mailView() const
{
    return m_mailView;
}

QColor Headers::lightBorder() const
{
    return m_light->border();
}

QColor Headers::lightFill() const
{
    return m_light->fill();
}

bool Headers::isBlinking() const
{
    return m_blinkTimer->isActive();
}

void Headers::Capt(const QString &text)
{
    m_captionLabel->setText(text);
}

void Headers::red()
{
    setLight(DarkRed, BrightRed);
    m_blinkTimer->start();
    setCursor(Qt::BusyCursor);
}

void Headers::green()
{
    m_blinkTimer->stop();
    setLight(QColor(0, 64, 0), QColor(0, 255, 0));
    setCursor(Qt::ArrowCursor);
}

void Headers::Yellow()
{
    // The timer is left as it is: while it runs, the next tick turns the light red again.
    setLight(QColor(128, 128, 0), QColor(255, 255, 0));
    setCursor(Qt::BusyCursor);
}

void Headers::disp()
{
    if (!m_shownBefore) {
        m_shownBefore = true;
        centreOnScreen(*this);
    }
    bringToFront(*this);
}

void Headers::timer1Tick()
{
    m_light->setFill(m_light->fill() == DarkRed ? BrightRed : DarkRed);
}

bool Headers::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == m_emblem || watched == m_captionLabel)) {
        // Without a title bar, the emblem and the caption line are where the window is dragged.
        if (QWindow *handle = windowHandle())
            handle->startSystemMove();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_list->viewport())
        preview(); // anywhere in the list, also below the last row
    return QWidget::eventFilter(watched, event);
}

void Headers::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyResizeRule(event->size());
}

namespace {
// "Subject" never shrinks below this by a resize (nor grows back from below it).
constexpr int MinimumSubjectWidth = 40;
} // namespace

void Headers::applyResizeRule(QSize size)
{
    // The window has no frame, so its outer size is its size.
    const int height = size.height() * TwipsPerPixel;
    const int width = size.width() * TwipsPerPixel;
    if (height > 1500) {
        QRect list = m_list->geometry();
        list.setHeight(twipsToPixels(height - 1250));
        m_list->setGeometry(list);
        const int buttonTop = twipsToPixels(height - 570);
        m_fingerButton->move(m_fingerButton->x(), buttonTop);
        m_viewButton->move(m_viewButton->x(), buttonTop);
    }
    if (width > 600) {
        QRect list = m_list->geometry();
        const int widthBefore = list.width();
        list.setWidth(twipsToPixels(width - 600));
        m_list->setGeometry(list);
        // A wider window is for reading subjects: "Subject" takes what the list gains or gives,
        // and the widths the user gave "From" and "Date/Time" stay.
        QHeaderView *columns = m_list->header();
        const int subject = columns->sectionSize(HeaderList::SubjectColumn);
        columns->resizeSection(HeaderList::SubjectColumn,
            qMax(subject + list.width() - widthBefore, qMin(subject, MinimumSubjectWidth)));
        const int shapeWidth = width - 75;
        m_captionStrip->resize(twipsToPixels(shapeWidth), m_captionStrip->height());
        m_closeButton->move(twipsToPixels(shapeWidth - 400), m_closeButton->y());
    }
    const QSize grip = m_sizeGrip->sizeHint();
    m_sizeGrip->setGeometry(QRect(QPoint(size.width() - grip.width(), size.height() - grip.height()), grip));
}

void Headers::columnClick(int section)
{
    if (section < 0 || section >= HeaderList::ColumnCount)
        return;
    const QString &key = ColumnKeys[size_t(section)];
    // Whichever header is clicked, the list sorts by its "From" text.
    if (!m_rows->isSorted())
        m_rows->startSorting();
    else if (key == m_lastSortKey)
        m_rows->reverseSortOrder();
    m_lastSortKey = key;
}

void Headers::itemClick(const QModelIndex &index)
{
    m_chosenItem = m_rows->index(index.row(), HeaderList::FromColumn);
}

void Headers::preview()
{
    if (!m_chosenItem.isValid())
        return;
    const int row = m_chosenItem.row();
    const QByteArray block = m_rows->block(row);
    const QString to = u"Mail For "_s + QString::fromLatin1(MessageFields::recipient(block));
    if (!m_mailView)
        m_mailView = new frmMailView(); // a window of its own; it deletes itself when closed
    m_mailView->MailView(m_rows->fromText(row).trimmed(), to, block, m_rows->extent(row));
}

void Headers::setLight(const QColor &border, const QColor &fill)
{
    m_light->setBorder(border);
    m_light->setFill(fill);
}
