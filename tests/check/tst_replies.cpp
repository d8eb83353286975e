// The pieces under the check's dialogue: replies cut out of what arrives, the listings of CAPA,
// UIDL and LIST, and the order of TOP commands and rows.
#include "check/HeaderFetch.h"
#include "check/Listings.h"
#include "check/ReplyReader.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using Form = ReplyReader::Form;
using Status = ReplyReader::Status;

// Drives ReplyReader, Listings and HeaderFetch directly on bytes built in memory, with no socket,
// so each rule of cutting, listing and ordering can be checked on its own.
class TestReplies : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the arrivals in order, the status expected after the last of them and the
    // reply that take() must then return; rows ending Waiting or TooLong carry an empty reply that
    // is never compared.
    void multiLineEnd_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("one piece") << QList<QByteArray> { "+OK\r\nA: b\r\n\r\n.\r\n" } << int(Status::Complete)
                                   << QByteArray("+OK\r\nA: b\r\n\r\n.\r\n");
        // The pieces join to "+OK\r\nA: b\r\n.\r\n", with the CRLF.CRLF terminator cut at each of
        // its boundaries, so the end must be found across arrivals rather than inside one piece.
        QTest::newRow("terminator split in every place")
            << QList<QByteArray> { "+OK\r\nA: b\r", "\n", ".", "\r", "\n" } << int(Status::Complete)
            << QByteArray("+OK\r\nA: b\r\n.\r\n");
        // A line of two dots is a byte-stuffed data line, not the terminator, so the reply stays
        // Waiting.
        QTest::newRow("stuffed dot line does not end") << QList<QByteArray> { "+OK\r\n..\r\nx\r\n" }
                                                       << int(Status::Waiting) << QByteArray();
        QTest::newRow("dot inside a line does not end") << QList<QByteArray> { "+OK\r\n.x\r\n" }
                                                        << int(Status::Waiting) << QByteArray();
        // A refusal is a single line, so "-" alone cannot be judged yet and waits; the next row
        // completes it with one more piece.
        QTest::newRow("refusal waits for its line end") << QList<QByteArray> { "-" } << int(Status::Waiting)
                                                        << QByteArray();
        QTest::newRow("refused") << QList<QByteArray> { "-", "ERR no such message\r\n" } << int(Status::Refused)
                                 << QByteArray("-ERR no such message\r\n");
        // After the status line come 3000 bytes with no line end, beyond the bounds this test
        // gives the reader, so it reports TooLong instead of buffering on.
        QTest::newRow("too large") << QList<QByteArray> { "+OK\r\n", QByteArray(3000, 'x') } << int(Status::TooLong)
                                   << QByteArray();
    }
    void multiLineEnd()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        // next() is called after every append, as on each arrival in a check, so each call
        // overwrites the status; only the status after the last piece is compared.
        ReplyReader reader({ 1000, 2000, 1500 });
        Status last = Status::Waiting;
        for (const QByteArray &piece : pieces) {
            reader.append(piece);
            last = reader.next(Form::MultiLine);
        }
        QCOMPARE(int(last), status);
        // A reply is only available after Complete or Refused; Waiting and TooLong leave nothing
        // to hand over.
        if (last == Status::Complete || last == Status::Refused)
            QCOMPARE(reader.take(), reply);
    }

    void severalRepliesInOneArrival()
    {
        // One arrival holds four whole replies and the start of a fifth; the caller names the form
        // it expects for each reply, and each Complete or Refused is followed by one take() of
        // exactly that reply.
        ReplyReader reader;
        reader.append("+OK first\r\n+OK\r\nSubject: a\r\n.\r\n-ERR gone\r\n+OK\r\n.\r\n+OK la");
        QCOMPARE(reader.next(Form::Line), Status::Complete);
        QCOMPARE(reader.take(), QByteArray("+OK first\r\n"));
        QCOMPARE(reader.next(Form::MultiLine), Status::Complete);
        QCOMPARE(reader.take(), QByteArray("+OK\r\nSubject: a\r\n.\r\n"));
        // Even where a multi-line reply is expected, a reply starting with "-" ends at its first
        // line end as Refused, so "-ERR gone\r\n" does not swallow the reply after it.
        QCOMPARE(reader.next(Form::MultiLine), Status::Refused);
        QCOMPARE(reader.take(), QByteArray("-ERR gone\r\n"));
        QCOMPARE(reader.next(Form::MultiLine), Status::Complete);
        QCOMPARE(reader.take(), QByteArray("+OK\r\n.\r\n"));
        // "+OK la" has no line end yet; appending "st\r\n" completes it as "+OK last\r\n", and
        // after that take() nothing is left buffered.
        QCOMPARE(reader.next(Form::Line), Status::Waiting);
        reader.append("st\r\n");
        QCOMPARE(reader.next(Form::Line), Status::Complete);
        QCOMPARE(reader.take(), QByteArray("+OK last\r\n"));
        QCOMPARE(reader.pending(), 0);
    }

    void lineBound()
    {
        // With a first bound of 16, a line of 16 bytes without a line end still waits; the 17th
        // byte makes it TooLong.
        ReplyReader reader({ 16, 1000, 1000 });
        reader.append(QByteArray(16, 'x'));
        QCOMPARE(reader.next(Form::Line), Status::Waiting);
        reader.append("y");
        QCOMPARE(reader.next(Form::Line), Status::TooLong);
    }

    // pieceSize 0 stands for a single append of everything; 7 and 997 cut the lines and the
    // terminator at many different places.
    void hugeReplyIsKeptInPartAndReadToItsEnd_data()
    {
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("whole at once") << 0; // one arrival
        QTest::newRow("in small pieces") << 7;
        QTest::newRow("in large pieces") << 997;
    }
    void hugeReplyIsKeptInPartAndReadToItsEnd()
    {
        QFETCH(int, pieceSize);
        // 400 lines of roughly 40 bytes make a reply of several thousand bytes, each line under
        // 100 and the whole far under 1 << 20, so only the kept part falls short of it.
        QByteArray reply = "+OK\r\n";
        for (int i = 0; i < 400; ++i)
            reply += "line " + QByteArray::number(i) + " of a message that goes on and on\r\n";
        reply += ".\r\n";
        const QByteArray next = "+OK\r\nSubject: next\r\n.\r\n";
        const QByteArray all = reply + next;
        ReplyReader reader({ 100, 1 << 20, 1000 });
        Status status = Status::Waiting;
        // A step equal to the whole size turns the loop into one append.
        const qsizetype step = pieceSize == 0 ? all.size() : pieceSize;
        qsizetype at = 0;
        // The loop stops at the arrival that completes the huge reply and leaves at just past it,
        // so the rest can be appended afterwards; with a single append the next reply is already
        // buffered and the later loop does nothing.
        for (; at < all.size() && status == Status::Waiting; at += step) {
            reader.append(all.mid(at, step));
            status = reader.next(Form::MultiLine);
        }
        QCOMPARE(status, Status::Complete);
        // take() gives only the first 1000 bytes, the third bound here, and wasCut() marks the
        // block as incomplete, while the reader still consumes the reply up to its terminator.
        QCOMPARE(reader.take(), reply.left(1000));
        QVERIFY(reader.wasCut());
        // What followed the huge reply is whole.
        for (; at < all.size(); at += step)
            reader.append(all.mid(at, step));
        // The reply after the huge one comes out whole and not marked as cut, so the cut mark does
        // not carry over to the next reply.
        QCOMPARE(reader.next(Form::MultiLine), Status::Complete);
        QCOMPARE(reader.take(), next);
        QVERIFY(!reader.wasCut());
        // Fewer than 16 bytes stay buffered, so the skipped part of the huge reply is not held.
        QVERIFY(reader.pending() < 16);
    }

    void listings()
    {
        // Each capability is the first word of its line, upper-cased ("uidl" gives UIDL, "SASL
        // PLAIN" gives SASL), and the status line and the terminator add nothing.
        const QByteArray capa = "+OK Capability list follows\r\nTOP\r\nuidl\r\nPIPELINING\r\nSASL PLAIN\r\n"
                                "IMPLEMENTATION whatever\r\n.\r\n";
        QCOMPARE(Listings::capabilities(capa),
                 (QSet<QByteArray> { "TOP", "UIDL", "PIPELINING", "SASL", "IMPLEMENTATION" }));

        // For a mailbox of 6, the listing drops numbers outside 1..6, the non-number, a repeated
        // number, ids with a blank, over 70 characters or with a control byte, the stuffed ".."
        // line and everything after the terminator, leaving 1, 2 and 6.
        const QByteArray uidl = "+OK\r\n1 abc\r\n2  def\r\n3 with blank\r\n4 " + QByteArray(71, 'x') + "\r\n"
                                "9 out-of-range\r\n0 zero\r\nx bad\r\n2 again\r\n5 \x01"
                                "ctl\r\n..\r\n6 last\r\n.\r\n7 after\r\n";
        const QHash<int, QByteArray> ids = Listings::uniqueIds(uidl, 6);
        QCOMPARE(ids.value(1), QByteArray("abc"));
        // "2  def" with two blanks still yields "def", and the later "2 again" does not replace
        // it.
        QCOMPARE(ids.value(2), QByteArray("def")); // the first id given for a number
        QVERIFY(!ids.contains(3)); // an id holds no blank
        QVERIFY(!ids.contains(4)); // at most 70 characters
        QVERIFY(!ids.contains(5)); // printable only
        QCOMPARE(ids.value(6), QByteArray("last"));
        QCOMPARE(ids.size(), 3);

        // For a mailbox of 3, 99999999999 must survive as a 64-bit size, the negative size is
        // rejected and message 4 lies outside the count.
        const QByteArray list = "+OK 3 messages\r\n1 120\r\n2 99999999999\r\n3 -4\r\n4 5\r\n.\r\n";
        const QHash<int, qint64> sizes = Listings::sizes(list, 3);
        QCOMPARE(sizes.value(1), 120);
        QCOMPARE(sizes.value(2), 99999999999);
        QVERIFY(!sizes.contains(3));
        QVERIFY(!sizes.contains(4));

        // A code is read only from a refusal whose text after "-ERR " opens with a bracket closed
        // on the same line, and it is upper-cased, so "sys/temp" gives SYS/TEMP.
        QCOMPARE(Listings::responseCode("-ERR [IN-USE] Mailbox in use\r\n"), QByteArray("IN-USE"));
        QCOMPARE(Listings::responseCode("-ERR [sys/temp] later\r\n"), QByteArray("SYS/TEMP"));
        QCOMPARE(Listings::responseCode("-ERR no [IN-USE]\r\n"), QByteArray());
        QCOMPARE(Listings::responseCode("+OK [IN-USE]\r\n"), QByteArray());
        QCOMPARE(Listings::responseCode("-ERR [IN-USE\r\n]"), QByteArray());
    }

    void fetchOrderAndWindow()
    {
        // plan() takes the message count, the blocks reused by number, the listed sizes, the most
        // TOP commands in flight and a byte bound on them; rows come out in number order while
        // commands skip the reused numbers.
        HeaderFetch fetch;
        // 2 and 4 come from the last check; at most 2 commands in flight.
        fetch.plan(5, { { 2, "b" }, { 4, "d" } }, {}, 2, 1 << 20);
        // With a window of 2 and message 2 reused, the first commands ask for 1 and 3.
        QCOMPARE(fetch.commands(), QByteArray("TOP 1 300\r\nTOP 3 300\r\n"));
        QVERIFY(!fetch.hasRow()); // row 1 comes first, and it has not arrived
        fetch.received(QByteArray("a"));
        QCOMPARE(fetch.nextRow()->block, QByteArray("a"));
        // Once row 1 has arrived, the reused row 2 follows with no command; row 3 is still
        // outstanding, so no further row is ready.
        const auto two = fetch.nextRow();
        QVERIFY(two && two->reused && two->number == 2);
        QVERIFY(!fetch.nextRow());
        // One command is in flight now, so the window has room for message 5; 4 is reused and
        // never asked for.
        QCOMPARE(fetch.commands(), QByteArray("TOP 5 300\r\n")); // 4 needs no command
        // nullopt stands for a refused TOP: row 3 is dropped and the reused row 4 comes next.
        fetch.received(std::nullopt); // 3 refused: skipped
        const auto four = fetch.nextRow();
        QVERIFY(four && four->number == 4);
        fetch.received(QByteArray("e"));
        QCOMPARE(fetch.nextRow()->number, 5);
        // finished() holds once every number has been handed over or skipped.
        QVERIFY(fetch.finished());
    }

    void countsOfBillionsCostNothingUpFront()
    {
        HeaderFetch fetch;
        // A count of INT_MAX with a window of 32 yields exactly 32 commands, so planning does not
        // have to walk through the count first.
        fetch.plan(std::numeric_limits<int>::max(), {}, {}, 32, 1 << 20);
        QCOMPARE(fetch.commands().count("TOP "), 32);
        QCOMPARE(fetch.outstanding(), 32);
        QVERIFY(!fetch.finished());
    }

    void bytesInFlightAreBounded()
    {
        HeaderFetch fetch;
        // Listed sizes of 40 KiB each: two fit in 100 KiB, the third waits.
        fetch.plan(4, {}, { { 1, 40000 }, { 2, 40000 }, { 3, 40000 }, { 4, 40000 } }, 32, 100000);
        // With 100000 bytes allowed, 40000 + 40000 fit but a third would make 120000, so only two
        // commands go out although the window is 32.
        QCOMPARE(fetch.commands().count("TOP "), 2);
        // Receiving message 1 frees its 40000, so 3 now fits; 4 would bring the total to 120000
        // again and keeps waiting.
        fetch.received(QByteArray("1"));
        QCOMPARE(fetch.commands(), QByteArray("TOP 3 300\r\n"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestReplies)
#include "tst_replies.moc"
