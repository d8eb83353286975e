#include "app/CheckPresenter.h"

#include "check/MailCheck.h"
#include "common/SignForm.h"
#include "platform/SocketControl.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

CheckPresenter::CheckPresenter(MailCheck &check, QObject *parent)
    : QObject(parent)
    , m_check(check)
{
    connect(&check, &MailCheck::counted, this, &CheckPresenter::counted);
    connect(&check, &MailCheck::retrievalStarted, this, &CheckPresenter::retrievalStarted);
    connect(&check, &MailCheck::retrievalFinished, this, [this] { emit headerLightChanged(Light::Green); });
    connect(
        &check, &MailCheck::retrievalInterrupted, this, [this] { emit headerLightChanged(Light::Green); });
    connect(&check, &MailCheck::failed, this, &CheckPresenter::failed);
}

void CheckPresenter::checkAsked()
{
    emit headerLightChanged(Light::Yellow);
}

QString CheckPresenter::accountText() const
{
    const MailCheck::Account account = m_check.account();
    return account.user + u'@' + account.server;
}

void CheckPresenter::counted(int total, int fresh)
{
    if (fresh > 0) {
        emit alertRequested();
        emit mailIconChanged(MailIcon::NewMail,
            u"Querrel - "_s + signForm(fresh) + u" new messages, "_s + signForm(total) + u" Total."_s);
    } else {
        emit mailIconChanged(total == 0 ? MailIcon::Empty : MailIcon::Waiting,
            u"Querrel - No New Mail, "_s + signForm(total) + u" messages total."_s);
    }
    emit headerCaptionChanged(u"No Headers Retrieved "_s + accountText());
}

void CheckPresenter::retrievalStarted(int count)
{
    emit headerLightChanged(Light::Red);
    // With no message to fetch, the caption of the count stays.
    if (count >= 1)
        emit headerCaptionChanged(signForm(count) + u" messages for "_s + accountText());
}

void CheckPresenter::failed(const CheckFailure &failure)
{
    switch (failure.kind) {
    case CheckFailure::Kind::MissingField:
    case CheckFailure::Kind::Refused:
    case CheckFailure::Kind::ServerError:
        return notice(failure.text, failure.title);
    case CheckFailure::Kind::NotUnderstood:
        notice(failure.text);
        emit trayTipChanged(u"Vantro - "_s + failure.text);
        return;
    case CheckFailure::Kind::SocketError:
        // A host that cannot be found or reached is said in the status line; other errors need a box.
        if (failure.socketError != SocketControl::sckHostNotFound
            && failure.socketError != SocketControl::sckHostUnreachable)
            notice(u"Error Number "_s + signForm(failure.socketError) + u"\r\n"_s + failure.text);
        emit trayTipChanged(u"Vantro - "_s + failure.text);
        return;
    case CheckFailure::Kind::TimedOut:
        return;
    case CheckFailure::Kind::Busy:
        // It passes by itself: said on the tray icon, no box at every interval.
        emit trayTipChanged(u"Vantro - "_s + failure.text);
        return;
    case CheckFailure::Kind::Insecure:
        if (failure.tls && failure.tls->kind == TlsFailure::Kind::Certificate) {
            const TlsFailure tls = *failure.tls;
            QTimer::singleShot(0, this, [this, tls] { emit certificateQuestion(tls); });
            return;
        }
        return notice(failure.text);
    }
}

void CheckPresenter::notice(const QString &text, const std::optional<QString> &title)
{
    // Checks go on while a box waits for its OK, and each box would open inside the one before:
    // a night with the server down would leave a stack of them. While one is open (or about to
    // be), the next failure is told by the status line and the tray tip only.
    if (m_boxOpen)
        return;
    m_boxOpen = true;
    QTimer::singleShot(0, this, [this, text, title] {
        const QPointer<CheckPresenter> alive(this);
        emit noticeRequested(text, title); // returns once the box has its OK
        if (alive)
            m_boxOpen = false;
    });
}
