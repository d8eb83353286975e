// The text rules every part of the program shares.
#include "common/DisplayText.h"
#include "common/NumericValue.h"
#include "common/PatternMatch.h"
#include "common/Rounding.h"
#include "common/SignForm.h"

#include <QtTest>

#include <cmath>

using namespace Qt::StringLiterals;

// Each test slot with a `_data` twin runs once per row of that table: it fetches the row's columns
// by name and compares the function's result with the expected column. QTEST_APPLESS_MAIN runs the
// slots with no application object.
class TestTextRules : public QObject {
    Q_OBJECT
private slots:
    void signForm_data()
    {
        // Rows expect non-negative numbers to get a blank where a minus would stand and negative
        // numbers to keep their minus. The 40000 row checks that values beyond 16 bits are not
        // cut.
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral(" 0");
        QTest::newRow("positive") << qint64(12) << QStringLiteral(" 12");
        QTest::newRow("negative") << qint64(-3) << QStringLiteral("-3");
        QTest::newRow("beyond 16 bits") << qint64(40000) << QStringLiteral(" 40000");
    }
    void signForm()
    {
        QFETCH(qint64, number);
        QFETCH(QString, text);
        QCOMPARE(::signForm(number), text);
    }

    void numericValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("radix");
        QTest::addColumn<double>("value");
        // Each row gives a text, whether &H/&O prefixes count, and the expected double. The
        // reading takes the leading number, stops at the first character that cannot continue it,
        // and gives 0 when no number starts the text.
        QTest::newRow("plain") << "5" << false << 5.0;
        QTest::newRow("sign-position form") << " 3" << false << 3.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("no number") << "abc" << false << 0.0;
        QTest::newRow("fraction") << "0.5" << false << 0.5;
        QTest::newRow("leading point") << ".25" << false << 0.25;
        QTest::newRow("negative") << "-1" << false << -1.0;
        QTest::newRow("plus sign") << "+7" << false << 7.0;
        QTest::newRow("stops at letter") << "12abc" << false << 12.0;
        QTest::newRow("second point stops") << "1.2.3" << false << 1.2;
        // Blanks, tabs and line feeds are skipped even between digits, so "1 2\t3" reads as 123. A
        // CR ends the number instead, as the "CR stops" row shows.
        QTest::newRow("blanks inside are skipped") << "1 2\t3" << false << 123.0;
        QTest::newRow("line feed skipped") << "\n42" << false << 42.0;
        QTest::newRow("CR stops") << "42\r\n" << false << 42.0;
        // Both E and D start an exponent, so "2d2" is 2×10² = 200. A letter with no digits after
        // it adds nothing: "3E" stays 3.
        QTest::newRow("exponent E") << "1E3" << false << 1000.0;
        QTest::newRow("exponent D") << "2d2" << false << 200.0;
        QTest::newRow("negative exponent") << "5E-1" << false << 0.5;
        QTest::newRow("bare exponent letter") << "3E" << false << 3.0;
        QTest::newRow("sign alone") << "-" << false << 0.0;
        // After the first sign a second one is no digit, so "--1" holds no number and gives 0.
        QTest::newRow("double sign") << "--1" << false << 0.0;
        // With prefixes ignored, "&H10" gives 0. With them allowed, "&H1f" is 1×16+15 = 31, "&o17"
        // is 1×8+7 = 15, and "&HFG" stops at G, leaving F = 15.
        QTest::newRow("hex ignored") << "&H10" << false << 0.0;
        QTest::newRow("hex") << "&H1f" << true << 31.0;
        QTest::newRow("octal") << "&o17" << true << 15.0;
        QTest::newRow("hex stops at non-digit") << "&HFG" << true << 15.0;
        QTest::newRow("ampersand alone") << "&X1" << true << 0.0;
        // A value too large gives HUGE_VAL, and a value too small gives zero.
        QTest::newRow("overflow") << "1E999" << false << HUGE_VAL;
        QTest::newRow("underflow") << "1E-999" << false << 0.0;
        // Found by fuzzing: out of range was told by the exponent's sign, not by the number's size.
        QTest::newRow("underflow without an exponent")
            << u"0."_s + QString(400, u'0') + u"1"_s << false << 0.0;
        // "1" followed by 400 zeros is 1e400, and E-5 brings it only to 1e395, which is still too
        // large. The result must therefore be HUGE_VAL despite the negative exponent.
        QTest::newRow("overflow with a negative exponent")
            << u"1"_s + QString(400, u'0') + u"E-5"_s << false << HUGE_VAL;
        QTest::newRow("negative underflow") << "-1E-999" << false << -0.0;
        // An exponent that does not fit in 64 bits must still give HUGE_VAL.
        QTest::newRow("exponent beyond 64 bits") << "1E99999999999999999999999" << false << HUGE_VAL;
    }
    void numericValue()
    {
        QFETCH(QString, text);
        QFETCH(bool, radix);
        QFETCH(double, value);
        // The row's bool picks the prefix mode passed to numericValue.
        QCOMPARE(::numericValue(text, radix ? RadixPrefixes::Allowed : RadixPrefixes::Ignored), value);
    }

    void numericValueIgnoresLocale()
    {
        // German writes the decimal point as a comma, so a locale-aware reading of "0.5" would
        // stop at the point. Both the Qt default locale and the C locale are switched, and both
        // are set back afterwards.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German));
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QCOMPARE(::numericValue(u"0.5"), 0.5);
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(saved);
    }

    void roundHalfEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        // Exact halves go to the nearest even integer: 2.5→2, 3.5→4, -0.5→0. Other values go to
        // the nearest integer.
        QTest::newRow("half down to even") << 2.5 << 2.0;
        QTest::newRow("half up to even") << 3.5 << 4.0;
        QTest::newRow("negative half") << -0.5 << 0.0;
        QTest::newRow("above half") << 0.6 << 1.0;
        QTest::newRow("below half") << 1.4 << 1.0;
    }
    void roundHalfEven()
    {
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(::roundHalfEven(value), rounded);
    }

    void patternMatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        // Rows expect '*' to match any run including an empty one, '?' one character, '#' one
        // digit, and [..] one character from a set with ranges and '!' negation. The pattern must
        // cover the whole text, and letter case counts.
        QTest::newRow("star suffix") << "alpha1" << "alp*" << true;
        QTest::newRow("star empty run") << "alp" << "alp*" << true;
        QTest::newRow("case-sensitive") << "ALPHA" << "alp*" << false;
        QTest::newRow("avi") << "clip.avi" << "*.avi" << true;
        QTest::newRow("AVI in capitals") << "clip.AVI" << "*.avi" << false;
        QTest::newRow("positive reply inside") << "junk +OK 3" << "*+OK*" << true;
        QTest::newRow("question mark") << "abc" << "a?c" << true;
        QTest::newRow("question mark needs a char") << "ac" << "a?c" << false;
        QTest::newRow("digit") << "a5" << "a#" << true;
        QTest::newRow("digit refuses letter") << "ax" << "a#" << false;
        QTest::newRow("set") << "b" << "[abc]" << true;
        QTest::newRow("set misses") << "d" << "[abc]" << false;
        QTest::newRow("range") << "m" << "[a-z]" << true;
        QTest::newRow("negated set") << "m" << "[!a-z]" << false;
        // Inside brackets '*' is a plain character, and a '-' closing the set is a literal dash.
        QTest::newRow("literal star in set") << "*" << "[*]" << true;
        QTest::newRow("dash at end of set") << "-" << "[a-]" << true;
        QTest::newRow("whole text only") << "xabc" << "abc" << false;
        QTest::newRow("address") << "bob@example.com" << "*@*.*" << true;
        QTest::newRow("no dot after at") << "bob@host" << "*@*.*" << false;
        QTest::newRow("strict address") << "bob@example.com" << "???*@?*.??*" << true;
        QTest::newRow("strict address short user") << "bo@example.com" << "???*@?*.??*" << false;
        QTest::newRow("angle brackets") << "Bob <bob@x.org>" << "*<???*>*" << true;
        QTest::newRow("angle brackets too close") << "a <ab> b" << "*<???*>*" << false;
        QTest::newRow("backtracking") << "aaaaab" << "*a*b" << true;
        // An unclosed '[' matches nothing, even the same text. The empty set "[]" consumes no
        // character, so "a[]b" matches "ab".
        QTest::newRow("unclosed bracket") << "[abc" << "[abc*" << false;
        QTest::newRow("unclosed bracket alone") << "[" << "[" << false;
        QTest::newRow("empty set is empty text") << "ab" << "a[]b" << true;
        QTest::newRow("empty pattern empty text") << "" << "" << true;
        QTest::newRow("star matches empty text") << "" << "*" << true;
    }
    void patternMatch()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(::patternMatch(text, pattern), matches);
    }

    void patternMatchStaysLinear()
    {
        // Many stars against a long text that never matches: must not explode.
        const QString text(20000, QLatin1Char('a'));
        // There are 20000 'a's and no 'b', so every split among the stars fails. The test passes
        // only if the matcher returns false without trying those splits one by one.
        QVERIFY(!::patternMatch(text, u"*a*a*a*a*a*a*a*a*b"));
    }

    void boundedLines_data()
    {
        // boundedLines(text, 4, maxText) keeps at most 4 UTF-16 units per line and appends
        // cutMark(n), where n counts the units removed: "abcdef" becomes "abcd" + cutMark(2). LF,
        // CRLF and a lone CR all end a line and are kept as written.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("maxText");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lines within the bound stay") << u"abcd\r\nab\r\n"_s << qsizetype(100) << u"abcd\r\nab\r\n"_s;
        QTest::newRow("a long line is cut and marked")
            << u"abcdef\r\nab"_s << qsizetype(100) << u"abcd"_s + DisplayText::cutMark(2) + u"\r\nab"_s;
        QTest::newRow("a lone CR ends a line as a text box shows it")
            << u"abcdef\rabcdef"_s << qsizetype(100)
            << u"abcd"_s + DisplayText::cutMark(2) + u"\rabcd"_s + DisplayText::cutMark(2);
        QTest::newRow("empty lines stay") << u"\n\n\r\n"_s << qsizetype(100) << u"\n\n\r\n"_s;
        // The emoji is a surrogate pair, so "abc😀x" is 6 units. Cutting at 4 would split the pair,
        // so the cut falls at 3 and the mark counts the 3 units removed.
        QTest::newRow("a surrogate pair is not split")
            << u"abc\U0001F600x"_s << qsizetype(100) << u"abc"_s + DisplayText::cutMark(3);
        // With maxText 6, "ab\ncd\n" uses all 6 units. The remaining "ef\ngh" (5 units) becomes a
        // single cutMark(5).
        QTest::newRow("lines after the text bound are one mark")
            << u"ab\ncd\nef\ngh"_s << qsizetype(6) << u"ab\ncd\n"_s + DisplayText::cutMark(5);
    }
    void boundedLines()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, maxText);
        QFETCH(QString, shown);
        QCOMPARE(DisplayText::boundedLines(text, 4, maxText), shown);
        // Latin-1 text is bounded the same way.
        if (text == QString::fromLatin1(text.toLatin1()))
            QCOMPARE(DisplayText::boundedLines(QLatin1StringView(text.toLatin1()), 4, maxText), shown);
    }

    void boundedCell()
    {
        // Text exactly at the bound is returned whole, with no mark.
        QCOMPARE(DisplayText::bounded(u"abcd"_s, 4), u"abcd"_s);
        // With no bound given, MaxCellLength applies: 15 million characters become MaxCellLength
        // of them plus a mark counting the rest.
        const QString cell = DisplayText::bounded(QString(15'000'000, u'x'));
        QCOMPARE(cell, QString(DisplayText::MaxCellLength, u'x') + DisplayText::cutMark(15'000'000 - DisplayText::MaxCellLength));
    }
};

QTEST_APPLESS_MAIN(TestTextRules)
#include "tst_textrules.moc"
