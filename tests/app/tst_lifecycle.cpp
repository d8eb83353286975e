// The program as a whole: its command line, settings that survive a normal end and the end by
// SIGTERM, and restarts of the window and of the headless mode that check with the password
// stored by the window.
#include "about/ProgramInfo.h"
#include "app/MainWindowControls.h"
#include "app/MainWindowRig.h"
#include "desktop/SingleInstance.h"
#include "fixtures/DovecotServer.h"
#include "fixtures/ScriptedServer.h"
#include "platform/TcpSocketControl.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

// Each test starts the built program as a separate process, with its settings in a temporary XDG
// config home, and watches its exit code, output and settings file.
class TestLifecycle : public QObject {
    Q_OBJECT

    static QProcessEnvironment environment(const QString &configHome, bool display)
    {
        // The rest of the environment is inherited, so PATH and the test's locale reach the child
        // unchanged.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The program then keeps its settings at <configHome>/Vantro/Vantro.ini, which the tests
        // read and write directly.
        env.insert(u"XDG_CONFIG_HOME"_s, configHome);
        // Without any of these three variables the child finds no display, so only the headless
        // paths, or an explicit "-platform", can give it a window.
        if (!display) {
            env.remove(u"QT_QPA_PLATFORM"_s);
            env.remove(u"DISPLAY"_s);
            env.remove(u"WAYLAND_DISPLAY"_s);
        }
        return env;
    }

private slots:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output"); // expected in standard output or error
        // The version text is printed followed by a newline, with exit code 0.
        QTest::newRow("version") << QStringList { u"--version"_s } << false << 0
                                 << ProgramInfo::versionText().toUtf8() + '\n';
        QTest::newRow("unknown option") << QStringList { u"--check-once"_s, u"--bogus"_s } << false << 2
                                        << QByteArray("Unknown option 'bogus'.");
        QTest::newRow("unknown option for the window, no display")
            << QStringList { u"--bogus"_s } << false << 2 << QByteArray("Unknown option 'bogus'.");
        QTest::newRow("unknown option for the window, with a display")
            << QStringList { u"--bogus"_s } << true << 2 << QByteArray("Unknown option 'bogus'.");
        QTest::newRow("an option of the check alone") << QStringList { u"--json"_s } << false << 2
                                                      << QByteArray("--json needs --check-once.");
        // Only the option's name is required in the message, so its exact wording may change.
        QTest::newRow("bad time-out") << QStringList { u"--check-once"_s, u"--timeout"_s, u"soon"_s } << false
                                      << 2 << QByteArray("--timeout");
        // 2147483 is the last count whose thousandfold fits a signed 32-bit int (2147483000 ≤
        // 2147483647); one more is refused as out of range.
        QTest::newRow("time-out beyond the timer") << QStringList { u"--check-once"_s, u"--timeout"_s, u"2147484"_s }
                                                   << false << 2 << QByteArray("from 1 to 2147483");
        // The longest accepted time-out passes the parser and the check runs, ending with 1
        // because the fresh home has no password.
        QTest::newRow("longest time-out") << QStringList { u"--check-once"_s, u"--timeout"_s, u"2147483"_s }
                                          << false << 1 << QByteArray("Password Not Entered!");
        QTest::newRow("nothing stored yet") << QStringList { u"--check-once"_s } << false << 1
                                            << QByteArray("Password Not Entered!");
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        // A fresh directory per row, so no row sees the settings of an earlier one.
        QTemporaryDir home;
        QProcess vantro;
        vantro.setProcessEnvironment(environment(home.path(), display));
        // VANTRO_BINARY is the path of the built program, supplied at build time.
        vantro.start(QStringLiteral(VANTRO_BINARY), arguments);
        QVERIFY(vantro.waitForFinished(20000));
        QCOMPARE(vantro.exitCode(), exitCode);
        // Messages may go to either stream, so both are searched together.
        const QByteArray all = vantro.readAllStandardOutput() + vantro.readAllStandardError();
        // On failure the whole output is printed as the message.
        QVERIFY2(all.contains(output), all.constData());
        QVERIFY(!QFile::exists(home.filePath(u"Vantro/Vantro.ini"_s))); // never writes the settings
    }

    // Qt's own options still reach the window.
    void sigtermEndsThroughTheUnload_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display");
        // Each row reaches a window in a different way, either by the environment or by Qt's
        // options on the command line.
        QTest::newRow("display from the environment") << QStringList() << true;
        QTest::newRow("-platform offscreen, no display") << QStringList { u"-platform"_s, u"offscreen"_s } << false;
        QTest::newRow("-style=Fusion") << QStringList { u"-style=Fusion"_s } << true;
    }
    void sigtermEndsThroughTheUnload()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        // A loaded program in the middle of a check: the server has its user name and holds.
        ScriptedServer server;
        server.addScript(u"S: +OK ready\nC: USER bob\nH\n"_s);
        QVERIFY(server.listen());
        QTemporaryDir home;
        // The settings are written before the start, so the program loads a complete account and
        // starts a check at once.
        MainWindowRig::storeInto(home.filePath(u"Vantro/Vantro.ini"_s),
                                 { { u"Server"_s, u"127.0.0.1:"_s + QString::number(server.port()) },
                                   { u"User"_s, u"bob"_s },
                                   { u"Pass"_s, MainWindowRig::storedPassword("pw") },
                                   { u"Interval"_s, u"7"_s } });
        QProcess vantro;
        vantro.setProcessEnvironment(environment(home.path(), display));
        vantro.start(QStringLiteral(VANTRO_BINARY), arguments);
        QVERIFY(vantro.waitForStarted());
        // Waiting for "USER bob" ensures the signal arrives while a check is still open on the
        // socket.
        QTRY_VERIFY_WITH_TIMEOUT(server.receivedLines(0).contains("USER bob"), 20000);

        ::kill(pid_t(vantro.processId()), SIGTERM);
        QVERIFY(vantro.waitForFinished(20000));
        // NormalExit with 0 shows that SIGTERM was handled and the program ended itself, rather
        // than being ended by the signal.
        QCOMPARE(vantro.exitStatus(), QProcess::NormalExit);
        QCOMPARE(vantro.exitCode(), 0);

        IniSettingsStore written(home.filePath(u"Vantro/Vantro.ini"_s), u"Vantro"_s);
        // Values stored before the start come back unchanged after the unload rewrote the file.
        QCOMPARE(written.read(u"Vantro"_s, u"Startup"_s, u"User"_s, u"<missing>"_s), u"bob"_s);
        QCOMPARE(written.read(u"Vantro"_s, u"Startup"_s, u"Interval"_s, u"<missing>"_s), u"7"_s);
        // Written by the unload: the list sizes are keys only the program writes.
        QCOMPARE(written.read(u"Vantro"_s, u"Startup"_s, u"ServerListSize"_s, u"<missing>"_s), u" 0"_s);
    }

    // One program per settings file in a session: a later start hands over to the running one
    // and ends at once with 0; one with other settings (the demo's) runs beside it.
    void laterStartHandsOver()
    {
        QTemporaryDir home;
        QTemporaryDir otherHome;
        // The socket path is derived from the settings path, so two config homes give two sockets
        // and two programs.
        auto socketOf = [](const QTemporaryDir &dir) {
            return SingleInstance::defaultSocketPath(dir.filePath(u"Vantro/Vantro.ini"_s));
        };
        QProcess first;
        first.setProcessEnvironment(environment(home.path(), true));
        first.start(QStringLiteral(VANTRO_BINARY));
        // The socket appears once the first program is running and listening.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketOf(home)), 20000);

        QProcess second;
        second.setProcessEnvironment(environment(home.path(), true));
        second.start(QStringLiteral(VANTRO_BINARY));
        // The second start, with the same settings, must end by itself without a signal.
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // Handing over must not end or disturb the running program.
        QCOMPARE(first.state(), QProcess::Running);

        QProcess other;
        other.setProcessEnvironment(environment(otherHome.path(), true));
        other.start(QStringLiteral(VANTRO_BINARY));
        // Other settings, other socket: this one starts its own instance rather than handing over.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketOf(otherHome)), 20000);
        QCOMPARE(other.state(), QProcess::Running);

        for (QProcess *running : { &first, &other }) {
            ::kill(pid_t(running->processId()), SIGTERM);
            QVERIFY(running->waitForFinished(20000));
            QCOMPARE(running->exitCode(), 0);
        }
        // The first program removes its socket when it ends, so a later start does not try to hand
        // over to it.
        QVERIFY(!QFileInfo::exists(socketOf(home)));
    }

    // The bytes a typed password gives are the bytes checked again after a restart, by the
    // window and by the headless mode.
    void accountTypedInTheWindowServesARestart_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("bytes"); // as the server has it
        // The server holds the Latin-1 bytes of the first string and the UTF-8 bytes of the
        // second, so both encodings are tested.
        QTest::newRow("Latin-1 and a blank") << QString::fromLatin1("p\xe4ss w\xf6rd") << "p\xe4ss w\xf6rd"_ba;
        QTest::newRow("beyond Latin-1") << u"p\u00e4ss \u043f\u0430\u0440\u20ac"_s
                                        << "p\xc3\xa4ss \xd0\xbf\xd0\xb0\xd1\x80\xe2\x82\xac"_ba;
    }
    void accountTypedInTheWindowServesARestart()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, bytes);
        DovecotServer dovecot;
        dovecot.addUser(u"carol"_s, bytes);
        QString error;
        QVERIFY2(dovecot.start(&error), qPrintable(error));
        // Two delivered messages make the expected status read 2 new and 2 total.
        QVERIFY(dovecot.deliver(u"carol"_s, "From: a@example.org\r\nSubject: one\r\n\r\nx\r\n"));
        QVERIFY(dovecot.deliver(u"carol"_s, "From: b@example.org\r\nSubject: two\r\n\r\ny\r\n"));
        const QString server = dovecot.host() + u':' + QString::number(dovecot.port());

        QTemporaryDir home;
        {
            // This block runs the window inside the test process with a real TCP socket; each
            // block ends with its objects destroyed, so the next one loads only what was written
            // to the file.
            TcpSocketControl socket;
            RecordingPrompts prompts;
            RecordingTrayShell trayShell;
            RecordingMediaPlayer player;
            RecordingShellOpener shell;
            IniSettingsStore settings(home.filePath(u"Vantro/Vantro.ini"_s), u"Vantro"_s);
            VantroMain main(MainServices { socket, prompts, settings, trayShell, player, nullptr, shell });
            main.load();
            main.show();
            const MainWindowControls ui(main);
            // Selecting first makes the typed text replace whatever the field was loaded with.
            ui.Cmb_Server->lineEdit()->selectAll();
            QTest::keyClicks(ui.Cmb_Server->lineEdit(), server);
            ui.Cmb_Name->lineEdit()->selectAll();
            QTest::keyClicks(ui.Cmb_Name->lineEdit(), u"carol"_s);
            // insert puts the characters in directly, so those that no key in QTest::keyClicks
            // produces also reach the field.
            ui.Txt_Pass->insert(password); // as an input method would
            QTest::mouseClick(ui.Butn_Check, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(ui.Txt_lastStatus->text(), u" 2 New Message(s),  2 Total."_s, 15000);
            // No prompt, so the server accepted the bytes the typed password gave.
            QVERIFY(prompts.shown.isEmpty());
            // Closing unloads the window, and the password is then stored for the next two runs.
            main.close();
        }
        {
            // The window again, from the stored settings: its first check starts at load.
            TcpSocketControl socket;
            RecordingPrompts prompts;
            RecordingTrayShell trayShell;
            RecordingMediaPlayer player;
            RecordingShellOpener shell;
            IniSettingsStore settings(home.filePath(u"Vantro/Vantro.ini"_s), u"Vantro"_s);
            VantroMain main(MainServices { socket, prompts, settings, trayShell, player, nullptr, shell });
            // load alone, without show, is enough for the stored account's check to start.
            main.load();
            const MainWindowControls ui(main);
            // The stored password decrypts back to exactly the typed text, characters beyond
            // Latin-1 included.
            QCOMPARE(ui.Txt_Pass->text(), password);
            QTRY_COMPARE_WITH_TIMEOUT(ui.Txt_lastStatus->text(), u" 2 New Message(s),  2 Total."_s, 15000);
            QVERIFY(prompts.shown.isEmpty());
            main.close();
        }

        QProcess vantro;
        // No display: the headless mode must read the same settings file and password without a
        // window.
        vantro.setProcessEnvironment(environment(home.path(), false));
        vantro.start(QStringLiteral(VANTRO_BINARY), { u"--check-once"_s, u"--json"_s });
        QVERIFY(vantro.waitForFinished(30000));
        const QByteArray err = vantro.readAllStandardError();
        // The error output is printed if the exit code is not 0.
        QVERIFY2(vantro.exitCode() == 0, err.constData());
        const QJsonObject result = QJsonDocument::fromJson(vantro.readAllStandardOutput()).object();
        QCOMPARE(result.value(u"total"_s).toInt(), 2);
    }
};

QTEST_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
