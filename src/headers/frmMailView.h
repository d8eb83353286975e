// The preview window: one message's retrieved text, raw, and whether it is the entire message.
#pragma once

#include "headers/ReportedSize.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QStatusBar;

class frmMailView : public QWidget {
    Q_OBJECT
public:
    // A window of its own, without an owner: it stays when the main window closes,
    // and deletes itself when closed.
    frmMailView();
    ~frmMailView() override;

    // Shows the text with the caption "Mail From: " + from and the recipient line `to`.
    void MailView(const QString &from, const QString &to, const QByteArray &text, const MessageExtent &extent = {});

    QString recipientPanelText() const;
    QString messagePanelText() const;
    // The icon resource beside the completeness text: 107 (entire), 108 (truncated), 0 before any.
    int messagePanelIcon() const { return m_messageIcon; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    // The text box by the sizing rule, from the outer size as far as it is known now.
    void applySizingRule();
    void showRecipient();

    QPlainTextEdit *m_mailText;
    QStatusBar *m_statusBar;
    QLabel *m_recipientPanel;
    QLabel *m_messageIconLabel;
    QLabel *m_messagePanel;
    QString m_recipient; // panel 1's whole text; the panel cuts it short where it does not fit
    int m_messageIcon = 0;
    bool m_shownBefore = false;
};
