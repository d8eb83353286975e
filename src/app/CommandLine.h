// Which program the command line asks for, decided before Qt sees it: the window takes Qt's own
// options (-platform, -style, ...) and nothing else; the headless check is asked for by
// --check-once, --help or --version and parses its own options; anything else is a usage
// error, with or without a display (a QApplication would abort without one).
#pragma once

#include <QString>
#include <QStringList>

class CommandLine {
public:
    enum class Mode { Window, Headless, UsageError };
    struct Choice {
        Mode mode = Mode::Window;
        QString error; // for a usage error: what is wrong, one line
    };

    // The arguments after the program name.
    static Choice choose(const QStringList &arguments);
};
