// The header window and the preview window, driven through their own controls.
#include "common/DisplayText.h"
#include "headers/HeaderList.h"
#include "headers/Headers.h"
#include "headers/frmMailView.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Builds one reply block as it comes from the server: a status line whose octet count is always
// 200 whatever the real size, the headers, a blank line, the body and the closing dot line, each
// line ending in CR LF. The preview tests rely on that fixed first line; longTextsAreShownBounded
// checks that the shown text starts with it.
QByteArray message(const QByteArray &headers, const QByteArray &body = "Hello\r\n")
{
    return "+OK 200 octets\r\n" + headers + "\r\n" + body + ".\r\n";
}

QByteArray mailFrom(const QByteArray &sender, const QByteArray &subject)
{
    return message("From: " + sender + "\r\nTo: " + sender.toLower() + "@box.org\r\nSubject: " + subject
        + "\r\nDate: Mon, 1 Jan 2001\r\n");
}

} // namespace

// Each test gets a fresh main widget, row list and header window from init(). cleanup() removes
// them in an order that leaves no window pointing at freed rows.
class TestHeadersWindow : public QObject {
    Q_OBJECT
private slots:
    // The header window is built over m_rows with the main widget as parent, and every test finds
    // the list by its object name, so a renamed list fails here first.
    void init()
    {
        m_main = std::make_unique<QWidget>();
        m_rows = std::make_unique<HeaderList>();
        // The Headers window is a child of m_main, so m_main.reset() in cleanup deletes it.
        // m_headers is a raw pointer and dangles from then until the next init().
        m_headers = new Headers(*m_rows, m_main.get());
        m_list = m_headers->findChild<QTreeView *>(u"ListView1"_s);
        QVERIFY(m_list);
    }
    // The preview is looked up before m_main goes, because asking m_headers afterwards would use a
    // deleted window. If the preview already deleted itself on close, the QPointer reads null and
    // the delete does nothing.
    void cleanup()
    {
        // The preview belongs to no window, like in the program.
        const QPointer<frmMailView> view = m_headers->mailView();
        m_main.reset();
        delete view.data();
        // The rows go last, once no window that shows them is left.
        m_rows.reset();
    }

    // The window is a frameless tool window parented to the main widget. Its caption label is set
    // to plain text, so the bold tags passed to Capt come back as literal text instead of being
    // rendered.
    void loadLayout()
    {
        QCOMPARE(m_headers->windowFlags() & (Qt::Tool | Qt::FramelessWindowHint),
            Qt::Tool | Qt::FramelessWindowHint);
        QCOMPARE(m_headers->parentWidget(), m_main.get());
        // The columns are 0 From, 1 Subject and 2 Date/Time; cell(), fromColumn() and the sort
        // tests all use these numbers.
        QCOMPARE(m_list->model()->headerData(2, Qt::Horizontal).toString(), u"Date/Time"_s);
        auto *caption = m_headers->findChild<QLabel *>(u"lbl_Caption"_s);
        QCOMPARE(caption->textFormat(), Qt::PlainText);
        m_headers->Capt(u"<b>3</b> messages for me@host"_s);
        QCOMPARE(caption->text(), u"<b>3</b> messages for me@host"_s);
        QCOMPARE(m_list->toolTip(), u"Double Click Name to View Mail"_s);

        // Centred on the screen when first shown.
        m_headers->disp();
        QVERIFY(QTest::qWaitForWindowExposed(m_headers));
        // The window's outer centre is compared with the centre of the screen's available area. A
        // Manhattan distance of up to 2 pixels is allowed so that halving odd sizes does not fail
        // the check.
        const QPoint offset
            = m_headers->frameGeometry().center() - m_headers->screen()->availableGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QString::number(offset.manhattanLength())));
    }

    void sortsByFromWhicheverHeaderIsClicked()
    {
        // Rows are added as Bob, Alice, Carol with numbers 1 to 3, and they show in that order
        // until a header is clicked.
        showWithRows({ mailFrom("Bob", "b"), mailFrom("Alice", "a"), mailFrom("Carol", "c") });
        QCOMPARE(fromColumn(), QStringList({ u"Bob"_s, u"Alice"_s, u"Carol"_s }));

        // A click on any header orders the rows by sender. The first click on a section keeps the
        // current direction, and a second click on the same section flips it: 2 gives ascending, 2
        // again descending, 1 keeps descending, 1 again ascending.
        clickHeader(2);
        QCOMPARE(fromColumn(), QStringList({ u"Alice"_s, u"Bob"_s, u"Carol"_s }));
        clickHeader(2);
        QCOMPARE(fromColumn(), QStringList({ u"Carol"_s, u"Bob"_s, u"Alice"_s }));
        clickHeader(1);
        QCOMPARE(fromColumn(), QStringList({ u"Carol"_s, u"Bob"_s, u"Alice"_s }));
        clickHeader(1);
        QCOMPARE(fromColumn(), QStringList({ u"Alice"_s, u"Bob"_s, u"Carol"_s }));
        // The subject moves with its row: after sorting, row 0 is Alice and still shows her
        // subject "a".
        QCOMPARE(cell(0, 1), u"a"_s);

        // Sorting stays on across clear and add.
        m_rows->clear();
        m_rows->add(1, mailFrom("Zed", "z"));
        m_rows->add(2, mailFrom("Amy", "y"));
        QCOMPARE(fromColumn(), QStringList({ u"Amy"_s, u"Zed"_s }));
    }

    // Header 0 sorts Alice, Bob, Carol, so row 1 now holds Bob although he was added first. The
    // preview must show the row's own block, not the block that arrived second.
    void previewShowsTheRowsOwnMessage()
    {
        const QByteArray bob = mailFrom("Bob", "b");
        const QByteArray alice = mailFrom("Alice", "a");
        showWithRows({ bob, alice, mailFrom("Carol", "c") });
        clickHeader(0);
        QCOMPARE(cell(1, 1), u"b"_s);

        doubleClickRow(1);
        frmMailView *view = m_headers->mailView();
        QVERIFY(view);
        QCOMPARE(view->windowTitle(), u"Mail From: Bob"_s);
        // shown() turns each CR LF into one LF, as the text box shows it.
        QCOMPARE(mailText(view), shown(bob));
        QCOMPARE(view->recipientPanelText(), u"Mail For bob@box.org"_s);
        // The preview has no parent window; that is why cleanup() has to delete it on its own.
        QVERIFY(view->parentWidget() == nullptr);

        // A second preview replaces everything in the same window.
        clickRow(0);
        QTest::mouseClick(m_headers->findChild<QPushButton *>(u"butn_View"_s), Qt::LeftButton);
        QCOMPARE(m_headers->mailView(), view);
        QCOMPARE(view->windowTitle(), u"Mail From: Alice"_s);
        QCOMPARE(mailText(view), shown(alice));
        QCOMPARE(view->recipientPanelText(), u"Mail For alice@box.org"_s);

        // Closing destroys it; the next preview makes a new one.
        view->close();
        // close() only schedules the preview's deletion, because it deletes itself on close
        // (previewResizeLimits turns that attribute off for its own view). Sending the pending
        // deferred deletes now makes mailView() read null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_headers->mailView());
        doubleClickRow(0);
        QVERIFY(m_headers->mailView());
        QCOMPARE(m_headers->mailView()->windowTitle(), u"Mail From: Alice"_s);
    }

    // Message numbers 1 and 3 give two rows with no empty row between them. Row 1 holds message 3,
    // and double-clicking it must preview that block.
    void skippedMessageLeavesNoGap()
    {
        const QByteArray third = mailFrom("Carol", "three");
        showWithRows({});
        m_rows->add(1, mailFrom("Bob", "one"));
        m_rows->add(3, third);
        QCOMPARE(m_headers->rowCount(), 2);
        doubleClickRow(1);
        QCOMPARE(mailText(m_headers->mailView()), shown(third));
    }

    void senderNotAvailable()
    {
        // The second block has no From or To header.
        showWithRows({ mailFrom("Bob", "one"), message("Subject: anonymous\r\n") });
        // A missing sender shows as "Not Available", and the preview title uses that same text.
        QCOMPARE(cell(1, 0), u"Not Available"_s);
        QCOMPARE(m_rows->key(1), u" 2na"_s);
        doubleClickRow(1);
        QCOMPARE(m_headers->mailView()->windowTitle(), u"Mail From: Not Available"_s);
        // With no To header the recipient panel keeps only its "Mail For " prefix.
        QCOMPARE(m_headers->mailView()->recipientPanelText(), u"Mail For "_s);
    }

    void doubleClickOnEmptyPartPreviewsChosenRow()
    {
        const QByteArray alice = mailFrom("Alice", "a");
        showWithRows({ mailFrom("Bob", "b"), alice });
        // A point 10 pixels in from the left and 5 above the viewport bottom, which lies below
        // both rows; the next line verifies that no row is there.
        const QPoint empty(10, m_list->viewport()->height() - 5);
        QVERIFY(!m_list->indexAt(empty).isValid());

        QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, empty);
        // A double-click on empty space previews the chosen row, and at this point no row has been
        // chosen yet.
        QVERIFY(!m_headers->mailView()); // nothing chosen yet

        clickRow(1);
        QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, empty);
        QVERIFY(m_headers->mailView());
        QCOMPARE(mailText(m_headers->mailView()), shown(alice));
    }

    // clear() must drop the chosen row as well as the rows. Otherwise View would open a preview of
    // a row that no longer exists.
    void clearForgetsChosenRow()
    {
        showWithRows({ mailFrom("Bob", "b") });
        clickRow(0);
        QCOMPARE(m_headers->chosenRowText(), std::optional<QString>(u"Bob"_s));
        m_rows->clear();
        QCOMPARE(m_headers->chosenRowText(), std::nullopt);
        QTest::mouseClick(m_headers->findChild<QPushButton *>(u"butn_View"_s), Qt::LeftButton);
        QVERIFY(!m_headers->mailView());
    }

    // Each finger click sends the row count and the chosen row's sender. The three clicks give (0,
    // none), then (1, none) before anything is chosen, then the whole From header with its address
    // once row 0 is chosen.
    void fingerButtonReportsRowsAndChosenText()
    {
        showWithRows({});
        QSignalSpy finger(m_headers, &Headers::fingerRequested);
        auto *button = m_headers->findChild<QPushButton *>(u"butn_finger"_s);
        QCOMPARE(button->toolTip(), u"Retrieve info about the selected author"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        m_rows->add(1, mailFrom("Bob <bob@x.org>", "b"));
        QTest::mouseClick(button, Qt::LeftButton);
        clickRow(0);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(finger.size(), 3);
        QCOMPARE(finger[0][0].toInt(), 0);
        QCOMPARE(finger[0][1].value<std::optional<QString>>(), std::nullopt);
        QCOMPARE(finger[1][0].toInt(), 1);
        QCOMPARE(finger[1][1].value<std::optional<QString>>(), std::nullopt);
        QCOMPARE(finger[2][1].value<std::optional<QString>>(), std::optional<QString>(u"Bob <bob@x.org>"_s));
    }

    // The close button hides the window but keeps its rows, and disp() shows it again.
    void closeButtonOnlyHides()
    {
        showWithRows({ mailFrom("Bob", "b") });
        QTest::mouseClick(m_headers->findChild<QToolButton *>(u"butn_close"_s), Qt::LeftButton);
        QVERIFY(!m_headers->isVisible());
        QCOMPARE(m_headers->rowCount(), 1);
        m_headers->disp();
        QVERIFY(m_headers->isVisible());
    }

    void resizeLimits()
    {
        showWithRows({});
        auto *finger = m_headers->findChild<QPushButton *>(u"butn_finger"_s);
        auto *view = m_headers->findChild<QPushButton *>(u"butn_View"_s);
        auto *strip = m_headers->findChild<QWidget *>(u"Shape1"_s);
        auto *close = m_headers->findChild<QToolButton *>(u"butn_close"_s);

        // 1500 twips high or less, 600 wide or less: nothing moves.
        const QRect list = m_list->geometry();
        const QPoint fingerAt = finger->pos();
        // At 15 twips per pixel, 40 by 100 pixels is 600 by 1500 twips, exactly the limits, so the
        // list and the buttons must stay where they are.
        resizeTo(QSize(40, 100));
        QCOMPARE(m_list->geometry(), list);
        QCOMPARE(finger->pos(), fingerAt);

        // Past the limits the list follows the window, the buttons stay under it at the bottom, the
        // strip and its close button follow the right edge; the columns keep their widths.
        const int columnWidth = m_list->header()->sectionSize(0);
        resizeTo(QSize(600, 500));
        QVERIFY(m_list->width() > list.width() && m_list->height() > list.height());
        resizeTo(QSize(300, 200));
        QVERIFY(m_list->width() < list.width() && m_list->height() < list.height());
        QVERIFY(m_list->geometry().right() < m_headers->width());
        QVERIFY(m_list->geometry().bottom() < finger->y());
        QVERIFY(finger->geometry().bottom() < m_headers->height());
        QCOMPARE(view->y(), finger->y());
        // At a window 300 pixels wide the strip follows the right edge, short of it by at most 20
        // pixels.
        QVERIFY(strip->width() > 280 && strip->width() <= 300);
        QVERIFY(close->geometry().right() < strip->width());
        // The close button sits near the right end of the list, within three of its own widths of
        // the list's right edge.
        QVERIFY(close->x() > m_list->geometry().right() - close->width() * 3);
        QCOMPARE(m_list->header()->sectionSize(0), columnWidth);
    }

    void statusLight()
    {
        // This dark red is the fill of the blink's off phase, and red() also uses it as the
        // border.
        const QColor darkRed(64, 0, 0);
        // As loaded: blinking red with the design's border.
        QCOMPARE(m_headers->lightBorder(), QColor(128, 0, 0));
        QCOMPARE(m_headers->lightFill(), QColor(255, 0, 0));
        QVERIFY(m_headers->isBlinking());
        // Each tick switches a blinking light between full red and dark red.
        m_headers->timer1Tick();
        QCOMPARE(m_headers->lightFill(), darkRed);
        m_headers->timer1Tick();
        QCOMPARE(m_headers->lightFill(), QColor(255, 0, 0));

        // Yellow while blinking lasts one tick.
        m_headers->Yellow();
        QCOMPARE(m_headers->lightBorder(), QColor(128, 128, 0));
        QCOMPARE(m_headers->lightFill(), QColor(255, 255, 0));
        QCOMPARE(m_headers->cursor().shape(), Qt::BusyCursor);
        // Yellow given while the light blinks lasts one tick: the fill turns dark red but the
        // border stays yellow.
        m_headers->timer1Tick();
        QCOMPARE(m_headers->lightFill(), darkRed);
        QCOMPARE(m_headers->lightBorder(), QColor(128, 128, 0));

        m_headers->red();
        QCOMPARE(m_headers->lightBorder(), darkRed);
        QCOMPARE(m_headers->lightFill(), QColor(255, 0, 0));
        QVERIFY(m_headers->isBlinking());
        QCOMPARE(m_headers->cursor().shape(), Qt::BusyCursor);

        // green() stops the blinking and gives back the arrow cursor. Red and yellow had set the
        // busy cursor.
        m_headers->green();
        QVERIFY(!m_headers->isBlinking());
        QCOMPARE(m_headers->lightBorder(), QColor(0, 64, 0));
        QCOMPARE(m_headers->lightFill(), QColor(0, 255, 0));
        QCOMPARE(m_headers->cursor().shape(), Qt::ArrowCursor);

        // After green, yellow stays steady.
        m_headers->Yellow();
        QVERIFY(!m_headers->isBlinking());
        QCOMPARE(m_headers->lightFill(), QColor(255, 255, 0));
    }

    void previewCompleteness_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<int>("icon");
        // The status line claims 5000 octets. A text 51 bytes short counts as truncated and a text
        // 50 bytes short as entire, so up to 50 missing bytes are tolerated. A status line with no
        // number counts as entire. Icons 107 and 108 match the resource files checked in
        // previewIconsExist.
        QTest::newRow("51 short") << QByteArray("+OK 5000 octets\r\n") << 4949 << u"Message Truncated"_s
                                  << 108;
        QTest::newRow("50 short") << QByteArray("+OK 5000 octets\r\n") << 4950
                                  << u"Entire Message Displayed"_s << 107;
        QTest::newRow("no number") << QByteArray("+OK\r\n") << 100 << u"Entire Message Displayed"_s << 107;
    }
    void previewCompleteness()
    {
        QFETCH(QByteArray, status);
        QFETCH(int, length);
        QFETCH(QString, panel);
        QFETCH(int, icon);
        // Lines of 78 'x' plus CR LF (80 bytes each) are added until the text reaches the length,
        // then it is cut to the exact length, so it may end in the middle of a line.
        QByteArray text = status;
        while (text.size() < length)
            text += QByteArray(78, 'x') + "\r\n";
        text.truncate(length);
        // A QPointer is used because closing deletes the view, and the test checks at the end that
        // it became null.
        const QPointer<frmMailView> view = new frmMailView;
        view->MailView(u"Bob"_s, u"Mail For me"_s, text);
        QCOMPARE(view->messagePanelText(), panel);
        QCOMPARE(view->messagePanelIcon(), icon);
        QCOMPARE(view->windowTitle(), u"Mail From: Bob"_s);
        QCOMPARE(mailText(view), shown(text));
        QVERIFY(view->findChild<QPlainTextEdit *>(u"txt_mail"_s)->isReadOnly());
        view->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!view);
    }

    // Texts of megabytes are shown cut to a bound in the list, the caption and the preview (laying out
    // such a line took minutes); the row keeps every byte.
    void longTextsAreShownBounded_data()
    {
        QTest::addColumn<QByteArray>("block");
        // Fifteen million bytes is far above every display bound, in a subject, a sender, a
        // recipient and a date.
        const QByteArray huge(15'000'000, 'x');
        QTest::newRow("a 2 MB body line without blanks")
            << message("From: Bob <b@x.org>\r\nSubject: s\r\n", QByteArray(2'000'000, 'y') + "\r\n");
        QTest::newRow("a 15 MB subject") << message("From: Bob <b@x.org>\r\nSubject: " + huge + "\r\n");
        QTest::newRow("a 15 MB sender and recipient")
            << message("From: " + huge + "\r\nTo: " + huge + "\r\nDate: " + huge + "\r\n");
    }
    void longTextsAreShownBounded()
    {
        QFETCH(QByteArray, block);
        // cutMark depends on the size of the text it shortens, so the allowed line and cell
        // lengths are worked out from this block's size.
        const qsizetype longestLine = DisplayText::MaxLineLength + DisplayText::cutMark(block.size()).size();
        const qsizetype longestCell = DisplayText::MaxCellLength + DisplayText::cutMark(block.size()).size();
        showWithRows({ block });
        // Every cell of the row is bounded, while block(0) must still return every byte of the
        // original.
        for (int column = 0; column < HeaderList::ColumnCount; ++column)
            QVERIFY(cell(0, column).size() <= longestCell);
        QCOMPARE(m_rows->block(0), block);

        doubleClickRow(0);
        frmMailView *view = m_headers->mailView();
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        // "Mail From: " is 11 characters, so the title may hold that prefix plus one bounded cell.
        QVERIFY(view->windowTitle().size() <= longestCell + 11);
        QVERIFY(view->recipientPanelText().size() <= longestCell);
        const QString shown = mailText(view);
        QVERIFY(shown.startsWith(u"+OK 200 octets\nFrom: "_s));
        // The whole text may exceed MaxTextLength by at most one line, and each line separately by
        // at most the cut mark.
        QVERIFY(shown.size() <= DisplayText::MaxTextLength + longestLine);
        for (const QString &line : shown.split(u'\n'))
            QVERIFY2(line.size() <= longestLine, qPrintable(QString::number(line.size())));
    }

    void previewResizeLimits()
    {
        // The preview is turned off from deleting itself on close, so the unique_ptr stays its
        // only owner.
        const std::unique_ptr<frmMailView> view = std::make_unique<frmMailView>();
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->MailView(u"Bob"_s, u"Mail For me"_s, "+OK\r\n.\r\n");
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto *text = view->findChild<QPlainTextEdit *>(u"txt_mail"_s);
        const QSize outer = view->frameGeometry().size();
        // The rule works in twips at 15 per pixel: the outer width minus 345 twips and the outer
        // height minus 900 twips, turned back into pixels with integer division.
        QCOMPARE(text->size(), QSize((outer.width() * 15 - 345) / 15, (outer.height() * 15 - 900) / 15));

        // The rule counts the outer size, title bar and borders included.
        const QSize before = text->size();
        // 23 by 46 pixels is 345 by 690 twips, within the lower limits, so the text box keeps its
        // size.
        resizeOuter(view.get(), QSize(23, 46)); // 345 by 690 twips
        QCOMPARE(text->size(), before);
        resizeOuter(view.get(), QSize(300, 200));
        // 300 by 200 pixels is 4500 by 3000 twips, which gives (4155 / 15, 2100 / 15) = 277 by 140
        // pixels.
        QCOMPARE(text->size(), QSize((4500 - 345) / 15, (3000 - 900) / 15));
    }

    // At the designed width a usual recipient line and the completeness text with its face stand
    // whole side by side; a longer line ends in an ellipsis and shows whole in its tool tip.
    void previewPanelsFitAtDesignedWidth()
    {
        const std::unique_ptr<frmMailView> view = std::make_unique<frmMailView>();
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        const QString recipient = u"Mail For Demo User <demo@vantro.example>"_s;
        view->MailView(u"Bob"_s, recipient, "+OK 5000 octets\r\n.\r\n");
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // The designed size of 6360 by 4785 twips is 424 by 319 pixels.
        resizeOuter(view.get(), QSize(6360 / 15, 4785 / 15));
        auto *status = view->findChild<QStatusBar *>(u"StatusBar"_s);
        auto *panel1 = view->findChild<QLabel *>(u"recipientPanel"_s);
        auto *panel2 = view->findChild<QLabel *>(u"msg"_s);
        // The check retries while the layout settles after the resize. At this width the whole
        // recipient line must show, with no tool tip.
        QTRY_COMPARE(panel1->text(), recipient);
        QCOMPARE(panel1->toolTip(), QString());
        QVERIFY(QFontMetrics(panel1->font()).horizontalAdvance(recipient) <= panel1->contentsRect().width());
        for (const QString &text : { u"Entire Message Displayed"_s, u"Message Truncated"_s })
            QVERIFY(QFontMetrics(panel2->font()).horizontalAdvance(text) <= panel2->contentsRect().width());
        // An empty body under "+OK 5000 octets" is far more than 50 bytes short, so this panel
        // reads "Message Truncated".
        QCOMPARE(panel2->text(), u"Message Truncated"_s);
        // Panel 1, then the face, then panel 2, all inside the bar.
        const auto inBar
            = [status](const QWidget *w) { return QRect(w->mapTo(status, QPoint(0, 0)), w->size()); };
        const QList<QLabel *> labels = status->findChildren<QLabel *>();
        // The face is the one label in the status bar that is neither panel, and it must carry a
        // pixmap.
        const auto face = std::find_if(
            labels.cbegin(), labels.cend(), [&](const QLabel *l) { return l != panel1 && l != panel2; });
        QVERIFY(face != labels.cend());
        QVERIFY(!(*face)->pixmap().isNull());
        QVERIFY(inBar(panel1).left() >= 0);
        QVERIFY(inBar(panel1).right() < inBar(*face).left());
        QVERIFY(inBar(*face).right() < inBar(panel2).left());
        QVERIFY(inBar(panel2).right() < status->width() - 2);

        // With 80 x's the line is too long for the panel. recipientPanelText() still returns it
        // whole, while the label shows it cut with an ellipsis (U+2026) and gives the full line as
        // its tool tip.
        const QString longer = u"Mail For "_s + QString(80, u'x') + u"@example.org"_s;
        view->MailView(u"Bob"_s, longer, "+OK\r\n.\r\n");
        QCOMPARE(view->recipientPanelText(), longer);
        QVERIFY(panel1->text().endsWith(QChar(0x2026)));
        QVERIFY(panel1->text().startsWith(u"Mail For xxx"_s));
        QCOMPARE(panel1->toolTip(), longer);
    }

    // At the default size the columns fill the list: no horizontal scroll bar, also once there are
    // more rows than fit; a typical sender and date show whole, and the subject keeps its share.
    void defaultColumnsFitTypicalCells()
    {
        QList<QByteArray> blocks;
        // Forty identical rows are more than the default height can show, so the vertical scroll
        // bar must appear.
        for (int i = 0; i < 40; ++i)
            blocks.append(message("From: Tom Becker <tom@example.org>\r\nSubject: Lunch on Thursday?\r\n"
                                  "Date: Sun, 13 Dec 2026 08:52:48 +0000\r\n"));
        showWithRows(blocks);
        // The default size of 6825 by 5445 twips is 455 by 363 pixels.
        QCOMPARE(m_headers->size(), QSize(6825 / 15, 5445 / 15));
        QTRY_VERIFY(m_list->verticalScrollBar()->isVisible());
        QVERIFY(!m_list->horizontalScrollBar()->isVisible());
        QVERIFY(m_list->header()->length() <= m_list->viewport()->width());
        const QFontMetrics metrics(m_list->font());
        // The test allows a focus frame margin plus one pixel on each side of the cell text.
        const int margins
            = 2 * (m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1);
        for (const int column : { 0, 2 })
            QVERIFY2(
                metrics.horizontalAdvance(cell(0, column)) + margins <= m_list->header()->sectionSize(column),
                qPrintable(cell(0, column)));
        // The Subject column must keep at least a sixth of the visible width.
        QVERIFY(m_list->header()->sectionSize(1) >= m_list->viewport()->width() / 6);
    }

    // Widening the window widens "Subject" only; narrowing it gives the width back, no further.
    void subjectTakesWhatTheWindowGains()
    {
        showWithRows({ message("From: Tom Becker <tom@example.org>\r\nSubject: Lunch on Thursday?\r\n") });
        QHeaderView *columns = m_list->header();
        const int from = columns->sectionSize(0);
        const int subject = columns->sectionSize(1);
        const int date = columns->sectionSize(2);
        const QSize size = m_headers->size();
        // All 200 gained pixels must go to Subject, while From and Date keep their widths.
        m_headers->resize(size.width() + 200, size.height());
        QTRY_COMPARE(columns->sectionSize(1), subject + 200);
        QCOMPARE(columns->sectionSize(0), from);
        QCOMPARE(columns->sectionSize(2), date);
        m_headers->resize(size);
        QTRY_COMPARE(columns->sectionSize(1), subject);
        QVERIFY(!m_list->horizontalScrollBar()->isVisible());
        // Narrowing the window by the whole Subject width shrinks that column only down to 40
        // pixels, and From keeps its width.
        m_headers->resize(size.width() - subject, size.height());
        QTRY_COMPARE(columns->sectionSize(1), 40);
        QCOMPARE(columns->sectionSize(0), from);
    }

    void previewIconsExist()
    {
        // Icons 107 and 108 are the completeness faces, and the emblem and close images are used
        // in the header window.
        QVERIFY(!QIcon(u":/icons/107.svg"_s).pixmap(16, 16).isNull());
        QVERIFY(!QIcon(u":/icons/108.svg"_s).pixmap(16, 16).isNull());
        QVERIFY(!QIcon(u":/headers/emblem.svg"_s).pixmap(32, 32).isNull());
        QVERIFY(!QIcon(u":/headers/close.svg"_s).pixmap(18, 18).isNull());
    }

private:
    // Rows are numbered from 1 in the order given, after any earlier rows are cleared. The window
    // is then shown and the test waits until it is exposed, so clicks and geometry are real.
    void showWithRows(const QList<QByteArray> &blocks)
    {
        m_rows->clear();
        for (int i = 0; i < blocks.size(); ++i)
            m_rows->add(i + 1, blocks[i]);
        m_headers->disp();
        QVERIFY(QTest::qWaitForWindowExposed(m_headers));
    }
    void clickHeader(int section)
    {
        QHeaderView *header = m_list->header();
        // The click lands 10 pixels into the section, half way down the header.
        const QPoint at(header->sectionViewportPosition(section) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // Rows are aimed at the centre of their Subject cell.
    QPoint rowPoint(int row) const { return m_list->visualRect(m_list->model()->index(row, 1)).center(); }
    void clickRow(int row) { QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, rowPoint(row)); }
    void doubleClickRow(int row)
    {
        // The row is clicked first so that it is the chosen row when the double-click arrives.
        clickRow(row);
        QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, rowPoint(row));
    }
    // Subtracting the current frame thickness makes the outer size the requested one. The wait
    // covers a window manager that frames the window only later.
    static void resizeOuter(QWidget *window, QSize outer)
    {
        window->resize(outer - (window->frameGeometry().size() - window->size()));
        QTRY_COMPARE(window->frameGeometry().size(), outer);
    }
    void resizeTo(QSize size)
    {
        m_headers->resize(size);
        QTRY_COMPARE(m_headers->size(), size);
    }
    QString cell(int row, int column) const { return m_list->model()->index(row, column).data().toString(); }
    QStringList fromColumn() const
    {
        QStringList texts;
        for (int row = 0; row < m_list->model()->rowCount(); ++row)
            texts.append(cell(row, 0));
        return texts;
    }
    static QString mailText(const frmMailView *view)
    {
        return view->findChild<QPlainTextEdit *>(u"txt_mail"_s)->toPlainText();
    }
    // The text box shows each CR LF as one line break.
    static QString shown(const QByteArray &text)
    {
        return QString::fromLatin1(text).replace(u"\r\n"_s, u"\n"_s);
    }

    // Declared before m_main, so the rows are destroyed after the window even apart from the order
    // in cleanup().
    std::unique_ptr<HeaderList> m_rows; // outlives the window, as the main window's list does
    std::unique_ptr<QWidget> m_main;
    Headers *m_headers = nullptr;
    QTreeView *m_list = nullptr;
};

QTEST_MAIN(TestHeadersWindow)
#include "tst_headerswindow.moc"
