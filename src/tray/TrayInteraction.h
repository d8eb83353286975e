// The main window's use of its tray control: the mail icons in window and tray, every place the
// tray properties are set, and the way back to the window through the tray icon.
#pragma once

#include "platform/IconResource.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;
class cSysTray;

class TrayInteraction : public QObject {
    Q_OBJECT
public:
    // messageCount reads the count of the last check. Binds the control's MouseDown and
    // MouseDblClick of the left button to RestoreFromTray (the right button opens the tray
    // menu). Window and control must outlive this object's use of them.
    TrayInteraction(
        QWidget &window, cSysTray &tray, std::function<int()> messageCount, QObject *parent = nullptr);

    // Back from the tray: normal state, shown, and waiting mail marked as seen.
    void RestoreFromTray();

    // Load: the empty mailbox in window and tray, the icon enters the tray, first tip.
    void showLoaded();
    // The window was minimised or restored: the icon stays in the tray; a minimised window is
    // hidden when the tray can bring it back, otherwise it stays minimised in the task bar.
    void windowResized();
    // Outcome of a check: window icon, tray tip, tray icon.
    void showCheckOutcome(MailIcon icon, const QString &tip);
    // A tip on its own (a dialogue it cannot follow, a socket error).
    void showTip(const QString &tip);

    // Whether a notification area exists to bring a hidden window back. Without one, Hide and
    // start-minimised must minimise to the task bar instead of hiding the window.
    bool canHideToTray() const;
    // Hide: hides the window, or minimises it when there is no notification area.
    void hideWindow();

private:
    void setWindowIcon(MailIcon icon);

    QPointer<QWidget> m_window;
    QPointer<cSysTray> m_tray;
    std::function<int()> m_messageCount;
};
