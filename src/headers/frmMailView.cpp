// Everything shown here comes from the server, so every text is plain text, and every line of it is
// shown up to a bound (the text handed over stays whole with its row).
#include "headers/frmMailView.h"

#include "common/DisplayText.h"
#include "common/Twips.h"
#include "headers/ReportedSize.h"
#include "platform/IconResource.h"
#include "platform/WindowLook.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QStatusBar>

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

    // Panel 1 takes the room left by panel 2, which is as wide as its icon and text.
    m_statusBar->setObjectName(u"StatusBar"_s);
    m_recipientPanel->setObjectName(u"recipientPanel"_s);
    m_statusBar->addWidget(m_recipientPanel, 1);
    auto *messagePanel = new QWidget(m_statusBar);
    auto *messageLayout = new QHBoxLayout(messagePanel);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    messageLayout->addWidget(m_messageIconLabel);
    messageLayout->addWidget(m_messagePanel);
    m_messagePanel->setObjectName(u"msg"_s);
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
    const int iconSize = m_messagePanel->fontMetrics().height();
    m_messageIconLabel->setPixmap(iconResource(m_messageIcon).pixmap(iconSize, iconSize));
    setWindowTitle(u"Mail From: "_s + DisplayText::bounded(from));
    m_mailText->setPlainText(DisplayText::boundedLines(QLatin1StringView(text)));

    if (!m_shownBefore) {
        m_shownBefore = true;
        centreOnScreen(*this);
    }
    bringToFront(*this);
    m_recipientPanel->setText(DisplayText::bounded(to));
}

QString frmMailView::recipientPanelText() const
{
    return m_recipientPanel->text();
}

QString frmMailView::messagePanelText() const
{
    return m_messagePanel->text();
}

void frmMailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The rule is written for the outer size, title bar and borders included.
    const QSize outer = frameGeometry().size();
    const int width = outer.width() * TwipsPerPixel;
    const int height = outer.height() * TwipsPerPixel;
    if (width > 350)
        m_mailText->resize(twipsToPixels(width - 345), m_mailText->height());
    if (height > 700)
        m_mailText->resize(m_mailText->width(), twipsToPixels(height - 900));
    m_statusBar->setGeometry(
        0, event->size().height() - StatusBarHeight, event->size().width(), StatusBarHeight);
}
