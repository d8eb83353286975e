// The about window: the about picture, which opens the maker's web site when clicked, and the
// way to the second about window. Closing it only hides it.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class ShellOpener;
class frmAboutMore;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // mainWindow owns this window and the second about window; both are modal when shown.
    frmAbout(ShellOpener &shell, QWidget *mainWindow);
    ~frmAbout() override;

    // The event handlers, public so tests can call them.
    void pictureClick();
    void butn_more_Click();
    void butn_ok_Click();

    // The second about window once "More" has made it.
    frmAboutMore *moreWindow() const { return m_more.data(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ShellOpener &m_shell;
    QWidget *m_mainWindow;
    QLabel *m_picture;
    QLabel *m_visitLabel;
    QPushButton *m_moreButton;
    QPushButton *m_okButton;
    QPointer<frmAboutMore> m_more;
};
