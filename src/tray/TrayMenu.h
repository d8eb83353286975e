// The tray icon's menu on the right button, as a desktop user expects of a tray program: check
// now, bring the window back, end the program. The left button keeps bringing the window back.
#pragma once

#include <QMenu>
#include <QObject>

class QAction;
class cSysTray;

class TrayMenu : public QObject {
    Q_OBJECT
public:
    // Gives the control its menu; the control must outlive this object.
    explicit TrayMenu(cSysTray &tray, QObject *parent = nullptr);
    ~TrayMenu() override;

    QMenu &menu() { return m_menu; }
    QAction *checkAction() const { return m_check; }
    QAction *showAction() const { return m_show; }
    QAction *quitAction() const { return m_quit; }

signals:
    void checkRequested();
    void showRequested();
    void quitRequested();

private:
    cSysTray &m_tray;
    QMenu m_menu;
    QAction *m_check;
    QAction *m_show;
    QAction *m_quit;
};
