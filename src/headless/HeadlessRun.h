// One check without a window: runs the check of an account over the given socket control until it
// ends or the time runs out, and says how it went. The rows go into the given header list.
#pragma once

#include "check/CheckFailure.h"
#include "check/MailCheck.h"

#include <QString>

#include <optional>

class HeaderList;
class SessionLog;
class SocketControl;

struct HeadlessResult {
    // None when the check had not ended when the time ran out.
    std::optional<MailCheck::Outcome> outcome;
    int timeoutSeconds = 0;
    QString lastStatus; // the "Last Status" line as the check left it
    QString serverText; // the line under it
    int total = 0;
    int fresh = 0; // with no ids seen before, every message present is new
    std::optional<CheckFailure> failure;
    // The unique ids the server listed, when it did.
    QSet<QByteArray> ids;

    bool completed() const { return outcome == MailCheck::Outcome::Completed; }
};

class HeadlessRun {
public:
    // Runs an event loop of its own until the check ends or timeoutSeconds have passed; the
    // socket is closed afterwards. A QCoreApplication must exist.
    // seen: the ids already reported; only the others count as new.
    static HeadlessResult run(SocketControl &socket, const MailCheck::Account &account, HeaderList &rows,
        int timeoutSeconds, SessionLog *log = nullptr, const std::optional<QSet<QByteArray>> &seen = std::nullopt);
};
