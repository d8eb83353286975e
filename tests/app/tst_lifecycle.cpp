// The program as a whole: settings survive a normal end, the end by SIGTERM, and a restart in
// the headless mode that checks with the password stored by the window.
#include "about/ProgramInfo.h"
#include "app/MainWindowControls.h"
#include "app/MainWindowRig.h"
#include "fixtures/DovecotServer.h"
#include "fixtures/ScriptedServer.h"
#include "platform/TcpSocketControl.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

class TestLifecycle : public QObject {
    Q_OBJECT

    static QProcessEnvironment environment(const QString &configHome, bool display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, configHome);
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
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output"); // expected in standard output or error
        QTest::newRow("version") << QStringList { u"--version"_s } << 0 << ProgramInfo::versionText().toUtf8() + '\n';
        QTest::newRow("unknown option") << QStringList { u"--check-once"_s, u"--bogus"_s } << 2
                                        << QByteArray("Unknown option 'bogus'.");
        QTest::newRow("bad time-out") << QStringList { u"--check-once"_s, u"--timeout"_s, u"soon"_s } << 2
                                      << QByteArray("--timeout");
        QTest::newRow("nothing stored yet") << QStringList { u"--check-once"_s } << 1
                                            << QByteArray("Password Not Entered!");
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        QTemporaryDir home;
        QProcess vantro;
        vantro.setProcessEnvironment(environment(home.path(), false));
        vantro.start(QStringLiteral(VANTRO_BINARY), arguments);
        QVERIFY(vantro.waitForFinished(20000));
        QCOMPARE(vantro.exitCode(), exitCode);
        const QByteArray all = vantro.readAllStandardOutput() + vantro.readAllStandardError();
        QVERIFY2(all.contains(output), all.constData());
        QVERIFY(!QFile::exists(home.filePath(u"Vantro/Vantro.ini"_s))); // never writes the settings
    }

    void sigtermEndsThroughTheUnload()
    {
        // A loaded program in the middle of a check: the server has its user name and holds.
        ScriptedServer server;
        server.addScript(u"S: +OK ready\nC: USER bob\nH\n"_s);
        QVERIFY(server.listen());
        QTemporaryDir home;
        MainWindowRig::storeInto(home.filePath(u"Vantro/Vantro.ini"_s),
                                 { { u"Server"_s, u"127.0.0.1:"_s + QString::number(server.port()) },
                                   { u"User"_s, u"bob"_s },
                                   { u"Pass"_s, MainWindowRig::storedPassword("pw") },
                                   { u"Interval"_s, u"7"_s } });
        QProcess vantro;
        vantro.setProcessEnvironment(environment(home.path(), true)); // offscreen, from the test's settings
        vantro.start(QStringLiteral(VANTRO_BINARY), {});
        QVERIFY(vantro.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(server.receivedLines(0).contains("USER bob"), 20000);

        ::kill(pid_t(vantro.processId()), SIGTERM);
        QVERIFY(vantro.waitForFinished(20000));
        QCOMPARE(vantro.exitStatus(), QProcess::NormalExit);
        QCOMPARE(vantro.exitCode(), 0);

        IniSettingsStore written(home.filePath(u"Vantro/Vantro.ini"_s), u"Vantro"_s);
        QCOMPARE(written.read(u"Vantro"_s, u"Startup"_s, u"User"_s, u"<missing>"_s), u"bob"_s);
        QCOMPARE(written.read(u"Vantro"_s, u"Startup"_s, u"Interval"_s, u"<missing>"_s), u"7"_s);
        // Written by the unload: the list sizes are keys only the program writes.
        QCOMPARE(written.read(u"Vantro"_s, u"Startup"_s, u"ServerListSize"_s, u"<missing>"_s), u" 0"_s);
    }

    void accountTypedInTheWindowServesTheHeadlessMode()
    {
        DovecotServer dovecot;
        dovecot.addUser(u"carol"_s, "p\xe4ss w\xf6rd"); // Latin-1 bytes and a blank
        QString error;
        QVERIFY2(dovecot.start(&error), qPrintable(error));
        QVERIFY(dovecot.deliver(u"carol"_s, "From: a@example.org\r\nSubject: one\r\n\r\nx\r\n"));
        QVERIFY(dovecot.deliver(u"carol"_s, "From: b@example.org\r\nSubject: two\r\n\r\ny\r\n"));
        const QString server = dovecot.host() + u':' + QString::number(dovecot.port());

        QTemporaryDir home;
        {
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
            ui.Cmb_Server->lineEdit()->selectAll();
            QTest::keyClicks(ui.Cmb_Server->lineEdit(), server);
            ui.Cmb_Name->lineEdit()->selectAll();
            QTest::keyClicks(ui.Cmb_Name->lineEdit(), u"carol"_s);
            ui.Txt_Pass->insert(QString::fromLatin1("p\xe4ss w\xf6rd"));
            QTest::mouseClick(ui.Butn_Check, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(ui.Txt_lastStatus->text(), u" 2 New Message(s),  2 Total."_s, 15000);
            QVERIFY(prompts.shown.isEmpty());
            main.close();
        }

        QProcess vantro;
        vantro.setProcessEnvironment(environment(home.path(), false));
        vantro.start(QStringLiteral(VANTRO_BINARY), { u"--check-once"_s, u"--json"_s });
        QVERIFY(vantro.waitForFinished(30000));
        const QByteArray err = vantro.readAllStandardError();
        QVERIFY2(vantro.exitCode() == 0, err.constData());
        const QJsonObject result = QJsonDocument::fromJson(vantro.readAllStandardOutput()).object();
        QCOMPARE(result.value(u"total"_s).toInt(), 2);
    }
};

QTEST_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
