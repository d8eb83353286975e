// The main window's parts for a desktop of today that need no bus: the autostart box, the tray
// menu, the check after a wake, the remembered place, the notification choice, the program's
// icon on the other windows, and a later start that brings the window forward.
#include "about/frmAbout.h"
#include "about/frmAboutMore.h"
#include "app/MainWindowRig.h"
#include "app/WakeCheck.h"
#include "app/WindowProgram.h"
#include "desktop/AutostartEntry.h"
#include "desktop/SingleInstance.h"
#include "finger/FingerWindows.h"
#include "finger/frmFinger.h"
#include "headers/Headers.h"
#include "platform/IconResource.h"
#include "tray/TrayMenu.h"
#include "tray/cSysTray.h"

#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

bool sameIcon(const QIcon &icon, int resource)
{
    return icon.pixmap(32).toImage() == iconResource(resource).pixmap(32).toImage();
}

const QList<std::pair<QString, QString>> Account { { u"Server"_s, u"mail.example.net"_s },
    { u"User"_s, u"bob"_s }, { u"Pass"_s, MainWindowRig::storedPassword("pw") } };

} // namespace

class TestWindowDesktop : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
        qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
        qputenv("XDG_CONFIG_DIRS", m_config->filePath(u"system"_s).toUtf8());
    }

    // The box shows what is on disk at load (no setting of ours), and clicking it writes or
    // removes the desktop's autostart entry.
    void autostartBox_data()
    {
        QTest::addColumn<bool>("entryAtStart");
        QTest::newRow("no entry yet") << false;
        QTest::newRow("an entry written by an earlier run") << true;
    }
    void autostartBox()
    {
        QFETCH(bool, entryAtStart);
        AutostartEntry entry(u"org.example.vantro"_s, u"/usr/bin/vantro"_s);
        QVERIFY(entry.setEnabled(entryAtStart));
        MainWindowRig rig;
        rig.autostart = &entry;
        rig.open();
        const MainWindowControls ui = rig.ui();
        QVERIFY(ui.chk_autostart->isEnabled());
        QCOMPARE(ui.chk_autostart->isChecked(), entryAtStart);

        ui.chk_autostart->click();
        QCOMPARE(entry.isEnabled(), !entryAtStart);
        QCOMPARE(QFileInfo::exists(entry.filePath()), !entryAtStart);
        ui.chk_autostart->click();
        QCOMPARE(entry.isEnabled(), entryAtStart);
        rig.main->close();
        QCOMPARE(rig.read(u"Autostart"_s), u"<missing>"_s);
        QVERIFY(rig.prompts.shown.isEmpty());
    }

    void autostartThatCannotBeWrittenIsSaid()
    {
        // A file where the autostart folder belongs.
        QFile blocker(m_config->filePath(u"autostart"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AutostartEntry entry(u"org.example.vantro"_s, u"/usr/bin/vantro"_s);
        MainWindowRig rig;
        rig.autostart = &entry;
        rig.open();
        rig.ui().chk_autostart->click();
        QCOMPARE(rig.prompts.texts().size(), 1);
        QVERIFY(rig.prompts.texts().constFirst().startsWith(u"Cannot create the folder"_s));
        QVERIFY(!rig.ui().chk_autostart->isChecked());
    }

    void withoutServicesTheirBoxesAreOff()
    {
        MainWindowRig rig;
        rig.open();
        const MainWindowControls ui = rig.ui();
        QVERIFY(!ui.chk_autostart->isEnabled());
        QVERIFY(!ui.chk_keyring->isEnabled());
        QVERIFY(ui.chk_notify->isEnabled());
        QVERIFY(ui.chk_notify->isChecked());
    }

    void notifyChoiceIsStored()
    {
        MainWindowRig rig;
        rig.open();
        rig.ui().chk_notify->click();
        rig.main->close();
        QCOMPARE(rig.read(u"Notify"_s), u" 0"_s);
        QCOMPARE(rig.read(u"UseKeyring"_s), u" 0"_s);

        MainWindowRig again;
        again.iniPath = rig.iniPath;
        again.open();
        QVERIFY(!again.ui().chk_notify->isChecked());
    }

    // The right button's menu: each action does what it says; the left button is unchanged.
    void trayMenuActions()
    {
        MainWindowRig rig;
        rig.store(Account);
        rig.store({ { u"Interval"_s, u"0"_s } });
        rig.open();
        TrayMenu &menu = rig.main->trayMenu();
        QCOMPARE(rig.trayShell.menus.at({ rig.main->tray().hWnd(), 0u }).data(), &menu.menu());
        QStringList texts;
        for (const QAction *action : menu.menu().actions()) {
            if (!action->isSeparator())
                texts.append(action->text());
        }
        QCOMPARE(texts, (QStringList { u"Check Mail Now!"_s, u"Show"_s, u"Quit"_s }));

        // The check of the load is cancelled; the menu's starts the next one.
        rig.main->check().cancelClicked();
        QVERIFY(rig.main->check().isIdle());
        menu.checkAction()->trigger();
        QCOMPARE(rig.socket.connectCalls, 2);
        QCOMPARE(rig.main->headers().lightFill(), QColor(255, 255, 0));

        rig.main->butn_hide_Click();
        QVERIFY(!rig.main->isVisible());
        menu.showAction()->trigger();
        QVERIFY(rig.main->isVisible());

        QSignalSpy unloaded(rig.main.get(), &VantroMain::unloaded);
        menu.quitAction()->trigger();
        QCOMPARE(unloaded.size(), 1);
        QVERIFY(rig.main->isUnloaded());
        QCOMPARE(rig.read(u"User"_s), u"bob"_s); // written as by any end
    }

    // A wake (resume, network back) checks within a few seconds when automatic checks are on,
    // after a running check when one runs; the timer handler is driven directly.
    void checkAfterWake_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("checkRunning");
        QTest::addColumn<int>("connects"); // once the wake's check is due
        QTest::addColumn<QString>("status");
        QTest::newRow("automatic checks on: a check")
            << u"5"_s << true << false << 1 << u"Waiting for Connection"_s;
        QTest::newRow("automatic checks off: none")
            << u"0"_s << true << false << 0 << u"Connection Canceled"_s;
        QTest::newRow("no password: said in the status line, no box")
            << u"5"_s << false << false << 0 << u"Password Not Entered!"_s;
        QTest::newRow("a check runs: the wake's one follows it")
            << u"5"_s << true << true << 1 << u"Waiting for Connection"_s;
    }
    void checkAfterWake()
    {
        QFETCH(QString, interval);
        QFETCH(bool, password);
        QFETCH(bool, checkRunning);
        QFETCH(int, connects);
        QFETCH(QString, status);
        MainWindowRig rig;
        rig.store(
            { { u"Interval"_s, interval }, { u"Server"_s, u"mail.example.net"_s }, { u"User"_s, u"bob"_s },
                { u"Pass"_s, password ? MainWindowRig::storedPassword("pw") : QString() } });
        rig.open();
        if (!password) // the check of the load is the user's kind: its box comes first
            QTRY_COMPARE(rig.prompts.texts(), QStringList { u"Password Not Entered!"_s });
        rig.prompts.shown.clear();
        if (!checkRunning)
            rig.main->check().cancelClicked();
        const int before = rig.socket.connectCalls;
        const double countdown = rig.main->scheduler().CheckCountdown();
        WakeCheck &wake = rig.main->wakeCheck();
        wake.woke();
        QVERIFY(wake.isPending());
        wake.Timer_Timer();
        if (checkRunning) {
            QCOMPARE(rig.socket.connectCalls, before);
            QVERIFY(wake.isPending());
            rig.main->check().cancelClicked(); // the running one ends: the wake's comes a little later
            QVERIFY(wake.isPending());
            wake.Timer_Timer();
        }
        QCOMPARE(rig.socket.connectCalls - before, connects);
        QCOMPARE(rig.ui().Txt_lastStatus->text(), status);
        QVERIFY(!wake.isPending());
        QCOMPARE(rig.main->scheduler().CheckCountdown(), countdown); // the interval runs on as it was
        QTest::qWait(0);
        QVERIFY(rig.prompts.shown.isEmpty()); // a scheduled check opens no box
    }

    void windowPlace_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("placed");
        QTest::newRow("on the screen: put back") << u" 40, 30"_s << true;
        QTest::newRow("off every screen: the usual place") << u" 9000, 9000"_s << false;
        QTest::newRow("above the screen: the usual place") << u" 40,-2000"_s << false;
        QTest::newRow("nothing stored") << QString() << false;
    }
    void windowPlace()
    {
        QFETCH(QString, stored);
        QFETCH(bool, placed);
        MainWindowRig rig;
        if (!stored.isEmpty())
            rig.store({ { u"WindowPos"_s, stored } });
        rig.open();
        const QPoint usual(311, 220); // 4665, 3300 twips
        QCOMPARE(rig.main->pos(), placed ? QPoint(40, 30) : usual);

        rig.main->show();
        rig.main->move(60, 50);
        rig.main->close();
        QCOMPARE(rig.read(u"WindowPos"_s), u" 60, 50"_s);
    }

    // Every window groups under the program's icon; the about and finger windows do not take
    // the mail state the main window shows.
    void otherWindowsShowTheProgramsIcon()
    {
        MainWindowRig rig;
        rig.open();
        rig.main->setWindowIcon(iconResource(MailIcon::NewMail));
        auto *about = new frmAbout(rig.shell, rig.main.get());
        about->butn_more_Click();
        QVERIFY(sameIcon(about->windowIcon(), 1));
        QVERIFY(about->moreWindow());
        QVERIFY(sameIcon(about->moreWindow()->windowIcon(), 1));
        about->moreWindow()->close();
        about->close();
        rig.main->butn_finger_Click();
        QVERIFY(sameIcon(rig.main->fingerWindows().current()->windowIcon(), 1));
        delete about;
    }

    // A later start of the program knocks: the window comes out of the tray and to the front.
    void laterStartBringsTheWindowForward()
    {
        const QString socket = m_config->filePath(u"vantro.instance"_s);
        SingleInstance first(socket);
        QVERIFY(first.claim());
        MainWindowRig rig;
        WindowProgram program(rig.services(), [] {});
        program.answerLaterStarts(first);
        QVERIFY(program.start());
        program.main().butn_hide_Click();
        QVERIFY(!program.main().isVisible());

        SingleInstance second(socket);
        QVERIFY(!second.claim());
        QVERIFY(second.notifyRunning());
        QTRY_VERIFY(program.main().isVisible());
        program.end();
    }

private:
    std::unique_ptr<QTemporaryDir> m_config;
};

QTEST_MAIN(TestWindowDesktop)
#include "tst_windowdesktop.moc"
