// "vantro --check-once": one check of the stored account (or of the one given on the command
// line) without any window or display, for scripts and status bars. It never writes settings.
#pragma once

#include "check/MailCheck.h"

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
    struct Options {
        bool json = false;
        int timeoutSeconds = 300;
        std::optional<QString> server;
        std::optional<QString> user;
        std::optional<QString> passwordFile;
        // PEM certificates trusted as roots for this run, beside the system's.
        std::optional<QString> caFile;
    };
    enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

    // Parses the arguments after the program name; prints help or the version when asked.
    // Returns the options, or the exit code when the program should end at once.
    static std::variant<Options, int> parse(const QStringList &arguments);

    // Reads the stored account; the headless mode has it from the settings store.
    using AccountLoader = std::function<MailCheck::Account()>;

    // Checks the stored account, or the one the options give, over the socket; prints the outcome
    // to out and why it failed to err, and returns the exit code. A QCoreApplication must exist.
    static int run(const Options &options, const AccountLoader &storedAccount, SocketControl &socket,
        SessionLog *log, std::FILE *out = stdout, std::FILE *err = stderr);
};
