/*
 * A finger window: Finger User validates the typed address and starts the pause timer, and the
 * tick that ends the pause starts the FingerComponent query. QueryDone then fills the response
 * box. m_pressWaiting marks a press waiting for its pause, and m_waitOver marks that the pause has
 * passed. After a press the same timer keeps ticking every NoResponseMs, and a tick that finds the
 * wait over and the response empty writes "No Response.". The lights show busy from a press until
 * its end, idle otherwise.
 */
#include "finger/frmFinger.h"

#include "common/DisplayText.h"
#include "common/Twips.h"
#include "platform/Prompts.h"
#include "platform/ShapeLight.h"
#include "platform/WindowLook.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Idle lights the upper shape bright and the lower dim; busy swaps which one is bright.
const QColor IdleUpper(0, 255, 0);
const QColor IdleLower(64, 0, 0);
const QColor BusyUpper(0, 64, 0);
const QColor BusyLower(255, 0, 0);

// The pause between a press and its query, then the period of the later ticks that may report no
// response.
constexpr int PauseMs = 1000;
constexpr int NoResponseMs = 2000;

} // namespace

frmFinger::frmFinger(Prompts &prompts, quint16 fingerPort, QWidget *owner)
    : QWidget(owner,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_prompts(prompts)
{
    // Closing deletes the window, so the QPointer in FingerWindows turns null and the next show
    // makes a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Vantro - Finger an E-Mail Address"_s);
    setFixedSize(twipsToPixels(5610), twipsToPixels(3735));

    m_emailLabel = new QLabel(u"Email:"_s, this);
    m_emailLabel->setObjectName(u"Label1"_s);
    m_emailLabel->setGeometry(twipsRect(360, 165, 615, 255));
    m_emailLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_emailLabel->setFont(comicSans(9.75));

    m_email = new QLineEdit(this);
    m_email->setObjectName(u"txt_email"_s);
    m_email->setGeometry(twipsRect(960, 120, 3015, 390));
    m_email->setFont(comicSans(9.75));

    m_fingerButton = new QPushButton(u"Finger User"_s, this);
    m_fingerButton->setObjectName(u"butn_Finger"_s);
    m_fingerButton->setGeometry(twipsRect(4080, 120, 1455, 495));
    m_fingerButton->setFont(comicSans(9.75));
    m_fingerButton->setDefault(true);

    m_upperLight = new ShapeLight(QColor(0, 128, 0), QColor(0, 255, 0), this);
    m_upperLight->setObjectName(u"Shape1"_s);
    m_upperLight->setGeometry(twipsRect(120, 120, 175, 175));
    m_lowerLight = new ShapeLight(QColor(128, 0, 0), QColor(255, 0, 0), this);
    m_lowerLight->setObjectName(u"Shape2"_s);
    m_lowerLight->setGeometry(twipsRect(120, 360, 175, 175));

    // Finger replies come from outside: plain text only, never rich text.
    m_respBox = new QPlainTextEdit(this);
    m_respBox->setObjectName(u"txt_resp"_s);
    m_respBox->setGeometry(twipsRect(120, 720, 5415, 2895));
    m_respBox->setReadOnly(true);
    m_respBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_pauseTimer = new QTimer(this);
    m_pauseTimer->setObjectName(u"Timer1"_s);

    m_finger = new FingerComponent(fingerPort, this);
    m_finger->setObjectName(u"Finger"_s);

    setTabOrder(m_email, m_fingerButton);
    setTabOrder(m_fingerButton, m_respBox);

    connect(m_fingerButton, &QPushButton::clicked, this, &frmFinger::butn_Finger_Click);
    // The default button: Enter in the address box presses it.
    connect(m_email, &QLineEdit::returnPressed, m_fingerButton, &QPushButton::click);
    connect(m_pauseTimer, &QTimer::timeout, this, &frmFinger::Timer1_Timer);
    connect(m_finger, &FingerComponent::QueryDone, this, &frmFinger::Finger_QueryDone);

    ShowIdleLights();
}

frmFinger::~frmFinger() = default;

void frmFinger::DoFinger(const QString &address)
{
    // Presses the button as the user would, so the same check and pause apply.
    m_email->setText(address);
    show();
    butn_Finger_Click();
}

void frmFinger::butn_Finger_Click()
{
    ShowBusyLights();
    const std::optional<FingerTarget> target = SplitFingerAddress();
    if (!target) {
        // This press decides: a query still waiting for its pause is dropped.
        if (m_pressWaiting) {
            m_pressWaiting = false;
            unsetCursor();
        }
        // The message box can let the window close and be deleted; self turns null then, and the
        // members must not be touched.
        const QPointer<frmFinger> self(this);
        m_prompts.message(u"Not a valid E-Mail address"_s, QString());
        if (!self) // closed while the box was open
            return;
        endPress();
        return;
    }
    m_finger->setQueryHost(target->host);
    m_finger->setQueryUser(target->user);
    m_finger->setQueryOption(false);
    setCursor(Qt::WaitCursor);
    // Cleared so the tick ending the pause does not write "No Response." over the response
    // SplitFingerAddress just emptied.
    m_waitOver = false;
    m_pressWaiting = true;
    // The rest of the press runs at the tick that ends the pause.
    m_pauseTimer->setInterval(PauseMs);
    m_pauseTimer->start();
}

void frmFinger::Timer1_Timer()
{
    // Example: a press at 0 s starts the query at 1 s, and if nothing has arrived by 3 s this tick
    // shows "No Response.".
    if (m_waitOver && m_resp.isEmpty())
        setResponse(u"No Response."_s);
    m_waitOver = true;
    if (!m_pressWaiting)
        return;
    // The pause is over: the waiting press goes on.
    m_pressWaiting = false;
    m_finger->setQueryStart(1);
    unsetCursor();
    endPress();
}

void frmFinger::Finger_QueryDone(int status)
{
    // The query a later press replaced; that press's own outcome follows.
    if (status == FingerComponent::Superseded)
        return;
    const int count = m_finger->ReplyLineCount();
    // No reply lines with a nonzero status is an error. Zero lines with status 0 leaves the
    // response empty, which the next tick turns into "No Response.".
    if (count <= 0 && status != 0) {
        setResponse(u"Error "_s + QString::number(status) + u"\r\nNo data could be retrieved"_s);
        return;
    }
    QString text;
    for (int i = 0; i < count; ++i) {
        // Each line ends with CRLF; setResponse turns CRLF into newlines for the box.
        text += displayable(m_finger->ReplyLine(i));
        text += u"\r\n"_s;
    }
    setResponse(text);
}

QString frmFinger::displayable(const QString &replyLine)
{
    QString out = replyLine;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // Control characters other than tab, plus DEL and the C1 range, become U+FFFD, so no raw
        // control code reaches the box.
        if ((u < 0x20 && u != u'\t') || (u >= 0x7f && u <= 0x9f))
            c = QChar::ReplacementCharacter;
    }
    return out;
}

void frmFinger::ShowIdleLights()
{
    m_upperLight->setFill(IdleUpper);
    m_lowerLight->setFill(IdleLower);
}

void frmFinger::ShowBusyLights()
{
    m_upperLight->setFill(BusyUpper);
    m_lowerLight->setFill(BusyLower);
}

std::optional<FingerTarget> frmFinger::SplitFingerAddress()
{
    const QString address = m_email->text();
    // Every press clears the shown response first, valid address or not.
    setResponse(QString());
    return splitFingerAddress(address);
}

void frmFinger::endPress()
{
    ShowIdleLights();
    // Ends a press on either outcome; with m_waitOver set, the next tick may report no response.
    m_waitOver = true;
    // From now on the timer ticks every two seconds while the window is open.
    m_pauseTimer->setInterval(NoResponseMs);
    m_pauseTimer->start();
}

void frmFinger::setResponse(const QString &text)
{
    // m_resp keeps the full CRLF text that the timer tests for emptiness; only the box gets the
    // bounded copy.
    m_resp = text;
    QString shown = text;
    shown.replace(u"\r\n"_s, u"\n"_s);
    // A host may answer with a megabyte on one line: the box shows each line up to a bound.
    m_respBox->setPlainText(DisplayText::boundedLines(shown));
}
