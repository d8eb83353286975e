// Turns what a check reports into what the windows show: the header window's light and caption,
// the window and tray icons with the tray tip, the alert, and the boxes that need an OK.
#pragma once

#include "check/CheckFailure.h"
#include "platform/IconResource.h"

#include <QObject>
#include <QString>

#include <optional>

class MailCheck;

class CheckPresenter : public QObject {
    Q_OBJECT
public:
    enum class Light { Red, Green, Yellow };

    // The check must outlive the presenter.
    explicit CheckPresenter(MailCheck &check, QObject *parent = nullptr);

    // "Check Mail Now!" was pressed: the header light turns yellow, whether a check starts or not.
    void checkAsked();

signals:
    void headerLightChanged(CheckPresenter::Light light);
    void headerCaptionChanged(const QString &text);
    // A count's outcome: the window icon first, then the tray takes the tip and that icon.
    void mailIconChanged(MailIcon icon, const QString &tip);
    // A tip on its own, for a failure the user should see on the tray icon.
    void trayTipChanged(const QString &tip);
    void alertRequested();
    // A box with an OK button. It comes after the event that caused it has been handled, never
    // from inside a socket handler, so nothing the box's own event loop does can meet a half-done step.
    // Its receiver shows the box before it returns; no second box is asked for until then.
    void noticeRequested(const QString &text, const std::optional<QString> &title);
    // The server's certificate is not trusted: the user may choose to trust it. Comes, like a
    // box, after the event that caused it.
    void certificateQuestion(const TlsFailure &failure);

private:
    void counted(int total, int fresh);
    void retrievalStarted(int count);
    void failed(const CheckFailure &failure);
    void notice(const QString &text, const std::optional<QString> &title = std::nullopt);
    QString accountText() const;

    MailCheck &m_check;
    bool m_boxOpen = false; // a box was asked for and has not had its OK yet
};
