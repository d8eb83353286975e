// The reported size comes from the POP3 status line "+OK <octets> ...".
#include "headers/ReportedSize.h"

#include "common/NumericValue.h"
#include "common/Rounding.h"

#include <QString>

#include <algorithm>
#include <limits>

namespace {

constexpr qsizetype SizeStart = 3; // the character after "+OK"
constexpr qsizetype SizeLength = 12;
constexpr qint64 Allowance = 50; // the difference allowed for the status line and the final "."
constexpr qsizetype BodyLinesAsked = 300; // "TOP n 300"

} // namespace

qint32 reportedSize(QByteArrayView text)
{
    const qsizetype available = text.size() - SizeStart;
    const QByteArrayView field
        = available > 0 ? text.sliced(SizeStart, std::min(SizeLength, available)) : QByteArrayView();
    const double value = roundHalfEven(
        numericValue(QString::fromLatin1(field.data(), field.size()), RadixPrefixes::Allowed));
    // Sizes beyond 32 bits (and ones so negative that the allowance would leave 32 bits)
    // cannot come from a real server: read them as "no size".
    constexpr double lowest = double(std::numeric_limits<qint32>::min()) + double(Allowance);
    constexpr double highest = std::numeric_limits<qint32>::max();
    if (!(value >= lowest && value <= highest))
        return 0;
    return static_cast<qint32>(value);
}

bool isMessageTruncated(QByteArrayView text, const MessageExtent &extent)
{
    if (extent.cut)
        return true;
    qint64 size = reportedSize(text);
    if (size == 0 && extent.listedSize > 0)
        size = std::min<qint64>(extent.listedSize, std::numeric_limits<qint32>::max());
    if (size != 0)
        return text.size() < size - Allowance;
    // Nothing says how large the message is: a body as long as asked for may well go on.
    return extent.listedSize < 0 && bodyLineCount(text) >= BodyLinesAsked;
}

qsizetype bodyLineCount(QByteArrayView text)
{
    qsizetype start = text.indexOf("\r\n\r\n");
    if (start < 0)
        return 0;
    start += 4;
    qsizetype lines = 0;
    while (start < text.size()) {
        const qsizetype end = text.indexOf("\r\n", start);
        if (end < 0)
            break;
        if (text.sliced(start, end - start) == ".")
            break;
        ++lines;
        start = end + 2;
    }
    return lines;
}
