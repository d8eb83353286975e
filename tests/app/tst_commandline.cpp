// Which program a command line asks for, before Qt sees it: the window with Qt's own options,
// the headless check, or a usage error, display or not.
#include "app/CommandLine.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Registering the enum as a metatype lets QTest::addColumn and QFETCH carry Mode values in the
// data table.
Q_DECLARE_METATYPE(CommandLine::Mode)

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void choose_data()
    {
        using Mode = CommandLine::Mode;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("error");
        // The lists hold no program name, so an empty list is a bare start, and it opens the
        // window.
        QTest::newRow("nothing") << QStringList() << Mode::Window << QString();
        // "--bogus" follows "-qwindowtitle", which takes it as its value, so it is never reported
        // as an unknown option.
        QTest::newRow("Qt's options with values") << QStringList { u"-platform"_s, u"offscreen"_s, u"--style"_s,
            u"Fusion"_s, u"-qwindowtitle"_s, u"--bogus"_s } << Mode::Window << QString();
        // Some Qt options accept "=" and "-reverse" takes no value, so neither consumes the next
        // argument.
        QTest::newRow("Qt's options with =") << QStringList { u"-style=Fusion"_s, u"-reverse"_s } << Mode::Window
                                             << QString();
        QTest::newRow("check once") << QStringList { u"--check-once"_s, u"--json"_s } << Mode::Headless << QString();
        // "-h" goes to the headless parser, which prints the usage, rather than to the window.
        QTest::newRow("help") << QStringList { u"-h"_s } << Mode::Headless << QString();
        // The headless parser then reports the unknown option itself.
        QTest::newRow("check once with an unknown option")
            << QStringList { u"--check-once"_s, u"--bogus"_s } << Mode::Headless << QString();
        QTest::newRow("unknown option") << QStringList { u"--bogus"_s } << Mode::UsageError
                                        << u"Unknown option 'bogus'."_s;
        // A single dash does not make a headless option; the error names the option without its
        // dashes.
        QTest::newRow("unknown single-dash option") << QStringList { u"-check-once"_s } << Mode::UsageError
                                                    << u"Unknown option 'check-once'."_s;
        // Only some Qt options accept "=": "-platform" does not, so the whole word is unknown.
        QTest::newRow("a Qt option that takes no =") << QStringList { u"-platform=offscreen"_s }
                                                     << Mode::UsageError << u"Unknown option 'platform'."_s;
        QTest::newRow("Qt option without its value") << QStringList { u"-platform"_s } << Mode::UsageError
                                                     << u"Missing value after '-platform'."_s;
        QTest::newRow("json alone") << QStringList { u"--json"_s } << Mode::UsageError
                                    << u"--json needs --check-once."_s;
        // The value after "--server" is consumed with it, so the error is about the option rather
        // than an unexpected argument.
        QTest::newRow("server with its value") << QStringList { u"--server"_s, u"pop.example.com"_s }
                                               << Mode::UsageError << u"--server needs --check-once."_s;
        QTest::newRow("timeout with =") << QStringList { u"--timeout=5"_s } << Mode::UsageError
                                        << u"--timeout needs --check-once."_s;
        // Any bare word that is no option's value is an error, even when it looks like a host.
        QTest::newRow("an argument") << QStringList { u"pop.example.com"_s } << Mode::UsageError
                                     << u"Unexpected argument 'pop.example.com'."_s;
    }
    void choose()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Mode, mode);
        QFETCH(QString, error);
        // choose works on the arguments alone; the test never builds an application object from
        // them.
        const CommandLine::Choice choice = CommandLine::choose(arguments);
        QCOMPARE(choice.mode, mode);
        QCOMPARE(choice.error, error);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
