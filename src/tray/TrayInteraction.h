// The main window's use of its tray control: the icon states 101/102/106 in window and tray,
// every place the tray properties are set, and the way back to the window through the tray icon.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;
class cSysTray;

class TrayInteraction : public QObject {
    Q_OBJECT
public:
    // Icon resource numbers shown in the window and in the tray.
    enum IconNumber { IconNoMessages = 101, IconMessagesWaiting = 102, IconNewMail = 106 };

    // messageCount reads the count of the last check. Binds the control's MouseDown and
    // MouseDblClick to RestoreFromTray. Window and control must outlive this object's use of them.
    TrayInteraction(
        QWidget &window, cSysTray &tray, std::function<qint16()> messageCount, QObject *parent = nullptr);

    // Back from the tray: normal state, shown, and waiting mail marked as seen (icon 102).
    void RestoreFromTray();

    // Load: window icon 101, the tray icon follows it, the icon enters the tray, first tip.
    void showLoaded();
    // The window was minimised or restored: the icon stays in the tray; a minimised window is
    // hidden when the tray can bring it back, otherwise it stays minimised in the task bar.
    void windowResized();
    // Outcome of a check: window icon, tray tip, tray icon.
    void showCheckOutcome(int iconNumber, const QString &tip);
    // A tip on its own (a dialogue it cannot follow, a socket error).
    void showTip(const QString &tip);

    // Whether a notification area exists to bring a hidden window back. Without one, Hide and
    // start-minimised must minimise to the task bar instead of hiding the window.
    bool canHideToTray() const;
    // Hide: hides the window, or minimises it when there is no notification area.
    void hideWindow();

private:
    void setWindowIconNumber(int iconNumber);

    QPointer<QWidget> m_window;
    QPointer<cSysTray> m_tray;
    std::function<qint16()> m_messageCount;
};
