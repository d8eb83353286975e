// A check soon after the machine resumed or the network came back, instead of one that waits out
// the rest of the interval: a few seconds later (the network settles meanwhile), only while
// automatic checks are on, and after the running check when one runs then.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class MailCheck;

class WakeCheck : public QObject {
    Q_OBJECT
public:
    static constexpr int DelayMilliseconds = 3000;

    // automatic: whether automatic checks are on (an interval other than 0); start: starts a
    // scheduled check. The check must outlive this object.
    WakeCheck(MailCheck &check, std::function<bool()> automatic, std::function<void()> start,
        QObject *parent = nullptr);

    // The machine resumed or the network came back: the timer starts (again) from its full delay.
    void woke();
    // The timer's handler, reachable by tests.
    void Timer_Timer();
    bool isPending() const { return m_timer.isActive() || m_afterRunning; }

private:
    MailCheck &m_check;
    std::function<bool()> m_automatic;
    std::function<void()> m_start;
    QTimer m_timer;
    // A check ran when the timer came due: one more follows once it has ended, since the running
    // one may have started on the way into sleep or before the network was back.
    bool m_afterRunning = false;
};
