// "vantro --check-once": one check of the stored account (or of the one given on the command
// line) without any window or display, for scripts and status bars. It never writes settings.
#pragma once

#include "check/MailCheck.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <optional>
#include <variant>

class SessionLog;
class SocketControl;

class HeadlessCheck {
public:
    // The give-up timer counts milliseconds in an int.
    static constexpr int MaxTimeoutSeconds = 2147483;
    // A password file is read up to this many bytes; its first line must end within them.
    static constexpr qsizetype MaxPasswordFileBytes = 64 * 1024;

    struct Options {
        bool json = false;
        int timeoutSeconds = 300; // 1 to MaxTimeoutSeconds
        std::optional<QString> server;
        std::optional<QString> user;
        std::optional<QString> passwordFile;
        // PEM certificates trusted as roots for this run, beside the system's.
        std::optional<QString> caFile;
        // The messages listed now are remembered as reported, so the next run counts them as seen.
        bool markSeen = false;
        // Where the ids of reported messages are kept; SeenIds::defaultFolder() when empty.
        QString seenFolder;
    };
    enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

    // Parses the arguments after the program name; prints help or the version when asked.
    // Returns the options, or the exit code when the program should end at once.
    static std::variant<Options, int> parse(const QStringList &arguments);
    // The one-line usage printed with a usage error.
    static QString usage();

    // What the settings store holds: the current account and the history's entries.
    struct StoredAccounts {
        MailCheck::Account current;
        QList<MailCheck::Account> history;
    };
    using AccountLoader = std::function<StoredAccounts()>;

    // Checks the stored current account, or the one the options give, over the socket; prints
    // the outcome to out and why it failed to err, and returns the exit code. A stored password
    // goes only to its own account: with --server or --user it is the password of the history
    // entry with that server and user name (or of the current account when both are its own),
    // and without such an entry a --password-file is required. A QCoreApplication must exist.
    static int run(const Options &options, const AccountLoader &storedAccounts, SocketControl &socket,
        SessionLog *log, std::FILE *out = stdout, std::FILE *err = stderr);
};
