/*
 * Builds the frameless about window from twip-sized pieces and routes its three actions: a left
 * release over the picture opens the maker's web address through the shell opener, "More" shows
 * the second about window, and "Ok" or closing only hides this window. The picture is a label, not
 * a button, so its clicks arrive through this window's event filter. The text label laid over it
 * lets mouse events pass, so a click on that text reaches the picture.
 */
#include "about/frmAbout.h"

#include "about/ProgramInfo.h"
#include "about/frmAboutMore.h"
#include "common/Twips.h"
#include "platform/IconResource.h"
#include "platform/ShellOpener.h"
#include "platform/WindowLook.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

using namespace Qt::StringLiterals;

frmAbout::frmAbout(ShellOpener &shell, QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::FramelessWindowHint)
    , m_shell(shell)
    , m_mainWindow(mainWindow)
{
    setObjectName(u"frmAbout"_s);
    setWindowTitle(ProgramInfo::productName());
    // The program's own icon, not whichever mail state the main window shows now.
    setWindowIcon(iconResource(1));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(twipsToPixels(5085), twipsToPixels(5265));

    m_picture = new QLabel(this);
    m_picture->setObjectName(u"Picture"_s);
    // The picture fills the whole window, and the widgets made after it are stacked above it.
    m_picture->setGeometry(rect());
    // Drawn once, at the screen's pixel density, and kept.
    m_picture->setPixmap(renderPicture(u":/about/about.svg"_s, size(), devicePixelRatioF(), Qt::white));
    m_picture->setCursor(Qt::PointingHandCursor);
    m_picture->installEventFilter(this);

    // Over the picture; a click on it is a click on the picture.
    m_visitLabel = new QLabel(u"Click image to visit WebSite"_s, this);
    m_visitLabel->setObjectName(u"Label1"_s);
    m_visitLabel->setGeometry(twipsRect(120, 4080, 4845, 300));
    m_visitLabel->setAlignment(Qt::AlignCenter);
    m_visitLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_moreButton = new QPushButton(u"More"_s, this);
    m_moreButton->setObjectName(u"butn_more"_s);
    m_moreButton->setGeometry(twipsRect(120, 4500, 1455, 600));
    m_moreButton->setCursor(Qt::ArrowCursor);

    m_okButton = new QPushButton(u"Ok"_s, this);
    m_okButton->setObjectName(u"butn_ok"_s);
    m_okButton->setGeometry(twipsRect(3510, 4500, 1455, 600));
    m_okButton->setFont(comicSans(15.75, true));
    m_okButton->setCursor(Qt::ArrowCursor);

    connect(m_moreButton, &QPushButton::clicked, this, &frmAbout::butn_more_Click);
    connect(m_okButton, &QPushButton::clicked, this, &frmAbout::butn_ok_Click);

    centreOnScreen(*this);
}

frmAbout::~frmAbout() = default;

void frmAbout::pictureClick()
{
    m_shell.ShellOpen(this, ProgramInfo::makerWebAddress());
}

void frmAbout::butn_more_Click()
{
    if (!m_more)
        m_more = new frmAboutMore(m_shell, m_mainWindow ? m_mainWindow : this);
    m_more->show();
}

void frmAbout::butn_ok_Click()
{
    hide();
}

void frmAbout::closeEvent(QCloseEvent *event)
{
    // Stays loaded until the main window goes.
    event->accept();
    // Hidden, not destroyed, so the next showing reuses this window and its drawn picture.
    hide();
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_picture && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left release still inside the picture counts, so pressing and dragging off it
        // cancels the click. Returning true ends the event there.
        if (mouse->button() == Qt::LeftButton && m_picture->rect().contains(mouse->position().toPoint())) {
            pictureClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
