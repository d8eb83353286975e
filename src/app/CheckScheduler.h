// The automatic check countdown: the interval in minutes, counted down by a 6-second tick.
#pragma once

class CheckScheduler {
public:
    static constexpr int tickMilliseconds = 6000; // one tenth of a minute

    // A new interval restarts the countdown from its full length; 0 means no automatic checks.
    void setInterval(double minutes)
    {
        m_interval = minutes;
        m_countdown = minutes;
    }

    // One tick; true when a check is due. The subtraction is plain double arithmetic, so an
    // interval of 5 comes due on the 51st tick.
    bool tick()
    {
        m_countdown -= 0.1;
        if (m_countdown < 0 && m_interval != 0) {
            m_countdown = m_interval;
            return true;
        }
        return false;
    }

    double CheckCountdown() const { return m_countdown; }
    // Whether checks come by themselves (any interval but 0, a negative one too).
    bool isAutomatic() const { return m_interval != 0; }

private:
    double m_interval = 0;
    double m_countdown = 0;
};
