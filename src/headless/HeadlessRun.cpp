/*
 * Runs one MailCheck inside a local event loop: the signal handlers copy status, counts, failure
 * and outcome into the result, and the end of the check or a single-shot timer stops the loop.
 * After the loop, the listed ids are taken from the check before it is shut down.
 */
#include "headless/HeadlessRun.h"

#include "check/HeaderListBinding.h"
#include "platform/SocketControl.h"

#include <QEventLoop>
#include <QTimer>

#include <limits>

HeadlessResult HeadlessRun::run(SocketControl &socket, const MailCheck::Account &account, HeaderList &rows,
    int timeoutSeconds, SessionLog *log, const std::optional<QSet<QByteArray>> &seen)
{
    HeadlessResult result;
    result.timeoutSeconds = timeoutSeconds;
    MailCheck check(socket, [&account] { return account; });
    check.setSessionLog(log);
    if (seen)
        check.setSeenIds(account, *seen);
    bindHeaderList(check, rows);

    QEventLoop loop;
    QObject::connect(
        &check, &MailCheck::lastStatusChanged, &loop, [&](const QString &t) { result.lastStatus = t; });
    QObject::connect(
        &check, &MailCheck::serverTextChanged, &loop, [&](const QString &t) { result.serverText = t; });
    QObject::connect(&check, &MailCheck::counted, &loop, [&](int total, int fresh) {
        result.total = total;
        result.fresh = fresh;
    });
    QObject::connect(&check, &MailCheck::failed, &loop, [&](const CheckFailure &f) { result.failure = f; });
    QObject::connect(&check, &MailCheck::checkEnded, &loop, [&](MailCheck::Outcome o) {
        result.outcome = o;
        loop.quit();
    });

    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The milliseconds are worked out in 64 bits and clamped to int: 2147483 seconds gives
    // 2147483000, which fits.
    giveUp.start(int(qMin<qint64>(qint64(timeoutSeconds) * 1000, std::numeric_limits<int>::max())));

    // The check starts from inside exec(). A quit() sent before the loop runs would be lost, and
    // the loop would wait for the timer.
    QTimer::singleShot(0, &check, [&check] { check.StartCheck(); });
    loop.exec();
    // The ids are read before shutDown.
    result.ids = check.lastIds();
    check.shutDown();
    return result;
}
