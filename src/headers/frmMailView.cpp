// Everything shown here comes from the server, so every text is plain text, and every line of it is
// shown up to a bound (the text handed over stays whole with its row).
#include "headers/frmMailView.h"

#include "common/DisplayText.h"
#include "common/Twips.h"
#include "headers/PreviewSizing.h"
#include "headers/ReportedSize.h"
#include "platform/IconResource.h"
#include "platform/WindowLook.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QStatusBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int StatusBarHeight = twipsToPixels(350);

constexpr int EntireIcon = 107;
constexpr int TruncatedIcon = 108;

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

frmMailView::frmMailView()
    : m_mailText(new QPlainTextEdit(this))
    , m_statusBar(new QStatusBar(this))
    , m_recipientPanel(plainLabel(m_statusBar))
    , m_messageIconLabel(new QLabel(m_statusBar))
    , m_messagePanel(plainLabel(m_statusBar))
{
    setObjectName(u"frmMailView"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Mail"_s);
    setWindowIcon(iconResource(1));
    resize(twipsToPixels(6360), twipsToPixels(4785));
    // Still open when the program ends (after the last other window): leave no leak behind.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QObject::deleteLater);

    m_mailText->setObjectName(u"txt_mail"_s);
    m_mailText->setGeometry(twipsRect(120, 120, 6135, 4335));
    m_mailText->setReadOnly(true);
    m_mailText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Panel 2 is as wide as its icon and the longer of its two texts, so it never jumps; panel 1
    // takes the rest. In the forms' face at 9 points a usual recipient line and the completeness
    // text stand side by side at the designed width; the window's own border resizes it, so the
    // status bar needs no size grip of its own. A recipient line too long for its panel ends in "...".
    m_statusBar->setObjectName(u"StatusBar"_s);
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->setFont(comicSans(9));
    m_recipientPanel->setObjectName(u"recipientPanel"_s);
    m_recipientPanel->setMinimumWidth(1);
    m_recipientPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_statusBar->addWidget(m_recipientPanel, 1);
    auto *messagePanel = new QWidget(m_statusBar);
    auto *messageLayout = new QHBoxLayout(messagePanel);
    // Without a size grip the text would touch the window's edge.
    messageLayout->setContentsMargins(0, 0, 4, 0);
    messageLayout->setSpacing(4);
    const int iconSize = m_statusBar->fontMetrics().height();
    m_messageIconLabel->setFixedSize(iconSize, iconSize);
    messageLayout->addWidget(m_messageIconLabel);
    messageLayout->addWidget(m_messagePanel);
    m_messagePanel->setObjectName(u"msg"_s);
    const QFontMetrics panelFont(m_statusBar->font());
    m_messagePanel->setFixedWidth(std::max(panelFont.horizontalAdvance(u"Entire Message Displayed"_s),
                                      panelFont.horizontalAdvance(u"Message Truncated"_s))
        + 2);
    m_messagePanel->setText(u"Entire Message Displayed"_s);
    m_statusBar->addPermanentWidget(messagePanel);
    m_statusBar->setGeometry(0, height() - StatusBarHeight, width(), StatusBarHeight);
}

frmMailView::~frmMailView() = default;

void frmMailView::MailView(const QString &from, const QString &to, const QByteArray &text, const MessageExtent &extent)
{
    m_messageIcon = isMessageTruncated(text, extent) ? TruncatedIcon : EntireIcon;
    m_messagePanel->setText(
        m_messageIcon == TruncatedIcon ? u"Message Truncated"_s : u"Entire Message Displayed"_s);
    m_messageIconLabel->setPixmap(iconResource(m_messageIcon).pixmap(m_messageIconLabel->size()));
    setWindowTitle(u"Mail From: "_s + DisplayText::bounded(from));
    m_mailText->setPlainText(DisplayText::boundedLines(QLatin1StringView(text)));

    if (!m_shownBefore) {
        m_shownBefore = true;
        centreOnScreen(*this);
    }
    bringToFront(*this);
    m_recipient = DisplayText::bounded(to);
    showRecipient();
}

QString frmMailView::recipientPanelText() const
{
    return m_recipient;
}

void frmMailView::showRecipient()
{
    const QString shown = m_recipientPanel->fontMetrics().elidedText(
        m_recipient, Qt::ElideRight, std::max(m_recipientPanel->contentsRect().width(), 0));
    m_recipientPanel->setText(shown);
    // Cut short, the whole line is still there to read.
    m_recipientPanel->setToolTip(shown == m_recipient ? QString() : m_recipient);
}

QString frmMailView::messagePanelText() const
{
    return m_messagePanel->text();
}

void frmMailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applySizingRule();
    m_statusBar->setGeometry(
        0, event->size().height() - StatusBarHeight, event->size().width(), StatusBarHeight);
    // The status bar lays out its panels later; panel 1 then fits its text again.
    QMetaObject::invokeMethod(this, &frmMailView::showRecipient, Qt::QueuedConnection);
}

void frmMailView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The first resize comes before the window manager has framed the window, when the outer size
    // is still the inner one; the move that framing brings (and every later one) makes up for it.
    applySizingRule();
}

void frmMailView::applySizingRule()
{
    // The rule is written for the outer size, title bar and borders included.
    m_mailText->resize(PreviewSizing::textBoxSize(frameGeometry().size(), m_mailText->size()));
}
