// The about windows and the shell-open routine: texts, hiding instead of closing, and which
// targets reach the desktop.
#include "about/ProgramInfo.h"
#include "about/frmAbout.h"
#include "about/frmAboutMore.h"
#include "platform/ShellOpener.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Keeps what would have gone to the desktop.
class RecordingShellOpener final : public ShellOpener {
public:
    // One recorded request: the object that asked and the target as it reads after passing through
    // QUrl.
    struct Opened {
        QObject *owner;
        QString target;
    };
    // Filled in call order, so index 0 is the first request that got past ShellOpen.
    QList<Opened> opened;

protected:
    // Records instead of opening. The tests count these calls to learn whether ShellOpen passed a
    // target on, so nothing ever reaches the desktop during a run.
    void openUrl(QObject *owner, const QUrl &url) override { opened.append({ owner, url.toString() }); }
};

// Gives the label's text, or a "<no name>" placeholder when no child label has that object name,
// so a missing label fails QCOMPARE with a readable value instead of dereferencing null.
QString labelText(QWidget &window, const QString &name)
{
    const auto *label = window.findChild<QLabel *>(name);
    return label ? label->text() : u"<no %1>"_s.arg(name);
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that the slot of the
// same name runs once each.
class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void versionText()
    {
        // The project's version (major.minor.revision) in the words the about window uses.
        QCOMPARE(ProgramInfo::versionText(), u"Vantro Version %1.%2 Rev. %3"_s.arg(VANTRO_VERSION_MAJOR)
                                                 .arg(VANTRO_VERSION_MINOR)
                                                 .arg(VANTRO_VERSION_REVISION));
    }

    // Only web targets with a host, whatever the case of the scheme, and a mail link with an
    // address are expected to be passed on. Local files, bare paths, command lines, script and
    // other schemes, a web target without a host, an empty mail link and an empty string must all
    // be dropped.
    void shellOpen_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("opened");
        QTest::newRow("web site") << "https://vantro.example.org/" << true;
        QTest::newRow("plain http") << "http://vantro.example.org/news" << true;
        QTest::newRow("scheme in capitals") << "HTTPS://vantro.example.org/" << true;
        QTest::newRow("mail link") << "mailto:vantro@example.org" << true;
        QTest::newRow("local file") << "file:///bin/sh" << false;
        QTest::newRow("program path") << "/usr/bin/xterm" << false;
        QTest::newRow("command line") << "xterm -e sh" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("other scheme") << "ftp://vantro.example.org/" << false;
        QTest::newRow("web without host") << "http:///etc/passwd" << false;
        QTest::newRow("empty mail link") << "mailto:" << false;
        QTest::newRow("empty") << "" << false;
    }
    // A fresh opener per row, so the count after one call is exactly 0 or 1.
    void shellOpen()
    {
        QFETCH(QString, target);
        QFETCH(bool, opened);
        RecordingShellOpener shell;
        QObject owner;
        shell.ShellOpen(&owner, target);
        QCOMPARE(shell.opened.size(), opened ? 1 : 0);
        // The owner is checked only when something was opened, because on a refusal there is no
        // entry to read.
        if (opened)
            QCOMPARE(shell.opened.at(0).owner, &owner);
    }

    // Checks how the about window is built: frameless, a tool window, modal for the whole
    // application, and with the texts and cursors of its children.
    void aboutWindow()
    {
        RecordingShellOpener shell;
        QWidget mainWindow;
        frmAbout about(shell, &mainWindow);
        QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(about.windowType(), Qt::Tool); // kept out of the task bar
        QCOMPARE(about.windowModality(), Qt::ApplicationModal);
        QCOMPARE(labelText(about, u"Label1"_s), u"Click image to visit WebSite"_s);
        auto *ok = about.findChild<QPushButton *>(u"butn_ok"_s);
        QCOMPARE(ok->text(), u"Ok"_s);
        QCOMPARE(about.findChild<QPushButton *>(u"butn_more"_s)->text(), u"More"_s);
        auto *picture = about.findChild<QLabel *>(u"Picture"_s);
        // The picture covers the whole window, so any click not taken by a child drawn on top of
        // it lands on the picture.
        QCOMPARE(picture->geometry(), about.rect());
        QCOMPARE(picture->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(ok->cursor().shape(), Qt::ArrowCursor);
        // A non-null pixmap shows that the image was loaded.
        QVERIFY(!picture->pixmap().isNull());
    }

    // Clicks are sent to the window handle, not to a widget, so Qt delivers each one to whatever
    // child lies under the point. That is how the caption and the buttons are told apart from the
    // picture.
    void clickOnPictureOpensWebSite()
    {
        RecordingShellOpener shell;
        QWidget mainWindow;
        frmAbout about(shell, &mainWindow);
        about.show();
        // Waits until the window is on screen, because clicks sent through windowHandle need a
        // mapped window.
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // Through the window, so the click lands on whatever lies at that point.
        QTest::mouseClick(about.windowHandle(), Qt::LeftButton, {}, QPoint(100, 80));
        // The caption lies over the picture: a click on it counts too.
        QTest::mouseClick(about.windowHandle(), Qt::LeftButton, {},
            about.findChild<QLabel *>(u"Label1"_s)->geometry().center());
        // Both the click on the picture and the click on the caption opened the web site, so there
        // are two entries.
        QCOMPARE(shell.opened.size(), 2);
        QCOMPARE(shell.opened.at(0).target, u"https://vantro.example.org/"_s);
        // The owner is the about window itself, not the main window given as its parent.
        QCOMPARE(shell.opened.at(0).owner, &about);
        // The buttons are not the picture.
        QTest::mouseClick(about.windowHandle(), Qt::LeftButton, {},
            about.findChild<QPushButton *>(u"butn_more"_s)->geometry().center());
        // Still two entries: the click on More opened nothing.
        QCOMPARE(shell.opened.size(), 2);
    }

    // Checks that OK and close only hide the window, which must stay alive and be able to show
    // again.
    void okHidesWithoutDestroying()
    {
        RecordingShellOpener shell;
        QWidget mainWindow;
        // Allocated on the heap with the main window as parent, so the main window deletes it when
        // the test ends. The QPointer turns null if the window is deleted earlier.
        QPointer<frmAbout> about = new frmAbout(shell, &mainWindow);
        about->show();
        QTest::mouseClick(about->findChild<QPushButton *>(u"butn_ok"_s), Qt::LeftButton);
        QVERIFY(!about->isVisible());
        about->show();
        // close() returning true means the close was accepted, yet the next lines show that the
        // window is only hidden.
        QVERIFY(about->close());
        // Runs any pending deleteLater now, so a deletion scheduled by close would have happened
        // before the QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(about);
        QVERIFY(!about->isVisible());
        about->show();
        QVERIFY(about->isVisible());
    }

    // The More window is created by the about window's button, but its parent is the main window.
    // Clicking More a second time shows the same hidden window again.
    void moreWindow()
    {
        RecordingShellOpener shell;
        QWidget mainWindow;
        frmAbout about(shell, &mainWindow);
        about.show();
        QTest::mouseClick(about.findChild<QPushButton *>(u"butn_more"_s), Qt::LeftButton);
        // moreWindow() returns the window that butn_more created. The QPointer detects whether it
        // is ever destroyed.
        QPointer<frmAboutMore> more = about.moreWindow();
        QVERIFY(more);
        QVERIFY(more->isVisible());
        // Parented to the main window, not to the about window.
        QCOMPARE(more->parentWidget(), &mainWindow);
        QCOMPARE(more->windowModality(), Qt::ApplicationModal);
        QCOMPARE(more->windowTitle(), u"About Vantro"_s);
        // Equal minimum and maximum sizes mean the window has a fixed size; with no minimize or
        // maximize hints it cannot be resized.
        QCOMPARE(more->minimumSize(), more->maximumSize());
        QVERIFY(!(more->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(labelText(*more, u"Label9"_s), ProgramInfo::versionText());
        QCOMPARE(labelText(*more, u"Label6"_s), u"Find us on the web at:"_s);
        QCOMPARE(labelText(*more, u"Label7"_s), u"https://vantro.example.org/"_s);
        QCOMPARE(labelText(*more, u"Label11"_s), u"Or Email Us at:"_s);
        QCOMPARE(labelText(*more, u"Label12"_s), u"vantro@example.org"_s);
        auto *web = more->findChild<QLabel *>(u"Label7"_s);
        // The web address label is drawn in the highlight colour, like a link.
        QCOMPARE(web->palette().color(QPalette::WindowText), web->palette().color(QPalette::Highlight));
        QCOMPARE(more->findChild<QPushButton *>(u"butn_ok"_s)->text(), u"OK"_s);

        QTest::mouseClick(more->findChild<QPushButton *>(u"butn_ok"_s), Qt::LeftButton);
        QVERIFY(!more->isVisible());
        // Called directly as the public slot, without a click; it must reuse the existing window.
        about.butn_more_Click();
        QCOMPARE(about.moreWindow(), more.data()); // the same window, not a new one
        QVERIFY(more->isVisible());
        QVERIFY(more->close());
        // As in okHidesWithoutDestroying: pending deletions are flushed, so a non-null QPointer
        // proves that close did not delete the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(more);
        QVERIFY(!more->isVisible());
    }

    // Opens the More window through the slot and checks its three link targets: a double-click on
    // the mail label, a double-click on the web label, and a single click on the logo button.
    void linksOfTheMoreWindow()
    {
        RecordingShellOpener shell;
        QWidget mainWindow;
        frmAbout about(shell, &mainWindow);
        about.butn_more_Click();
        frmAboutMore *more = about.moreWindow();
        // Waits for the More window to be exposed before sending mouse events to its children.
        QVERIFY(QTest::qWaitForWindowExposed(more));

        QTest::mouseDClick(more->findChild<QLabel *>(u"Label12"_s), Qt::LeftButton);
        QTest::mouseDClick(more->findChild<QLabel *>(u"Label7"_s), Qt::LeftButton);
        QTest::mouseClick(more->findChild<QPushButton *>(u"butn_logo"_s), Qt::LeftButton);
        QCOMPARE(shell.opened.size(), 3);
        QCOMPARE(shell.opened.at(0).target, u"mailto:vantro@example.org"_s);
        // Requests from the More window name that window as owner.
        QCOMPARE(shell.opened.at(0).owner, more);
        QCOMPARE(shell.opened.at(1).target, u"https://vantro.example.org/"_s);
        QCOMPARE(shell.opened.at(2).target, u"https://vantro.example.org/"_s);
        // A single click on a link label does nothing.
        QTest::mouseClick(more->findChild<QLabel *>(u"Label12"_s), Qt::LeftButton);
        QCOMPARE(shell.opened.size(), 3);
    }
};

// QTEST_MAIN creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
