// Lines are copied piece by piece, so a text with nothing to cut costs one pass and one copy; Latin-1
// text is converted only as far as it is shown.
#include "common/DisplayText.h"

using namespace Qt::StringLiterals;

namespace {

template<typename View>
bool isLineEnd(View text, qsizetype i)
{
    // Wrapping in QChar lets the same code read QChar elements of a QStringView and QLatin1Char
    // elements of a QLatin1StringView.
    const char16_t c = QChar(text.at(i)).unicode();
    return c == u'\n' || c == u'\r';
}

// Never cut between the two halves of a surrogate pair (Latin-1 has none).
qsizetype cutPlace(QStringView line, qsizetype maxLength)
{
    // A negative maxLength counts as 0, so the whole line is hidden.
    qsizetype cut = qMax<qsizetype>(0, maxLength);
    // With maxLength 5 and a high surrogate at index 4, the cut moves to 4 and both halves count
    // as hidden.
    if (cut > 0 && cut < line.size() && line.at(cut - 1).isHighSurrogate())
        --cut;
    return cut;
}

qsizetype cutPlace(QLatin1StringView, qsizetype maxLength)
{
    return qMax<qsizetype>(0, maxLength);
}

template<typename View>
void appendBounded(QString &out, View line, qsizetype maxLength)
{
    // A line of exactly maxLength characters is kept whole, without a mark.
    if (line.size() <= maxLength) {
        out += line;
        return;
    }
    const qsizetype cut = cutPlace(line, maxLength);
    out += line.first(cut);
    // The mark counts the characters after the cut: a 5000-character line with maxLength 4096 gets
    // a mark for 904.
    out += DisplayText::cutMark(line.size() - cut);
}

template<typename View>
QString linesBounded(View text, qsizetype maxLineLength, qsizetype maxTextLength)
{
    QString out;
    out.reserve(qMin(text.size(), maxTextLength) + 64);
    qsizetype start = 0;
    while (start < text.size()) {
        // Checked only where a line starts, so a line that starts before maxTextLength is shown,
        // bounded by maxLineLength, even when it runs past it.
        if (start >= maxTextLength) {
            out += DisplayText::cutMark(text.size() - start);
            break;
        }
        qsizetype end = start;
        while (end < text.size() && !isLineEnd(text, end))
            ++end;
        appendBounded(out, text.sliced(start, end - start), maxLineLength);
        qsizetype next = end;
        // The whole run of line ends is copied as it stands: "ab\r\n\ncd" gives lines "ab" and
        // "cd" with "\r\n\n" between them.
        while (next < text.size() && isLineEnd(text, next))
            ++next;
        out += text.sliced(end, next - end);
        start = next;
    }
    return out;
}

} // namespace

namespace DisplayText {

QString cutMark(qsizetype hiddenCharacters)
{
    return u" \u2026 [%1 more characters not shown]"_s.arg(hiddenCharacters);
}

QString boundedLines(QStringView text, qsizetype maxLineLength, qsizetype maxTextLength)
{
    return linesBounded(text, maxLineLength, maxTextLength);
}

QString boundedLines(QLatin1StringView text, qsizetype maxLineLength, qsizetype maxTextLength)
{
    return linesBounded(text, maxLineLength, maxTextLength);
}

QString bounded(QStringView text, qsizetype maxLength)
{
    QString out;
    appendBounded(out, text, maxLength);
    return out;
}

QString bounded(QLatin1StringView text, qsizetype maxLength)
{
    QString out;
    appendBounded(out, text, maxLength);
    return out;
}

} // namespace DisplayText
