// Lines are copied piece by piece, so a text with nothing to cut costs one pass and one copy.
#include "common/DisplayText.h"

using namespace Qt::StringLiterals;

namespace {

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Never cut between the two halves of a surrogate pair.
qsizetype cutPlace(QStringView line, qsizetype maxLength)
{
    qsizetype cut = qMax<qsizetype>(0, maxLength);
    if (cut > 0 && cut < line.size() && line.at(cut - 1).isHighSurrogate())
        --cut;
    return cut;
}

void appendBounded(QString &out, QStringView line, qsizetype maxLength)
{
    if (line.size() <= maxLength) {
        out += line;
        return;
    }
    const qsizetype cut = cutPlace(line, maxLength);
    out += line.first(cut);
    out += DisplayText::cutMark(line.size() - cut);
}

} // namespace

namespace DisplayText {

QString cutMark(qsizetype hiddenCharacters)
{
    return u" \u2026 [%1 more characters not shown]"_s.arg(hiddenCharacters);
}

QString boundedLines(QStringView text, qsizetype maxLength)
{
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !isLineEnd(text.at(end)))
            ++end;
        appendBounded(out, text.sliced(start, end - start), maxLength);
        qsizetype next = end;
        while (next < text.size() && isLineEnd(text.at(next)))
            ++next;
        out += text.sliced(end, next - end);
        start = next;
    }
    return out;
}

QString bounded(QStringView text, qsizetype maxLength)
{
    QString out;
    appendBounded(out, text, maxLength);
    return out;
}

QString bounded(QLatin1StringView text, qsizetype maxLength)
{
    if (text.size() <= maxLength)
        return text.toString();
    const qsizetype cut = qMax<qsizetype>(0, maxLength);
    return text.first(cut).toString() + cutMark(text.size() - cut);
}

} // namespace DisplayText
