// The main window's tray handling: icon states in window and tray, the way back through the tray
// icon, and hiding only where a notification area can bring the window back.
#include "platform/IconResource.h"
#include "platform/NotifyIconData.h"
#include "tray/RecordingTrayShell.h"
#include "tray/TrayInteraction.h"
#include "tray/cSysTray.h"

#include <QImage>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QImage imageOf(const QIcon &icon)
{
    return icon.pixmap(32, 32).toImage();
}

bool shows(const QIcon &icon, int number)
{
    return imageOf(icon) == imageOf(iconResource(number));
}

// A main window with its tray control, loaded as the program loads it.
struct Fixture {
    RecordingTrayShell shell;
    QWidget window;
    cSysTray tray { shell };
    int messageCount = 0;
    TrayInteraction interaction { window, tray, [this] { return messageCount; } };

    Fixture() { interaction.showLoaded(); }
};

} // namespace

class TestTrayInteraction : public QObject {
    Q_OBJECT

private slots:
    void loadPutsIconAndTipInTheTray();
    void restoreFromTray_data();
    void restoreFromTray();
    void trayClicksRestore();
    void checkOutcomeSetsWindowAndTray();
    void hidingNeedsANotificationArea_data();
    void hidingNeedsANotificationArea();
};

void TestTrayInteraction::loadPutsIconAndTipInTheTray()
{
    Fixture f;
    QVERIFY(shows(f.window.windowIcon(), 101));
    QVERIFY(f.tray.InTray());
    QCOMPARE(f.tray.TrayTip(), u"Querrel - Not Yet Checked"_s);
    // Icon set before the add, tip after it: one add with the icon, then the tip.
    QCOMPARE(f.shell.calls.size(), 2);
    QCOMPARE(f.shell.calls[0].message, quint32(NotifyIconData::NimAdd));
    QCOMPARE(f.shell.calls[0].record.uFlags, quint32(NotifyIconData::NifMessage | NotifyIconData::NifIcon));
    QVERIFY(shows(f.shell.icons.at(f.shell.calls[0].record.hIcon), 101));
    QCOMPARE(f.shell.calls[1].record.tip(), u"Querrel - Not Yet Checked"_s);
}

void TestTrayInteraction::restoreFromTray_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("iconAfter");

    QTest::newRow("hidden, new mail: shown, marked seen") << true << false << 2 << 102;
    QTest::newRow("minimised and hidden, new mail") << true << true << 1 << 102;
    QTest::newRow("hidden, no messages: icons unchanged") << true << false << 0 << 106;
    QTest::newRow("already shown, new mail") << false << false << 3 << 102;
}

void TestTrayInteraction::restoreFromTray()
{
    QFETCH(bool, hidden);
    QFETCH(bool, minimised);
    QFETCH(int, count);
    QFETCH(int, iconAfter);

    Fixture f;
    f.interaction.showCheckOutcome(MailIcon::NewMail, u"Vantro - new"_s);
    f.messageCount = count;
    if (minimised)
        f.window.setWindowState(Qt::WindowMinimized);
    if (!hidden)
        f.window.show();
    const qsizetype callsBefore = f.shell.calls.size();

    f.interaction.RestoreFromTray();

    QVERIFY(f.window.isVisible());
    QCOMPARE(f.window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), Qt::WindowNoState);
    QVERIFY(shows(f.window.windowIcon(), iconAfter));
    QVERIFY(shows(f.tray.TrayIcon(), iconAfter));
    QCOMPARE(f.tray.TrayTip(), u"Vantro - new"_s);
    const qsizetype sent = f.shell.calls.size() - callsBefore;
    QCOMPARE(sent, count > 0 ? 1 : 0);
    if (sent)
        QVERIFY(shows(f.shell.icons.at(f.shell.calls.last().record.hIcon), 102));
}

void TestTrayInteraction::trayClicksRestore()
{
    Fixture f;
    f.messageCount = 1;
    f.window.hide();
    // The left button down and its double click bring the window back; the right button is the
    // tray menu's, and the button-up and move messages do nothing either.
    for (const qint32 mouseMessage : { 513, 515 }) {
        f.window.hide();
        f.shell.sendMessage(f.tray.hWnd(), 1125, 0, mouseMessage);
        QVERIFY2(f.window.isVisible(), qPrintable(QString::number(mouseMessage)));
    }
    for (const qint32 mouseMessage : { 516, 518, 514, 517, 512 }) {
        f.window.hide();
        f.shell.sendMessage(f.tray.hWnd(), 1125, 0, mouseMessage);
        QVERIFY2(!f.window.isVisible(), qPrintable(QString::number(mouseMessage)));
    }
    QVERIFY(shows(f.window.windowIcon(), 102));
}

void TestTrayInteraction::checkOutcomeSetsWindowAndTray()
{
    Fixture f;
    f.shell.calls.clear();
    f.interaction.showCheckOutcome(MailIcon::NewMail, u"Vantro - 1 New Message"_s);
    QVERIFY(shows(f.window.windowIcon(), 106));
    QVERIFY(shows(f.tray.TrayIcon(), 106));
    // The icon is already in the tray: a tip, then an icon, and no second add.
    QCOMPARE(f.shell.calls.size(), 2);
    QCOMPARE(f.shell.calls[0].record.uFlags, quint32(NotifyIconData::NifTip));
    QCOMPARE(f.shell.calls[1].record.uFlags, quint32(NotifyIconData::NifIcon));

    f.interaction.showTip(u"Vantro - Couldn't Understand state or command"_s);
    QCOMPARE(f.shell.calls.last().record.tip(), u"Vantro - Couldn't Understand state or command"_s);
}

void TestTrayInteraction::hidingNeedsANotificationArea_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::newRow("notification area: hidden") << true;
    QTest::newRow("none: minimised in the task bar") << false;
}

void TestTrayInteraction::hidingNeedsANotificationArea()
{
    QFETCH(bool, trayAvailable);
    Fixture f;
    f.shell.available = trayAvailable;
    QCOMPARE(f.interaction.canHideToTray(), trayAvailable);

    f.window.show();
    f.interaction.hideWindow();
    QCOMPARE(f.window.isVisible(), !trayAvailable);
    QCOMPARE(bool(f.window.windowState() & Qt::WindowMinimized), !trayAvailable);

    // Start minimised: the resize handler hides only where the tray icon can bring it back.
    f.interaction.RestoreFromTray();
    f.window.setWindowState(Qt::WindowMinimized);
    f.interaction.windowResized();
    QCOMPARE(f.window.isVisible(), !trayAvailable);

    f.interaction.RestoreFromTray();
    f.interaction.windowResized();
    QVERIFY(f.window.isVisible());
    QVERIFY(f.tray.InTray());
}

QTEST_MAIN(TestTrayInteraction)
#include "tst_trayinteraction.moc"
