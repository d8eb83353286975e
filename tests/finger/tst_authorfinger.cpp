// The header window's "Finger" button and the main window's finger button: which address is
// fingered, when the user is told to finger by hand, and the one finger window of the program.
#include "finger/AuthorFinger.h"
#include "finger/FingerWindows.h"
#include "finger/frmFinger.h"
#include "support/RecordingPrompts.h"

#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// What the user typed into the open finger window, which must stay when no query is made.
const QString Typed = u"typed@example.org"_s;
// The box text keeps its CR LF line breaks; it is compared with the prompt as it was shown.
const QString Manual = u"Can't get an email address\r\nfor this user.\r\nPlease Finger this user manually."_s;

} // namespace

class TestAuthorFinger : public QObject {
    Q_OBJECT
private slots:
    void fingerAuthor_data()
    {
        // rows is the size of the header list, chosen says whether a row is picked, and sender is
        // that row's sender text.
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("fingered"); // empty: no query, the box shows what was typed
        QTest::addColumn<bool>("manualBox");
        // An empty list or a list with no chosen row fingers nothing and shows no box.
        QTest::newRow("empty list") << 0 << false << ""
                                    << "" << false;
        QTest::newRow("no row chosen yet") << 3 << false << ""
                                           << "" << false;
        QTest::newRow("name and address") << 2 << true << " Jo Doe <jo.doe@example.org> "
                                          << "jo.doe@example.org" << false;
        QTest::newRow("address and name") << 2 << true << "jo.doe@example.org (Jo Doe)"
                                          << "jo.doe@example.org" << false;
        // "Not Available" yields "Not", which fails the fingerable test, so the user is told to
        // finger by hand.
        QTest::newRow("not available") << 2 << true << "Not Available"
                                       << "" << true;
        // The brackets in the display name give "x", which cannot be fingered.
        QTest::newRow("brackets in the display name") << 2 << true << "Jo <x> Doe <jo.doe@example.org>"
                                                      << "" << true;
        // Only two characters before the at sign, one short of the three needed.
        QTest::newRow("two characters before the at sign") << 2 << true << "<jo@example.org>"
                                                           << "" << true;
    }
    void fingerAuthor()
    {
        QFETCH(int, rows);
        QFETCH(bool, chosen);
        QFETCH(QString, sender);
        QFETCH(QString, fingered);
        QFETCH(bool, manualBox);
        RecordingPrompts prompts;
        FingerWindows windows(prompts);
        // AuthorFinger works through the same windows and prompts, so the test sees the window it
        // uses and every box it shows.
        AuthorFinger author(windows, prompts);
        // A finger window already open, with an address the user typed.
        windows.showUnowned().findChild<QLineEdit *>(u"txt_email"_s)->setText(Typed);

        // nullopt stands for "no row chosen"; otherwise the chosen row's sender is passed.
        author.fingerAuthor(rows, chosen ? std::optional<QString>(sender) : std::nullopt);

        frmFinger *w = windows.current();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        // Either way the window stays without a parent, as the header window's button opens it.
        QVERIFY(!w->parentWidget());
        const QString address = w->findChild<QLineEdit *>(u"txt_email"_s)->text();
        if (fingered.isEmpty()) {
            QCOMPARE(address, Typed);
            // Without a query the typed address stays and no press is waiting.
            QVERIFY(!w->timer().isActive());
        } else {
            QCOMPARE(address, fingered);
            QCOMPARE(w->timer().interval(), 1000); // the press waits for its pause
            QVERIFY(w->timer().isActive());
        }
        // A box appears only for the rows that expect it, with its text and title checked.
        QCOMPARE(prompts.shown.size(), manualBox ? 1 : 0);
        if (manualBox) {
            QCOMPARE(prompts.shown.at(0).text, Manual);
            QCOMPARE(prompts.shown.at(0).title, u"No Return Address"_s);
        }
    }

    void oneFingerWindowAtATime()
    {
        RecordingPrompts prompts;
        FingerWindows windows(prompts);
        QWidget mainWindow;

        // Owned by the main window yet still a window of its own, not a child drawn inside it.
        frmFinger &owned = windows.showOwnedBy(&mainWindow);
        QCOMPARE(owned.parentWidget(), &mainWindow);
        QVERIFY(owned.isWindow());
        // The header window's button shows the same window while it is open.
        QCOMPARE(&windows.showUnowned(), &owned);

        QVERIFY(owned.close());
        // Delivers the deferred deletions still queued, after which the manager is expected to
        // hold no window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!windows.current());

        frmFinger &fresh = windows.showUnowned();
        QVERIFY(!fresh.parentWidget());
        // The new window starts with an empty address and no parent, and becomes the current one.
        QCOMPARE(fresh.findChild<QLineEdit *>(u"txt_email"_s)->text(), QString());
        QCOMPARE(windows.current(), &fresh);
    }
};

// QTEST_MAIN creates a widget application, which the finger windows need.
QTEST_MAIN(TestAuthorFinger)
#include "tst_authorfinger.moc"
