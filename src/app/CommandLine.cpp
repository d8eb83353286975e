/*
 * Sorts the arguments after the program name into the window, the headless check or a usage error,
 * without starting Qt. A first pass looks for any headless starter. A second pass walks the rest:
 * it skips Qt's options and their values and notes the first check-once option. Without
 * --check-once, that option is itself an error.
 */
#include "app/CommandLine.h"

using namespace Qt::StringLiterals;

namespace {

// Qt's own options for a QApplication (QGuiApplication's, the xcb platform's, QApplication's),
// without the leading dash; Qt takes "--name" for "-name" as well.
const QStringList QtOptionsWithValue { u"platform"_s, u"platformpluginpath"_s, u"platformtheme"_s,
    u"plugin"_s, u"qwindowgeometry"_s, u"qwindowicon"_s, u"qwindowtitle"_s, u"session"_s, u"display"_s,
    u"geometry"_s, u"title"_s, u"icon"_s, u"name"_s, u"style"_s, u"stylesheet"_s };
const QStringList QtFlags { u"reverse"_s, u"widgetcount"_s, u"testability"_s, u"nograb"_s, u"dograb"_s,
    u"sync"_s };
// Written "-name=value" only.
const QStringList QtOptionsWithEquals { u"style"_s, u"stylesheet"_s, u"qmljsdebugger"_s, u"dialogs"_s,
    u"fontengine"_s };

// Ours, as the headless parser knows them.
const QStringList HeadlessStarters { u"--check-once"_s, u"--help"_s, u"-h"_s, u"--version"_s, u"-v"_s };
const QStringList CheckOnceFlags { u"--json"_s, u"--mark-seen"_s };
const QStringList CheckOnceWithValue { u"--timeout"_s, u"--server"_s, u"--user"_s, u"--password-file"_s,
    u"--ca-file"_s };

} // namespace

CommandLine::Choice CommandLine::choose(const QStringList &arguments)
{
    // The headless parser reports its own errors, Qt's options there included.
    for (const QString &argument : arguments) {
        if (HeadlessStarters.contains(argument))
            return { Mode::Headless, {} };
    }
    QString needsCheckOnce;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // For "--timeout=30" the name is "--timeout"; for an argument with no '=' it is the whole
        // argument.
        const QString name = argument.section(u'=', 0, 0);
        const bool hasEquals = argument.contains(u'=');
        if (CheckOnceFlags.contains(argument) || CheckOnceWithValue.contains(name)) {
            if (needsCheckOnce.isEmpty())
                needsCheckOnce = name;
            // Only the spaced form takes the next argument; "--timeout=30" carries its value
            // inside itself.
            if (CheckOnceWithValue.contains(argument))
                ++i; // its value, whatever it looks like
            continue;
        }
        if (argument.startsWith(u'-') && argument.size() > 1) {
            const QString bare = (argument.startsWith(u"--") ? argument.mid(2) : argument.mid(1)).section(u'=', 0, 0);
            // "-style=fusion" passes here, but "-platform=xcb" falls through to "Unknown option
            // 'platform'", since platform is known only in its spaced form.
            if (hasEquals ? QtOptionsWithEquals.contains(bare) : QtFlags.contains(bare))
                continue;
            if (!hasEquals && QtOptionsWithValue.contains(bare)) {
                // "-style" as the last argument has no value to skip, so it is an error.
                if (++i >= arguments.size())
                    return { Mode::UsageError, u"Missing value after '%1'."_s.arg(argument) };
                continue;
            }
            return { Mode::UsageError, u"Unknown option '%1'."_s.arg(bare) };
        }
        return { Mode::UsageError, u"Unexpected argument '%1'."_s.arg(argument) };
    }
    // Reached only when no starter is present, so "--json" alone gives "--json needs
    // --check-once."
    if (!needsCheckOnce.isEmpty())
        return { Mode::UsageError, u"%1 needs --check-once."_s.arg(needsCheckOnce) };
    return { Mode::Window, {} };
}
