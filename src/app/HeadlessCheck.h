// "vantro --check-once": one check of the stored account (or of the one given on the command
// line) without any window or display, for scripts and status bars. It never writes settings.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

#include "check/MailCheck.h"

class HeadlessCheck {
public:
    struct Options {
        bool json = false;
        int timeoutSeconds = 300;
        std::optional<QString> server;
        std::optional<QString> user;
        std::optional<QString> passwordFile;
    };
    enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

    // Parses the arguments after the program name; prints help or the version when asked.
    // Returns the options, or the exit code when the program should end at once.
    static std::variant<Options, int> parse(const QStringList &arguments);

    // Reads the stored account; the headless mode has it from the settings store.
    using AccountLoader = std::function<MailCheck::Account()>;

    // Runs the check in the current QCoreApplication and returns the exit code.
    static int run(const Options &options, const AccountLoader &storedAccount);
};
