/*
 * Runs one check a fixed delay after a wake; each wake restarts the single-shot timer, and a check
 * still running when it fires holds the start back until checkEnded.
 */
#include "app/WakeCheck.h"

#include "check/MailCheck.h"

WakeCheck::WakeCheck(
    MailCheck &check, std::function<bool()> automatic, std::function<void()> start, QObject *parent)
    : QObject(parent)
    , m_check(check)
    , m_automatic(std::move(automatic))
    , m_start(std::move(start))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &WakeCheck::Timer_Timer);
    // Only a hold set by the timer restarts it; other checks ending do nothing here.
    connect(&check, &MailCheck::checkEnded, this, [this] {
        if (!m_afterRunning)
            return;
        m_afterRunning = false;
        m_timer.start();
    });
}

void WakeCheck::woke()
{
    m_timer.start();
}

void WakeCheck::Timer_Timer()
{
    m_timer.stop();
    // With automatic checks off, any held-back check is dropped too.
    if (!m_automatic()) {
        m_afterRunning = false;
        return;
    }
    if (!m_check.isIdle()) {
        m_afterRunning = true;
        return;
    }
    m_start();
}
