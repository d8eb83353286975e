/*
 * Connects the main window to its tray control. Left-button presses and double clicks on the icon
 * restore the window. The load and check-outcome handlers set the window icon first and then copy
 * it to the tray, so both show the same picture. Window and control are held through QPointer, so
 * a destroyed part only skips the steps that need it; canHideToTray decides between hiding and
 * minimising.
 */
#include "tray/TrayInteraction.h"

#include "platform/TrayMouseEvent.h"
#include "platform/TrayShell.h"
#include "tray/cSysTray.h"

#include <QWidget>

using namespace Qt::StringLiterals;

TrayInteraction::TrayInteraction(
    QWidget &window, cSysTray &tray, std::function<int()> messageCount, QObject *parent)
    : QObject(parent)
    , m_window(&window)
    , m_tray(&tray)
    , m_messageCount(std::move(messageCount))
{
    // The left button brings the window back; the right one is the tray menu's (TrayMenu).
    // MouseMove and MouseUp are not wanted.
    auto restoreOnLeft = [this](qint16 button) {
        if (button == TrayMouseEvent::LeftButton)
            RestoreFromTray();
    };
    connect(&tray, &cSysTray::MouseDown, this, restoreOnLeft);
    connect(&tray, &cSysTray::MouseDblClick, this, restoreOnLeft);
}

// Clears only the minimised, maximised and full-screen bits and keeps any other window-state
// flags.
void TrayInteraction::RestoreFromTray()
{
    // Each step stands on its own: a missing part skips that step only.
    if (m_window)
        m_window->setWindowState(
            m_window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    if (m_window)
        m_window->show();
    // Waiting mail is marked again with the Waiting icon after a restore; with no count function
    // or a count of zero, both icons stay as they were.
    if (m_messageCount && m_messageCount() > 0) {
        setWindowIcon(MailIcon::Waiting);
        if (m_tray && m_window)
            m_tray->setTrayIcon(m_window->windowIcon());
    }
}

void TrayInteraction::showLoaded()
{
    setWindowIcon(MailIcon::Empty);
    if (!m_tray || !m_window)
        return;
    m_tray->setTrayIcon(m_window->windowIcon());
    m_tray->setInTray(true);
    m_tray->setTrayTip(u"Querrel - Not Yet Checked"_s);
}

void TrayInteraction::windowResized()
{
    if (!m_window)
        return;
    if (m_tray)
        m_tray->setInTray(true);
    // A window that is not minimised is shown again, since an earlier minimise may have hidden it
    // here.
    if (m_window->windowState() & Qt::WindowMinimized) {
        if (canHideToTray())
            m_window->hide();
    } else {
        m_window->show();
    }
}

void TrayInteraction::showCheckOutcome(MailIcon icon, const QString &tip)
{
    setWindowIcon(icon);
    if (!m_tray || !m_window)
        return;
    m_tray->setTrayTip(tip);
    m_tray->setInTray(true);
    m_tray->setTrayIcon(m_window->windowIcon());
    if (m_window->windowState() & Qt::WindowMinimized)
        m_tray->setInTray(true);
}

void TrayInteraction::showTip(const QString &tip)
{
    if (m_tray)
        m_tray->setTrayTip(tip);
}

bool TrayInteraction::canHideToTray() const
{
    return m_tray && m_tray->shell() && m_tray->shell()->isAvailable() && m_tray->InTray();
}

void TrayInteraction::hideWindow()
{
    if (!m_window)
        return;
    if (canHideToTray())
        m_window->hide();
    else
        m_window->showMinimized();
}

void TrayInteraction::setWindowIcon(MailIcon icon)
{
    if (m_window)
        m_window->setWindowIcon(iconResource(icon));
}
