// The second about window: version, credits and the ways to reach the maker. Closing it only
// hides it.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class ShellOpener;

class frmAboutMore : public QDialog {
    Q_OBJECT
public:
    // Modal whenever shown, owned by owner (the main window).
    frmAboutMore(ShellOpener &shell, QWidget *owner);
    ~frmAboutMore() override;

    // The event handlers, public so tests can call them.
    void butn_logo_Click();
    void Label7_DblClick();
    void Label12_DblClick();
    void butn_ok_Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *addLabel(const char *name, const QString &text, QRect place);

    ShellOpener &m_shell;
    QPushButton *m_logoButton;
    QLabel *m_webLabel;
    QLabel *m_mailLabel;
    QPushButton *m_okButton;
};
