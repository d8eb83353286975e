// The tray icon control: the records it hands the shell, its events, and the Qt shell that turns tray icon activations into the control's mouse events.
#include "platform/IconResource.h"
#include "platform/QtTrayShell.h"
#include "platform/NotifyIconData.h"
#include "tray/RecordingTrayShell.h"
#include "tray/cSysTray.h"

#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Spells a value as four bytes, least significant first: 88 becomes 58 00 00 00 and 1125 becomes
// 65 04 00 00.
QByteArray le32(quint32 value)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
    return out;
}

// The record as the shell must receive it, spelled out field by field.
QByteArray expectedRecord(
    quint32 hWnd, quint32 flags, quint32 callback, quint32 hIcon, const QByteArray &tipField)
{
    // The record is six little-endian 32-bit words followed by the 64-byte tip field. The words
    // are 88, the window handle, a zero word, the flags, the callback value and the icon handle.
    return le32(88) + le32(hWnd) + le32(0) + le32(flags) + le32(callback) + le32(hIcon) + tipField;
}

QByteArray tipField(const QByteArray &text)
{
    // The text, a terminating NUL, then spaces up to 64 bytes. For example, the 23-character
    // "Vantro - 2 New Messages" gets one NUL and 40 spaces. Text passed here must be at most 63
    // bytes.
    return text + QByteArray(1, '\0') + QByteArray(64 - 1 - text.size(), ' ');
}

// Sixty-four NUL bytes: the tip field of a record whose flags leave the tip out. It differs from
// an empty tip that is sent, which is a NUL followed by 63 spaces.
const QByteArray noTip(64, '\0');

QImage imageOf(const QIcon &icon)
{
    // Icons are compared by their 32x32 rendering, so two icons built separately from the same
    // resource compare equal.
    return icon.pixmap(32, 32).toImage();
}

} // namespace

class TestSysTray : public QObject {
    Q_OBJECT

private slots:
    void addRecord_data();
    void addRecord();
    void modifyAndDeleteRecords();
    void inTrayTwiceAddsOnce();
    void valuesSetOutOfTrayShowAtNextAdd();
    void bitmapOrNoPictureIsIgnored();
    void mouseMessages_data();
    void mouseMessages();
    void callbackReachesOnlyAControlInTheTray();
    void menuAndMessageGoToTheShell();
    void endingTheControlTakesTheIconOut();
    void qtShellAppliesRecordsAndReportsClicks();
};

void TestSysTray::addRecord_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("withIcon");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QByteArray>("tipBytes");

    // The flags build up across the rows. A record has 1 when it carries neither tip nor icon, 4
    // is added for a tip and 2 for an icon, giving 5 for a tip only and 7 for both. An empty tip
    // counts as no tip at the add.
    QTest::newRow("empty tip, no icon: message only") << QString() << false << 1u << noTip;
    QTest::newRow("tip and icon") << u"Querrel - Not Yet Checked"_s << true << 7u
                                  << tipField("Querrel - Not Yet Checked");
    // A 70-character tip keeps its first 63 characters, and the NUL takes the last byte, leaving
    // no room for padding.
    QTest::newRow("70-character tip cut to 63")
        << QString(70, u'x') << false << 5u << QByteArray(63, 'x') + QByteArray(1, '\0');
    // The tip is written in an 8-bit code page. The two umlauts become the single bytes 0xfc and
    // 0xf6, and the euro sign, which that page lacks, becomes '?'.
    QTest::newRow("tip in the 8-bit code page")
        << u"Post f\u00fcr J\u00f6rg \u20ac"_s << false << 5u << tipField("Post f\xfcr J\xf6rg ?");
}

void TestSysTray::addRecord()
{
    QFETCH(QString, tip);
    QFETCH(bool, withIcon);
    QFETCH(quint32, flags);
    QFETCH(QByteArray, tipBytes);

    RecordingTrayShell shell;
    cSysTray tray(shell);
    tray.setTrayTip(tip);
    if (withIcon)
        tray.setTrayIcon(iconResource(101));
    // A tip and icon set while out of the tray send nothing; they are held until the add.
    QVERIFY(shell.calls.isEmpty());

    tray.setInTray(true);
    QCOMPARE(shell.calls.size(), 1);
    QCOMPARE(shell.calls[0].message, quint32(NotifyIconData::NimAdd));
    // The icon handle is whatever the shell assigned, so it is read back from the record and must
    // name exactly one icon the shell holds. Without an icon, the field must be 0.
    const quint32 hIcon = withIcon ? shell.calls[0].record.hIcon : 0;
    QVERIFY(!withIcon || shell.icons.count(hIcon) == 1);
    QCOMPARE(shell.calls[0].bytes, expectedRecord(tray.hWnd(), flags, 1125, hIcon, tipBytes));
}

void TestSysTray::modifyAndDeleteRecords()
{
    RecordingTrayShell shell;
    cSysTray tray(shell);
    tray.setInTray(true);

    tray.setTrayTip(u"Vantro - 2 New Messages"_s);
    tray.setTrayIcon(iconResource(106));
    tray.setTrayTip(QString());
    tray.setInTray(false);

    // There are five calls: the add, then a modify for the tip, one for the icon and one for the
    // empty tip, then the delete. Each modify carries only the changed field's flag and a zero
    // callback.
    QCOMPARE(shell.calls.size(), 5);
    const quint32 hWnd = tray.hWnd();
    QCOMPARE(shell.calls[1].message, quint32(NotifyIconData::NimModify));
    QCOMPARE(shell.calls[1].bytes, expectedRecord(hWnd, 4, 0, 0, tipField("Vantro - 2 New Messages")));
    QCOMPARE(shell.calls[2].message, quint32(NotifyIconData::NimModify));
    const quint32 hIcon = shell.calls[2].record.hIcon;
    QVERIFY(hIcon != 0);
    QCOMPARE(imageOf(shell.icons.at(hIcon)), imageOf(iconResource(106)));
    QCOMPARE(shell.calls[2].bytes, expectedRecord(hWnd, 2, 0, hIcon, noTip));
    // An empty tip is sent as well, so the shell clears its tip.
    QCOMPARE(shell.calls[3].bytes, expectedRecord(hWnd, 4, 0, 0, tipField("")));
    QCOMPARE(shell.calls[4].message, quint32(NotifyIconData::NimDelete));
    // The delete record carries only the window handle; its flags, callback, icon and tip are all
    // zero.
    QCOMPARE(shell.calls[4].bytes, expectedRecord(hWnd, 0, 0, 0, noTip));
    QVERIFY(!tray.IconAdded());
}

void TestSysTray::inTrayTwiceAddsOnce()
{
    RecordingTrayShell shell;
    cSysTray tray(shell);

    tray.setInTray(true);
    // The second setInTray(true) finds the icon already added and sends nothing.
    tray.setInTray(true);

    QCOMPARE(shell.calls.size(), 1);
    QVERIFY(tray.InTray());
}

void TestSysTray::valuesSetOutOfTrayShowAtNextAdd()
{
    RecordingTrayShell shell;
    cSysTray tray(shell);
    tray.setInTray(true);
    tray.setInTray(false);
    shell.calls.clear();

    // Out of the tray, the setters only store their values, and TrayTip reads back the stored tip.
    tray.setTrayTip(u"stored"_s);
    tray.setTrayIcon(iconResource(102));
    QVERIFY(shell.calls.isEmpty());
    QCOMPARE(tray.TrayTip(), u"stored"_s);

    tray.setInTray(true);
    QCOMPARE(shell.calls.size(), 1);
    const NotifyIconData &added = shell.calls[0].record;
    // The next add carries the message, icon and tip flags together, so 7, with the stored tip and
    // icon.
    QCOMPARE(added.uFlags, 7u);
    QCOMPARE(added.tip(), u"stored"_s);
    QCOMPARE(imageOf(shell.icons.at(added.hIcon)), imageOf(iconResource(102)));
}

void TestSysTray::bitmapOrNoPictureIsIgnored()
{
    RecordingTrayShell shell;
    cSysTray tray(shell);
    tray.setTrayIcon(iconResource(101));
    tray.setInTray(true);
    const qint64 before = tray.TrayIcon().cacheKey();
    shell.calls.clear();

    QPixmap bitmap(32, 32);
    bitmap.fill(Qt::red);
    // Both a picture marked Bitmap and a null icon are dropped: nothing is sent, and the icon in
    // use keeps its cacheKey.
    tray.setTrayIcon(QIcon(bitmap), cSysTray::PictureType::Bitmap);
    tray.setTrayIcon(QIcon());

    QVERIFY(shell.calls.isEmpty());
    QCOMPARE(tray.TrayIcon().cacheKey(), before);
}

void TestSysTray::mouseMessages_data()
{
    QTest::addColumn<qint32>("lParam");
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("button");

    // Codes 512 to 518 map as the rows show: a move, then the first button's down, up and double
    // click, then the second button's. Codes 519 to 521 and 522 raise no event.
    QTest::newRow("move") << 512 << u"MouseMove"_s << 0;
    QTest::newRow("left down") << 513 << u"MouseDown"_s << 1;
    QTest::newRow("left up") << 514 << u"MouseUp"_s << 1;
    QTest::newRow("left double click") << 515 << u"MouseDblClick"_s << 1;
    QTest::newRow("right down") << 516 << u"MouseDown"_s << 2;
    QTest::newRow("right up") << 517 << u"MouseUp"_s << 2;
    QTest::newRow("right double click") << 518 << u"MouseDblClick"_s << 2;
    QTest::newRow("middle down raises nothing") << 519 << QString() << 0;
    QTest::newRow("middle up raises nothing") << 520 << QString() << 0;
    QTest::newRow("middle double click raises nothing") << 521 << QString() << 0;
    QTest::newRow("other message raises nothing") << 0x200 + 10 << QString() << 0;
}

void TestSysTray::mouseMessages()
{
    QFETCH(qint32, lParam);
    QFETCH(QString, event);
    QFETCH(int, button);

    RecordingTrayShell shell;
    cSysTray tray(shell);
    QSignalSpy move(&tray, &cSysTray::MouseMove);
    QSignalSpy down(&tray, &cSysTray::MouseDown);
    QSignalSpy up(&tray, &cSysTray::MouseUp);
    QSignalSpy dbl(&tray, &cSysTray::MouseDblClick);

    // The second argument, 7, must arrive as the last argument of whichever event is raised.
    tray.TrayMessage(lParam, 7);

    const QList<std::pair<QString, QSignalSpy *>> spies { { u"MouseMove"_s, &move },
        { u"MouseDown"_s, &down }, { u"MouseUp"_s, &up }, { u"MouseDblClick"_s, &dbl } };
    for (const auto &[name, spy] : spies) {
        // The expected event fires exactly once and every other event never fires. For rows with
        // an empty event name, all four spies must stay at zero.
        QCOMPARE(spy->size(), name == event ? 1 : 0);
        if (name != event)
            continue;
        const QList<QVariant> args = spy->at(0);
        if (name == u"MouseMove"_s) {
            QCOMPARE(args[0].value<qint32>(), 7);
        } else {
            // Button events carry the button as a qint16 first and the 7 second; MouseMove carries
            // only the 7.
            QCOMPARE(args[0].value<qint16>(), qint16(button));
            QCOMPARE(args[1].value<qint32>(), 7);
        }
    }
}

void TestSysTray::callbackReachesOnlyAControlInTheTray()
{
    RecordingTrayShell shell;
    cSysTray tray(shell);
    QSignalSpy down(&tray, &cSysTray::MouseDown);

    // Before the add, a message to the control's window with the value 1125 raises nothing.
    shell.sendMessage(tray.hWnd(), 1125, 0, 513);
    QCOMPARE(down.size(), 0);

    tray.setInTray(true);
    shell.sendMessage(tray.hWnd(), 1125, 0, 513);
    // In the tray, only the value 1125 given at the add is handled; 1126 is ignored, leaving one
    // MouseDown.
    shell.sendMessage(tray.hWnd(), 1126, 0, 513);
    QCOMPARE(down.size(), 1);

    tray.setInTray(false);
    // After the icon leaves the tray, such messages are ignored again.
    shell.sendMessage(tray.hWnd(), 1125, 0, 516);
    QCOMPARE(down.size(), 1);
}

// The menu set before the icon enters the tray is the one it shows; a message needs the icon in.
void TestSysTray::menuAndMessageGoToTheShell()
{
    QtTrayShell shell;
    cSysTray tray(shell);
    QMenu menu;
    tray.setContextMenu(&menu);
    // showMessage returns false while the icon is not in the tray.
    QVERIFY(!tray.showMessage(u"title"_s, u"text"_s));
    tray.setTrayIcon(iconResource(101));
    tray.setInTray(true);
    // A menu set before the add reaches the QSystemTrayIcon that the add creates. Setting nullptr
    // afterwards clears it on that live icon.
    QCOMPARE(shell.trayIcon(tray.hWnd(), 0)->contextMenu(), &menu);
    tray.setContextMenu(nullptr);
    QCOMPARE(shell.trayIcon(tray.hWnd(), 0)->contextMenu(), nullptr);
}

void TestSysTray::endingTheControlTakesTheIconOut()
{
    RecordingTrayShell shell;
    quint32 hWnd = 0;
    {
        cSysTray tray(shell);
        hWnd = tray.hWnd();
        tray.setTrayIcon(iconResource(101));
        tray.setInTray(true);
    }
    // Leaving the scope ends the control, which sends a delete as the call after the add.
    QCOMPARE(shell.calls.size(), 2);
    QCOMPARE(shell.calls[1].message, quint32(NotifyIconData::NimDelete));
    // The shell is left with no icons and no window procedure for the old handle, and a message
    // sent to that handle returns 0.
    QVERIFY(shell.icons.empty());
    QVERIFY(!shell.hasTrayWindowProc(hWnd));
    QCOMPARE(shell.sendMessage(hWnd, 1125, 0, 513), 0);
}

void TestSysTray::qtShellAppliesRecordsAndReportsClicks()
{
    QtTrayShell shell;
    cSysTray tray(shell);
    QSignalSpy down(&tray, &cSysTray::MouseDown);
    QSignalSpy up(&tray, &cSysTray::MouseUp);
    QSignalSpy dbl(&tray, &cSysTray::MouseDblClick);

    tray.setTrayIcon(iconResource(101));
    tray.setTrayTip(u"Querrel - Not Yet Checked"_s);
    tray.setInTray(true);
    QSystemTrayIcon *icon = shell.trayIcon(tray.hWnd(), 0);
    QVERIFY(icon);
    QCOMPARE(icon->toolTip(), u"Querrel - Not Yet Checked"_s);
    QVERIFY(!icon->icon().isNull());

    tray.setTrayTip(QString(70, u'y'));
    // QtTrayShell cuts the tool tip to the same 63 characters as the record.
    QCOMPARE(icon->toolTip(), QString(63, u'y'));

    // A Trigger activation becomes a MouseDown and a MouseUp, both for button 1.
    emit icon->activated(QSystemTrayIcon::Trigger);
    QCOMPARE(down.size(), 1);
    QCOMPARE(up.size(), 1);
    QCOMPARE(down[0][0].value<qint16>(), qint16(1));
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    QCOMPARE(dbl.size(), 1);
    // A Context activation becomes a button-2 down and up. The up count reaches 2 by the middle
    // click, which adds nothing.
    emit icon->activated(QSystemTrayIcon::Context);
    QCOMPARE(down.size(), 2);
    QCOMPARE(down[1][0].value<qint16>(), qint16(2));
    emit icon->activated(QSystemTrayIcon::MiddleClick);
    QCOMPARE(down.size(), 2);
    QCOMPARE(up.size(), 2);

    // The right button's menu and a message at the icon, for a desktop of today.
    QMenu menu;
    tray.setContextMenu(&menu);
    QCOMPARE(icon->contextMenu(), &menu);
    // The result of showMessage follows QSystemTrayIcon::supportsMessages on the desktop the test
    // runs on.
    QCOMPARE(tray.showMessage(u"1 new message"_s, u"Ann: Lunch?"_s), QSystemTrayIcon::supportsMessages());

    // Taken out of the tray from one of its own clicks: the icon goes, nothing else arrives.
    connect(&tray, &cSysTray::MouseDown, &tray, [&tray] { tray.setInTray(false); });
    emit icon->activated(QSystemTrayIcon::Trigger);
    // The down still arrives, but no MouseUp follows once its handler has taken the icon out, and
    // the shell no longer has an icon for the window.
    QCOMPARE(down.size(), 3);
    QCOMPARE(up.size(), 2);
    QVERIFY(!shell.trayIcon(tray.hWnd(), 0));
}

QTEST_MAIN(TestSysTray)
#include "tst_systray.moc"
