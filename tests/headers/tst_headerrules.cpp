// Reading sender, subject, date and size out of retrieved message texts, and the rows of the header list.
#include "headers/FindHeaderField.h"
#include "headers/HeaderColumns.h"
#include "headers/HeaderList.h"
#include "headers/MessageFields.h"
#include "headers/PreviewSizing.h"
#include "headers/ReportedSize.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestHeaderRules : public QObject {
    Q_OBJECT
private slots:
    void findHeaderField_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QByteArray>("value");
        // The status line is part of each block, so the search runs over it too.
        const QByteArray status = "+OK 300 octets\r\n";
        // The value is everything after the name and its blank up to the line end, angle brackets
        // included.
        QTest::newRow("plain field") << QByteArray("From:") << status + "From: Bob <bob@x.org>\r\n\r\n.\r\n"
                                     << QByteArray("Bob <bob@x.org>");
        // The name is found as a plain substring, so "From:" inside "Resent-From:" matches; the
        // first occurrence in the block wins, whatever field holds it.
        QTest::newRow("Resent-From before From")
            << QByteArray("From:") << status + "Resent-From: rs@x.org\r\nFrom: bob@x.org\r\n\r\n.\r\n"
            << QByteArray("rs@x.org");
        // "To: " also sits inside "Delivered-To: " and "Reply-To: ".
        QTest::newRow("Delivered-To before To")
            << QByteArray("To: ") << status + "Delivered-To: box@x.org\r\nTo: me@x.org\r\n\r\n.\r\n"
            << QByteArray("box@x.org");
        QTest::newRow("Reply-To before To")
            << QByteArray("To: ") << status + "Reply-To: list@x.org\r\nTo: me@x.org\r\n\r\n.\r\n"
            << QByteArray("list@x.org");
        // With the blank in the name, "To:me" does not match, and the search goes on into the
        // body.
        QTest::newRow("To: needs its blank")
            << QByteArray("To: ") << status + "To:me@x.org\r\n\r\nsent To: you\r\n.\r\n"
            << QByteArray("you");
        QTest::newRow("Delivery-Date before Date")
            << QByteArray("Date:") << status + "Delivery-Date: Tue, 2 Jan\r\nDate: Mon, 1 Jan\r\n\r\n.\r\n"
            << QByteArray("Tue, 2 Jan");
        // Matching is case-sensitive: "FROM:", "from:" and "from " do not count.
        QTest::newRow("capitals not found") << QByteArray("From:") << status + "FROM: bob\r\n\r\n.\r\n"
                                            << QByteArray();
        QTest::newRow("small letters not found")
            << QByteArray("From:") << status + "Received: from mx.x.org by box\r\nfrom: bob\r\n\r\n.\r\n"
            << QByteArray();
        // The body is searched as well as the headers, and the trailing blank is dropped.
        QTest::newRow("found in the body")
            << QByteArray("From:") << status + "Subject: hi\r\n\r\nFrom: the body line \r\n.\r\n"
            << QByteArray("the body line");
        // Blanks, CR and LF after the name are skipped, so an empty field takes the whole next
        // line as its value.
        QTest::newRow("Subject: then CR LF takes the next line")
            << QByteArray("Subject:") << status + "Subject:\r\nX-Mailer: Mutt 2\r\n\r\n.\r\n"
            << QByteArray("X-Mailer: Mutt 2");
        // A tab and line breaks are skipped alike before the value starts.
        QTest::newRow("folded subject, empty first line")
            << QByteArray("Subject:") << status + "Subject: \r\n\tthe continuation\r\nTo: a\r\n\r\n.\r\n"
            << QByteArray("the continuation");
        // The value stops at the first line end, so a folded continuation is not joined to it.
        QTest::newRow("folded subject, text on both lines")
            << QByteArray("Subject:") << status + "Subject: first part\r\n second part\r\n\r\n.\r\n"
            << QByteArray("first part");
        // Trailing blanks and tabs are cut; runs of blanks inside the value stay.
        QTest::newRow("trailing blanks go, inner blanks stay")
            << QByteArray("Subject:") << status + "Subject:  two   words \t \r\n\r\n.\r\n"
            << QByteArray("two   words");
        // Control characters count as blanks only at the ends: the leading 0x01 0x1F and the
        // trailing 0x1F go, while the inner 0x02 stays.
        QTest::newRow("control characters are blanks") << QByteArray("Subject:")
                                                       << status
                + "Subject:\x01\x1f"
                  "x\x02y\x1f\r\n.\r\n" << QByteArray("x\x02y");
        QTest::newRow("two characters") << QByteArray("Subject:") << status + "Subject: ok\r\n\r\n.\r\n"
                                        << QByteArray("ok");
        QTest::newRow("one character") << QByteArray("Subject:") << status + "Subject: x\r\n\r\n.\r\n"
                                       << QByteArray("x");
        // Without a line end, the value runs to the end of the block.
        QTest::newRow("one character at the end")
            << QByteArray("Subject:") << QByteArray("Subject: x") << QByteArray("x");
        QTest::newRow("no LF after the value")
            << QByteArray("Subject:") << QByteArray("Subject: the end  ") << QByteArray("the end");
        // When only blanks and line ends follow the name, the value is empty.
        QTest::newRow("only blanks to the end")
            << QByteArray("Subject:") << QByteArray("Subject: \r\n \r\n") << QByteArray();
        // A name at the very end of the block gives an empty value.
        QTest::newRow("name ends the block")
            << QByteArray("Subject:") << QByteArray("x Subject:") << QByteArray();
        QTest::newRow("first place wins")
            << QByteArray("Date:") << status + "Date: one\r\nDate: two\r\n\r\n.\r\n"
            << QByteArray("one");
        // Bytes above 0x7F are kept as they are, not treated as blanks.
        QTest::newRow("high bytes kept")
            << QByteArray("From:") << QByteArray("From: Ren\xe9\r\n") << QByteArray("Ren\xe9");
        QTest::newRow("empty block") << QByteArray("From:") << QByteArray() << QByteArray();
    }
    void findHeaderField()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, block);
        QFETCH(QByteArray, value);
        QCOMPARE(FindHeaderField(name, block), value);
    }

    void messageFields_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("sender");
        QTest::addColumn<QByteArray>("subject");
        QTest::addColumn<QByteArray>("date");
        QTest::newRow("all three") << QByteArray("From: bob\r\nSubject: hi\r\nDate: Mon\r\n")
                                   << QByteArray("bob") << QByteArray("hi") << QByteArray("Mon");
        // X-From_ is preferred to Return-Path, even though Return-Path comes first.
        QTest::newRow("X-From_ when no From")
            << QByteArray("Return-Path: <rp@x.org>\r\nX-From_: xf@x.org\r\n") << QByteArray("xf@x.org")
            << QByteArray() << QByteArray();
        // Return-Path is the last choice for the sender and is taken with its angle brackets.
        QTest::newRow("Return-Path keeps its brackets")
            << QByteArray("Return-Path: <rp@x.org>\r\n") << QByteArray("<rp@x.org>") << QByteArray()
            << QByteArray();
        // From wins over X-From_ even when its value is a single character.
        QTest::newRow("one-character sender is kept")
            << QByteArray("From: b\r\nX-From_: xf\r\n") << QByteArray("b") << QByteArray() << QByteArray();
        // Posted-Date is used for the date when no "Date:" is found.
        QTest::newRow("Posted-Date when no Date") << QByteArray("Posted-Date: Sun, 3 Mar\r\n") << QByteArray()
                                                  << QByteArray() << QByteArray("Sun, 3 Mar");
        // "Date:" is found at the end of "Posted-Date:" when that field comes first.
        QTest::newRow("Posted-Date first") << QByteArray("Posted-Date: Sun\r\nDate: Mon\r\n") << QByteArray()
                                           << QByteArray() << QByteArray("Sun");
        // No date field gives an empty date.
        QTest::newRow("neither date")
            << QByteArray("From: a\r\n") << QByteArray("a") << QByteArray() << QByteArray();
    }
    void messageFields()
    {
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, sender);
        QFETCH(QByteArray, subject);
        QFETCH(QByteArray, date);
        // "\r\n.\r\n" ends the blank line, so an empty last field stays empty.
        const QByteArray block = "+OK\r\n" + headers + "\r\n.\r\n";
        // Each field is resolved against the same block with in(block).
        const MessageFields fields = MessageFields::read(block);
        QCOMPARE(fields.sender.in(block).toByteArray(), sender);
        QCOMPARE(fields.subject.in(block).toByteArray(), subject);
        QCOMPARE(fields.date.in(block).toByteArray(), date);
    }

    void reportedSize_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("size");
        QTest::newRow("octets") << QByteArray("+OK 5000 octets\r\n") << 5000;
        // The number is read from the start of the text and whatever follows it is ignored. "From:
        // 12" does not begin with a number, so the size is 0.
        QTest::newRow("no number") << QByteArray("+OK\r\nFrom: 12\r\n") << 0;
        QTest::newRow("words, no number") << QByteArray("+OK message follows\r\n") << 0;
        // Blanks between digits are dropped before the number is read.
        QTest::newRow("blanks between digits ignored") << QByteArray("+OK 1 2 3\r\n") << 123;
        // The LF at the fourth character is skipped like a blank.
        QTest::newRow("line feed ignored") << QByteArray("+OK\n77 x") << 77;
        // Only the twelve characters from the fourth on are read: here five blanks and "1234567",
        // so the trailing "89" is cut off.
        QTest::newRow("only characters 4 to 15") << QByteArray("+OK     123456789 octets") << 1234567;
        // A fraction is rounded to the nearest whole number, with halves going to the even
        // neighbour: 12.5 gives 12 and 13.5 gives 14.
        QTest::newRow("half to even, down") << QByteArray("+OK 12.5 x") << 12;
        QTest::newRow("half to even, up") << QByteArray("+OK 13.5 x") << 14;
        // "&H" marks hexadecimal: 1F0 is 1×256 + 15×16 = 496.
        QTest::newRow("hexadecimal") << QByteArray("+OK &H1F0 x") << 496;
        QTest::newRow("largest 32-bit") << QByteArray("+OK 2147483647") << 2147483647;
        // A value beyond the largest 32-bit int reads as 0 rather than wrapping.
        QTest::newRow("beyond 32 bits reads as none") << QByteArray("+OK 2147483648") << 0;
        // 1E300 is read as an exponent and, being far too large, gives 0.
        QTest::newRow("far beyond") << QByteArray("+OK 1E300") << 0;
        QTest::newRow("negative") << QByteArray("+OK -7") << -7;
        // -2147483600 minus the 50-byte allowance seen in the truncation rows would fall below
        // -2147483648, the smallest 32-bit value, so such a size reads as 0.
        QTest::newRow("too negative for the allowance") << QByteArray("+OK -2147483600") << 0;
        QTest::newRow("short text") << QByteArray("+OK") << 0;
    }
    void reportedSize()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, size);
        QCOMPARE(::reportedSize(text), size);
    }

    void truncation_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("truncated");
        // A message counts as truncated when it is more than 50 bytes shorter than its reported
        // size: 5000 − 4949 = 51 is truncated, and 4950 is not.
        QTest::newRow("51 short of the size") << QByteArray("+OK 5000 octets\r\n") << 4949 << true;
        QTest::newRow("50 short of the size") << QByteArray("+OK 5000 octets\r\n") << 4950 << false;
        QTest::newRow("longer than the size") << QByteArray("+OK 5000 octets\r\n") << 6000 << false;
        // With no size, or a negative one, the 20-byte text is not shorter than the size minus 50,
        // so it counts as whole.
        QTest::newRow("no size is entire") << QByteArray("+OK\r\n") << 20 << false;
        QTest::newRow("negative size is entire") << QByteArray("+OK -5000\r\n") << 20 << false;
    }
    void truncation()
    {
        QFETCH(QByteArray, status);
        QFETCH(int, length);
        QFETCH(bool, truncated);
        // The text is padded with 'x', so its total length, status line included, equals length.
        const QByteArray text = status + QByteArray(length - status.size(), 'x');
        QCOMPARE(isMessageTruncated(text), truncated);
    }

    void rowsAndKeys()
    {
        HeaderList model;
        const QByteArray first = "+OK\r\nFrom: Bob <b@x.org>\r\nSubject: one\r\nDate: Mon\r\n\r\n.\r\n";
        const QByteArray third = "+OK\r\nSubject: three\r\n\r\nbody from nobody\r\n.\r\n";
        // Message 2 was refused by the server: no row and no gap.
        model.add(1, first);
        // Rows are added by message number, and the numbers need not be consecutive.
        model.add(3, third);
        QCOMPARE(model.rowCount(), 2);

        const HeaderList::Row bob = model.row(0);
        QCOMPARE(bob.number, 1);
        QCOMPARE(bob.from, QStringLiteral("Bob <b@x.org>"));
        QCOMPARE(bob.subject, QStringLiteral("one"));
        QCOMPARE(bob.date, QStringLiteral("Mon"));
        // The key is a blank, the message number and the sender text.
        QCOMPARE(bob.key, QStringLiteral(" 1Bob <b@x.org>"));

        const HeaderList::Row unknown = model.row(1);
        QCOMPARE(unknown.number, 3);
        // The lowercase "from" in the body does not count, so message 3 has no sender and shows
        // "Not Available"; its key uses "na" instead.
        QCOMPARE(unknown.from, QStringLiteral("Not Available"));
        QCOMPARE(unknown.date, QString());
        QCOMPARE(unknown.key, QStringLiteral(" 3na"));
        // block() returns the whole text as it was added, by row.
        QCOMPARE(model.block(1), third);
        // The model's data() for the subject column gives the same text as the row.
        QCOMPARE(
            model.data(model.index(1, HeaderList::SubjectColumn)), QVariant(QStringLiteral("three")));

        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }

    void latin1Cells()
    {
        HeaderList model;
        model.add(1, "+OK\r\nFrom: Ren\xe9 <r@x.fr>\r\n\r\n.\r\n");
        // Bytes are read as Latin-1, so 0xE9 shows as é.
        QCOMPARE(model.fromText(0), QStringLiteral(u"Ren\u00e9 <r@x.fr>"));
    }

    void blockIsKeptWhole()
    {
        // The text handed over is kept as it was, even when the caller reuses its buffer.
        QByteArray buffer;
        // Reserving capacity and then refilling the same buffer checks that the model's stored
        // text does not change with it.
        buffer.reserve(4096);
        buffer.append("+OK 40 octets\r\nFrom: a\r\n\r\n..stuffed\r\n.\r\n");
        const QByteArray expected = buffer;
        HeaderList model;
        model.add(1, buffer);
        buffer.clear();
        buffer.append("+OK overwritten");
        QCOMPARE(model.block(0), expected);

        // Borrowed bytes are copied too.
        QByteArray lent(expected.constData(), expected.size());
        // fromRawData only points at lent's bytes, so filling lent with '#' would show through if
        // add did not copy them.
        model.add(2, QByteArray::fromRawData(lent.constData(), lent.size()));
        lent.fill('#');
        QCOMPARE(model.block(1), expected);
    }

    void sortingKeepsEachRowsText()
    {
        HeaderList model;
        const QList<QByteArray> senders = { "carol", "Bob", "alice", "Dave" };
        for (int i = 0; i < senders.size(); ++i)
            model.add(
                i + 1, "+OK\r\nFrom: " + senders[i] + "\r\nSubject: s" + QByteArray::number(i + 1) + "\r\n");
        // A persistent index follows its row through each sort.
        const QPersistentModelIndex bob = model.index(1, 0);

        // Sorting is by sender without regard to case: alice, Bob, carol, Dave.
        model.startSorting();
        QCOMPARE(fromColumn(model), QStringList({ u"alice"_s, u"Bob"_s, u"carol"_s, u"Dave"_s }));
        // Bob lands at row 1 after the ascending sort and at row 2 once it is reversed.
        QCOMPARE(bob.row(), 1);
        model.reverseSortOrder();
        QCOMPARE(fromColumn(model), QStringList({ u"Dave"_s, u"carol"_s, u"Bob"_s, u"alice"_s }));
        QCOMPARE(bob.row(), 2);

        // New rows take their place in the current order.
        model.add(5, "+OK\r\nFrom: Cecil\r\nSubject: s5\r\n");
        model.add(6, "+OK\r\nSubject: s6\r\n");
        // New rows are placed by the descending order in force: Cecil goes between Dave and carol,
        // and the row without a sender goes before Dave.
        QCOMPARE(fromColumn(model),
            QStringList({ u"Not Available"_s, u"Dave"_s, u"Cecil"_s, u"carol"_s, u"Bob"_s, u"alice"_s }));
        // Each row's subject and stored block still belong to its message number after all the
        // moves.
        for (int row = 0; row < model.rowCount(); ++row) {
            const HeaderList::Row shown = model.row(row);
            QCOMPARE(shown.subject, QStringLiteral("s%1").arg(shown.number));
            QVERIFY(model.block(row).contains("Subject: s" + QByteArray::number(shown.number)));
        }

        // Sorting stays on across clear.
        model.clear();
        // After clear, the reversed order still applies, so B comes before A.
        model.add(1, "+OK\r\nFrom: A\r\n");
        model.add(2, "+OK\r\nFrom: B\r\n");
        QCOMPARE(fromColumn(model), QStringList({ u"B"_s, u"A"_s }));
    }

    void moreThan16BitsOfMessages()
    {
        HeaderList model;
        model.startSorting();
        // 33000 is beyond 32767, the largest signed 16-bit value. Message n gets sender u(33000 −
        // n), so message 33000 has "u0", sorts first and shows its number in the key of row 0.
        const int count = 33000;
        for (int number = 1; number <= count; ++number)
            model.add(number, "+OK\r\nFrom: u" + QByteArray::number(count - number) + "\r\n");
        QCOMPARE(model.rowCount(), count);
        QCOMPARE(model.row(0).key, QStringLiteral(" 33000u0"));
        QCOMPARE(model.block(0), QByteArray("+OK\r\nFrom: u0\r\n"));
    }

    // The preview's text box follows the outer size: width - 345 and height - 900 twips, above
    // 350 and 700 twips; at or below them it keeps its size.
    void previewSizing_data()
    {
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QSize>("box");
        const QSize before(50, 40);
        // At 15 twips per pixel, the designed 424×319 window is 6360×4785 twips, giving a box of
        // (6360 − 345)/15 = 401 by (4785 − 900)/15 = 259 pixels.
        QTest::newRow("designed size") << QSize(424, 319) << QSize((6360 - 345) / 15, (4785 - 900) / 15);
        // 24 px is 360 twips, above 350, giving (360 − 345)/15 = 1; 64 px is 960 twips, giving
        // (960 − 900)/15 = 4.
        QTest::newRow("just above: 360 by 960 twips") << QSize(24, 64) << QSize(1, 4);
        // 23 px is 345 twips and 46 px is 690 twips, neither above its bound, so the box keeps the
        // 50×40 passed in.
        QTest::newRow("350 by 700 twips and less: unchanged") << QSize(23, 46) << before;
        // Each side is decided on its own: 300 px high is 4500 twips, giving (4500 − 900)/15 =
        // 240, while the width stays 50.
        QTest::newRow("only narrow: height follows") << QSize(23, 300) << QSize(before.width(), 240);
        QTest::newRow("only low: width follows") << QSize(300, 46) << QSize(277, before.height());
    }
    void previewSizing()
    {
        QFETCH(QSize, outer);
        QFETCH(QSize, box);
        // The second argument is the box's present size, returned for any side that does not
        // follow.
        QCOMPARE(PreviewSizing::textBoxSize(outer, QSize(50, 40)), box);
    }

    // Typical date whole, typical sender as far as a sixth stays for the subject, subject the rest.
    void headerColumns_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("sender");
        QTest::addColumn<int>("date");
        QTest::addColumn<QList<int>>("widths");
        // The result is {from, subject, date}. With 600 available, 160 + 170 fit, and the subject
        // takes 600 − 330 = 270.
        QTest::newRow("room for all: subject takes the rest")
            << 600 << 160 << 170 << QList<int> { 160, 270, 170 };
        // A sixth of 396 is 66 for the subject; after the 170 date, the sender gets 396 − 170 − 66
        // = 160 of its 200.
        QTest::newRow("tight: subject keeps a sixth, from gives way")
            << 396 << 200 << 170 << QList<int> { 160, 66, 170 };
        // With 120, the subject's sixth is 20 and the date shrinks to 100, leaving nothing for the
        // sender.
        QTest::newRow("narrow: from gone, date gives way") << 120 << 100 << 170 << QList<int> { 0, 20, 100 };
        // A negative width gives zero for every column.
        QTest::newRow("nothing available") << -5 << 100 << 170 << QList<int> { 0, 0, 0 };
    }
    void headerColumns()
    {
        QFETCH(int, available);
        QFETCH(int, sender);
        QFETCH(int, date);
        QFETCH(QList<int>, widths);
        const std::array<int, 3> got = HeaderColumns::widths(available, sender, date);
        QCOMPARE((QList<int> { got[0], got[1], got[2] }), widths);
    }

private:
    // Collects each row's sender text in display order, so the lists show the current sort.
    static QStringList fromColumn(const HeaderList &model)
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts.append(model.fromText(row));
        return texts;
    }
};

QTEST_GUILESS_MAIN(TestHeaderRules)
#include "tst_headerrules.moc"
