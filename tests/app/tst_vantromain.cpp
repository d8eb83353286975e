// The main window as a user meets it: first start, restored settings, the interval, a check
// typed and run through the window, hiding to the tray and back, and the settings at unload.
#include "app/MainWindowRig.h"
#include "finger/FingerWindows.h"
#include "finger/frmFinger.h"
#include "headers/HeaderList.h"
#include "headers/Headers.h"
#include "platform/IconResource.h"
#include "tray/cSysTray.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// QIcon has no equality of its own, so both icons are rendered at 32 pixels and the images are
// compared. Two icons built from the same resource therefore count as equal even when they are
// different QIcon objects.
bool sameIcon(const QIcon &a, int resource)
{
    return a.pixmap(32).toImage() == iconResource(resource).pixmap(32).toImage();
}

} // namespace

class TestVantroMain : public QObject {
    Q_OBJECT
private slots:
    // With nothing stored, every field must show its default. The server combo shows a text while
    // its list is still empty, because the history only gains entries from checks.
    void firstStartWithAnEmptyStore()
    {
        MainWindowRig rig;
        rig.open();
        const MainWindowControls ui = rig.ui();
        QCOMPARE(ui.Cmb_Server->currentText(), u"pop.example.com"_s);
        QCOMPARE(ui.Cmb_Name->currentText(), u"UserName"_s);
        QCOMPARE(ui.Txt_Pass->text(), QString());
        QCOMPARE(ui.Txt_Interval->text(), u"5"_s);
        QCOMPARE(ui.Txt_SndFile->text(), u"EMail1.wav"_s);
        QCOMPARE(ui.chk_stmin->checkState(), Qt::Unchecked);
        QCOMPARE(ui.Cmb_Server->count(), 0);
        QCOMPARE(ui.Txt_LastCheck->text(), u"Never"_s);
        QCOMPARE(ui.Txt_lastStatus->text(), u"Unknown"_s);
        QCOMPARE(rig.socket.connectCalls, 0); // "UserName" is no account yet
        QVERIFY(rig.prompts.shown.isEmpty());

        QVERIFY(sameIcon(rig.main->windowIcon(), 101));
        QVERIFY(rig.main->tray().InTray());
        QCOMPARE(rig.main->tray().TrayTip(), u"Querrel - Not Yet Checked"_s);
        QVERIFY(sameIcon(rig.main->tray().TrayIcon(), 101));
        QVERIFY(rig.player.log.contains(u"Command=Open"_s));
        // The countdown starts at the interval, 5 here, before any tick has run.
        QCOMPARE(rig.main->scheduler().CheckCountdown(), 5.0);
        // With no headers fetched yet, the caption names the default account.
        QCOMPARE(rig.main->headers().findChild<QLabel *>(u"lbl_Caption"_s)->text(),
                 u"No Headers Retrieved for UserName@pop.example.com"_s);
    }

    // A complete stored account makes the load start a check on its own, without any click.
    void rememberedAccountIsCheckedAtLoad()
    {
        MainWindowRig rig;
        // Passwords are stored in their encrypted form, so storedPassword builds it from the plain
        // "pw".
        rig.store({ { u"Server"_s, u"mail.example.net"_s },
                    { u"User"_s, u"bob"_s },
                    { u"Pass"_s, MainWindowRig::storedPassword("pw") },
                    { u"Interval"_s, u"10"_s } });
        rig.open();
        QCOMPARE(rig.socket.connectCalls, 1);
        QVERIFY(!rig.main->isVisible()); // before the window is first shown
        QCOMPARE(rig.socket.host, u"mail.example.net"_s);
        QCOMPARE(rig.ui().Txt_Interval->text(), u"10"_s);
        // The check stops at wait_connect because this test's socket never accepts the connection.
        QCOMPARE(rig.main->check().CheckState(), u"wait_connect"_s);
    }

    // The tick counts show how the countdown relates to the interval. With 10 stored, 100 ticks
    // start nothing and the 101st starts the check.
    void intervalTimer()
    {
        MainWindowRig rig;
        rig.store({ { u"Interval"_s, u"10"_s }, { u"Pass"_s, MainWindowRig::storedPassword("pw") } });
        rig.open();
        // The password is stored, so the only thing holding the check back is the countdown.
        for (int tick = 1; tick <= 100; ++tick)
            rig.main->Timer1_Timer();
        QCOMPARE(rig.socket.connectCalls, 0);
        rig.main->Timer1_Timer();
        QCOMPARE(rig.socket.connectCalls, 1);

        // Typing a new interval restarts the countdown and leaves the running check alone.
        QTest::keyClick(rig.ui().Txt_Interval, Qt::Key_Backspace);
        // Backspace turns "10" into "1", and the countdown restarts from the new interval, 1.0.
        QCOMPARE(rig.main->scheduler().CheckCountdown(), 1.0);
        QCOMPARE(rig.main->check().CheckState(), u"wait_connect"_s);

        // A check coming due while one runs is refused.
        for (int tick = 1; tick <= 11; ++tick)
            rig.main->Timer1_Timer();
        QCOMPARE(rig.ui().Txt_lastStatus->text(), u"Can't check now, Still Connected"_s);
        QCOMPARE(rig.socket.connectCalls, 1);
    }

    void automaticChecksWithAnEmptyFieldOpenNoBoxes()
    {
        MainWindowRig rig;
        // The server and user are left at their defaults. Only the password is missing, so that is
        // the reason each check gives.
        rig.store({ { u"Interval"_s, u"-1"_s } }); // every tick, and no password stored
        rig.open();
        for (int tick = 1; tick <= 5; ++tick)
            rig.main->Timer1_Timer();
        // Boxes are opened later through the event loop, so pending events are run before checking
        // that none was queued.
        QCoreApplication::processEvents();
        QVERIFY(rig.prompts.shown.isEmpty());
        QCOMPARE(rig.ui().Txt_lastStatus->text(), u"Password Not Entered!"_s);
        // The user's own check still says it in a box.
        rig.main->Butn_Check_Click();
        // QTRY is needed because the box for a check the user starts appears only after the event
        // loop runs.
        QTRY_COMPARE(rig.prompts.texts(), QStringList { u"Password Not Entered!"_s });
    }

    // The password is stored, so the missing connects can come only from the interval that cannot
    // be read.
    void noIntervalMeansNoAutomaticCheck()
    {
        MainWindowRig rig;
        rig.store({ { u"Interval"_s, u"abc"_s }, { u"Pass"_s, MainWindowRig::storedPassword("pw") } });
        rig.open();
        for (int tick = 1; tick <= 300; ++tick)
            rig.main->Timer1_Timer();
        QCOMPARE(rig.socket.connectCalls, 0);
    }

    void checkTypedIntoTheWindow()
    {
        MainWindowRig rig;
        rig.open();
        rig.main->show();
        const MainWindowControls ui = rig.ui();
        // selectAll makes the typed text replace the default instead of being added to it.
        ui.Cmb_Server->lineEdit()->selectAll();
        QTest::keyClicks(ui.Cmb_Server->lineEdit(), u"mail.example.net"_s);
        ui.Cmb_Name->lineEdit()->selectAll();
        QTest::keyClicks(ui.Cmb_Name->lineEdit(), u"ann"_s);
        QTest::keyClicks(ui.Txt_Pass, u"pw"_s);
        QTest::keyClick(ui.Txt_Pass, Qt::Key_Return); // the default button
        QCOMPARE(rig.socket.connectCalls, 1);

        // These are the replies in order: the greeting, the user, the pass, and then a status of
        // one message with 120 bytes.
        rig.socket.accept();
        rig.socket.feed("+OK hi\r\n");
        rig.socket.feed("+OK\r\n");
        rig.socket.feed("+OK\r\n");
        // Three -ERR replies refuse the three optional commands. The check then falls back to
        // asking for the first message's top lines.
        rig.socket.feed("+OK 1 120\r\n-ERR\r\n-ERR\r\n-ERR\r\n"); // no CAPA, UIDL or LIST
        QCOMPARE(rig.socket.sent.constLast(), QByteArray("TOP 1 300\r\n"));
        // The header block ends with a lone dot. Its From line becomes the single row of the
        // header list.
        rig.socket.feed("+OK\r\nFrom: Zed <zed@example.org>\r\nSubject: Hello\r\n\r\n.\r\n");
        // The status is written after the socket event has been handled, so the test waits for it.
        QTRY_COMPARE(rig.ui().Txt_lastStatus->text(), u" 1 New Message(s),  1 Total."_s);
        QCOMPARE(rig.ui().txt_winsock->text(), QString());
        QVERIFY(sameIcon(rig.main->windowIcon(), 106));
        QVERIFY(sameIcon(rig.main->tray().TrayIcon(), 106));
        QCOMPARE(rig.main->tray().TrayTip(), u"Querrel -  1 new messages,  1 Total."_s);
        // Only the last two player commands belong to this check. Earlier entries come from
        // opening the player at load.
        QCOMPARE(rig.player.log.mid(rig.player.log.size() - 2), (QStringList { u"Command=Prev"_s, u"Command=Play"_s }));
        QCOMPARE(rig.main->headerList().rowCount(), 1);
        QCOMPARE(rig.main->headerList().row(0).from, u"Zed <zed@example.org>"_s);
        QCOMPARE(rig.main->headers().findChild<QLabel *>(u"lbl_Caption"_s)->text(),
                 u" 1 messages for ann@mail.example.net"_s);
        // Green is the light's colour after a check that found new mail.
        QCOMPARE(rig.main->headers().lightFill(), QColor(0, 255, 0));
        QCOMPARE(rig.main->history().servers(), QStringList { u"mail.example.net"_s });
        QCOMPARE(rig.main->history().rememberedCount(0), 0); // a new entry starts at 0

        // Hide, then a click on the tray icon brings the window back and marks the mail as seen.
        QTest::mouseClick(ui.butn_hide, Qt::LeftButton);
        QVERIFY(!rig.main->isVisible());
        // The window is hidden, so the message goes to the tray's window handle. It is the tray
        // click that the comment above describes.
        rig.trayShell.sendMessage(rig.main->tray().hWnd(), 1125, 0, 513);
        QVERIFY(rig.main->isVisible());
        // Showing the window marks the mail as seen. The icon changes from the new-mail one, but
        // the tip keeps its counts.
        QVERIFY(sameIcon(rig.main->windowIcon(), 102));
        QVERIFY(sameIcon(rig.main->tray().TrayIcon(), 102));
        QCOMPARE(rig.main->tray().TrayTip(), u"Querrel -  1 new messages,  1 Total."_s);
    }

    void failureBoxComesAfterTheSocketEvent()
    {
        MainWindowRig rig;
        rig.store({ { u"Server"_s, u"mail.example.net"_s },
                    { u"User"_s, u"bob"_s },
                    { u"Pass"_s, MainWindowRig::storedPassword("pw") } });
        rig.open();
        rig.socket.accept();
        // A server that goes on sending while the box is open finds no one reading: the
        // connection is closed before the box opens.
        qint16 stateWhileOpen = -1;
        // The callback runs at the moment a box opens. This records whether the socket was already
        // closed by then.
        rig.prompts.whileOpen = [&](const RecordingPrompts::Shown &) { stateWhileOpen = rig.socket.state; };
        // An -ERR as the greeting makes the check fail before it ever logs in.
        rig.socket.feed("-ERR not today\r\n");
        // The connection is already left and the status told before any box opens.
        QVERIFY(rig.prompts.shown.isEmpty());
        QCOMPARE(rig.ui().Txt_lastStatus->text(), u"Couldn't Connect"_s);
        // The closing command goes out before the box, so a server that keeps sending finds the
        // session already ended.
        QCOMPARE(rig.socket.sent.constLast(), QByteArray("quit\r\n"));
        QTRY_COMPARE(rig.prompts.texts(), QStringList { u"Couldn't Connect"_s });
        QCOMPARE(rig.prompts.shown.constFirst().title, u"Vantro"_s);
        QCOMPARE(stateWhileOpen, qint16(SocketControl::sckClosed));
    }

    void socketErrorBoxLeavesALaterCheckAlone()
    {
        MainWindowRig rig;
        rig.store({ { u"Server"_s, u"mail.example.net"_s },
                    { u"User"_s, u"bob"_s },
                    { u"Pass"_s, MainWindowRig::storedPassword("pw") },
                    { u"Interval"_s, u"0.1"_s } });
        rig.open();
        rig.socket.fail(10061, u"Connection is forcefully rejected"_s);
        QCOMPARE(rig.main->tray().TrayTip(), u"Vantro - Connection is forcefully rejected"_s);
        // The timeout is stopped by the socket error, so it cannot fire a second failure later.
        QVERIFY(!rig.main->check().isTimeoutRunning());
        // While the box is open, the interval starts the next check; closing the box must not touch it.
        int closesBefore = 0;
        // The ticks run while the error box is open. The close count is read after the new check
        // has started.
        rig.prompts.whileOpen = [&](const RecordingPrompts::Shown &) {
            rig.main->Timer1_Timer();
            rig.main->Timer1_Timer();
            closesBefore = rig.socket.closeCalls;
        };
        // The box text holds the error number, two spaces, a CRLF and the socket's own message.
        QTRY_COMPARE(rig.prompts.texts(), QStringList { u"Error Number  10061\r\nConnection is forcefully rejected"_s });
        QCOMPARE(rig.socket.connectCalls, 2);
        // No close happens after the box shuts, so the check started meanwhile keeps its
        // connection.
        QCOMPARE(rig.socket.closeCalls, closesBefore);
        QCOMPARE(rig.main->check().CheckState(), u"wait_connect"_s);
    }

    void checkButtonDuringACheckOnlyTurnsTheLightYellow()
    {
        MainWindowRig rig;
        rig.store({ { u"Server"_s, u"mail.example.net"_s },
                    { u"User"_s, u"bob"_s },
                    { u"Pass"_s, MainWindowRig::storedPassword("pw") } });
        rig.open();
        // The load's check is still waiting to connect, so the button only changes the light and
        // opens no second connection.
        rig.main->Butn_Check_Click();
        QCOMPARE(rig.main->headers().lightFill(), QColor(255, 255, 0));
        QCOMPARE(rig.socket.connectCalls, 1);
    }

    void startMinimized_data()
    {
        QTest::addColumn<bool>("trayAvailable");
        QTest::newRow("tray present: only the icon is seen") << true;
        QTest::newRow("no tray: minimised to the task bar") << false;
    }
    void startMinimized()
    {
        QFETCH(bool, trayAvailable);
        MainWindowRig rig;
        rig.trayShell.available = trayAvailable;
        // Stored flags use a leading space, the same form the unload writes back.
        rig.store({ { u"StartMinimized"_s, u" 1"_s } });
        rig.open();
        // showLoaded applies the stored choice. It leaves only the tray icon when a tray exists,
        // and otherwise shows the window minimised.
        rig.main->showLoaded();
        QCOMPARE(rig.ui().chk_stmin->checkState(), Qt::Checked);
        QCOMPARE(rig.main->isVisible(), !trayAvailable);
        if (trayAvailable) {
            rig.trayShell.sendMessage(rig.main->tray().hWnd(), 1125, 0, 516); // the right button: the menu's
            QVERIFY(!rig.main->isVisible());
            // A click after the menu's message brings the window back in its normal state, not
            // minimised.
            rig.trayShell.sendMessage(rig.main->tray().hWnd(), 1125, 0, 513);
            QVERIFY(rig.main->isVisible());
            QVERIFY(!rig.main->isMinimized());
        } else {
            QVERIFY(rig.main->isMinimized());
        }
    }

    void unloadStoresWhatWasTyped()
    {
        MainWindowRig rig;
        rig.open();
        const MainWindowControls ui = rig.ui();
        ui.Cmb_Server->lineEdit()->selectAll();
        QTest::keyClicks(ui.Cmb_Server->lineEdit(), u"pop.beispiel.de"_s);
        ui.Cmb_Name->lineEdit()->selectAll();
        // insert puts in the whole non-ASCII name at once, without key events.
        ui.Cmb_Name->lineEdit()->insert(u"jürgen"_s); // as an input method would
        QTest::keyClicks(ui.Txt_Pass, u"geheim"_s);
        ui.Txt_Interval->setText(u"7"_s);
        // The box starts unchecked, so one click checks it.
        QTest::mouseClick(ui.chk_stmin, Qt::LeftButton);
        rig.main->close();
        QVERIFY(rig.main->isUnloaded());
        QCOMPARE(rig.player.log.constLast(), u"Command=Close"_s);
        // At least one close is required because the unload ends any connection.
        QVERIFY(rig.socket.closeCalls >= 1);

        QCOMPARE(rig.read(u"Server"_s), u"pop.beispiel.de"_s);
        QCOMPARE(rig.read(u"User"_s), u"jürgen"_s);
        QCOMPARE(rig.read(u"Interval"_s), u"7"_s);
        QCOMPARE(rig.read(u"StartMinimized"_s), u" 1"_s);
        // Only the encrypted form is written, never the typed text.
        QVERIFY(!rig.read(u"Pass"_s).contains(u"geheim"_s));
        // The settings file holds a password, so it must not be readable by group or others.
        QCOMPARE(QFileInfo(rig.iniPath).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        // A second rig on the same file shows that everything written at unload is read back,
        // including the decrypted password.
        MainWindowRig again;
        again.iniPath = rig.iniPath;
        again.open();
        QCOMPARE(again.ui().Cmb_Name->currentText(), u"jürgen"_s);
        QCOMPARE(again.ui().Txt_Pass->text(), u"geheim"_s);
        QCOMPARE(again.ui().Txt_Interval->text(), u"7"_s);
    }

    void buttonsOpenTheirWindows()
    {
        MainWindowRig rig;
        rig.open();
        rig.main->show();
        QVERIFY(!rig.main->headers().isVisible());
        QTest::mouseClick(rig.ui().butn_disphead, Qt::LeftButton);
        QVERIFY(rig.main->headers().isVisible());
        QTest::mouseClick(rig.ui().butn_finger, Qt::LeftButton);
        // The finger button creates a window, so current() is not null until one has been opened.
        QVERIFY(rig.main->fingerWindows().current() != nullptr);
        QVERIFY(rig.main->fingerWindows().current()->isVisible());
    }
};

QTEST_MAIN(TestVantroMain)
#include "tst_vantromain.moc"
