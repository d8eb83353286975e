// A check over a real socket, its account set by the test, with everything it reports recorded.
#pragma once

#include "check/CheckProbe.h"
#include "check/MailCheck.h"
#include "platform/TcpSocketControl.h"

#include <QTest>

struct LiveCheck {
    TcpSocketControl socket;
    MailCheck::Account account;
    MailCheck check { socket, [this] { return account; } };
    CheckProbe probe { check };

    // Starts a check and waits for its end; false when it did not end in time.
    bool runOnce()
    {
        const qsizetype before = probe.outcomes.size();
        check.StartCheck();
        return QTest::qWaitFor([&] { return probe.outcomes.size() > before; }, 20000);
    }
};
