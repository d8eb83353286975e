/*
 * Reads the multi-line CAPA, UIDL and LIST replies, and the response code of a negative status
 * line. bodyLines drops the status line, the line ends and the byte-stuffing, and stops at the
 * lone "." line. numbered splits a leading message number from the rest of the line. Through it,
 * both number-keyed readers drop numbers outside 1 to count, and keep only the first entry for a
 * number that is listed twice.
 */
#include "check/Listings.h"

#include <QList>

#include <utility>

namespace {

// The lines between the status line and the "." line, line ends removed and byte-stuffing undone.
QList<QByteArrayView> bodyLines(const QByteArray &reply)
{
    QList<QByteArrayView> lines;
    const QByteArrayView all(reply);
    // The first line is the status line; a reply with no line end at all has no body and gives no
    // lines.
    qsizetype start = all.indexOf('\n');
    if (start < 0)
        return lines;
    ++start;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        // A last line without a line end is still taken, so a reply that was cut short still gives
        // the lines it holds.
        if (end < 0)
            end = all.size();
        QByteArrayView line = all.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        start = end + 1;
        if (line == ".")
            break;
        // Byte-stuffing is undone by dropping the first dot, so "..x" becomes ".x".
        if (line.startsWith(".."))
            line = line.sliced(1);
        lines.append(line);
    }
    return lines;
}

// "n rest": the number n (1 to count) and the text after one or more blanks; n is 0 when the
// line does not start so.
std::pair<int, QByteArrayView> numbered(QByteArrayView line, int count)
{
    const qsizetype blank = line.indexOf(' ');
    // A blank at 0 means there is no number. A prefix longer than ten characters is dropped
    // unparsed, since count is an int and ten digits already reach its range.
    if (blank <= 0 || blank > 10)
        return { 0, {} };
    bool ok = false;
    // The number is parsed as 64-bit, so "9999999999 x" is compared with count and rejected rather
    // than wrapping.
    const qint64 number = line.first(blank).toLongLong(&ok);
    if (!ok || number < 1 || number > count)
        return { 0, {} };
    // Trimming drops the extra blanks, so "3   abc" gives { 3, "abc" }.
    return { int(number), line.sliced(blank + 1).trimmed() };
}

} // namespace

namespace Listings {

QSet<QByteArray> capabilities(const QByteArray &reply)
{
    QSet<QByteArray> names;
    for (const QByteArrayView line : bodyLines(reply)) {
        const QByteArrayView trimmed = line.trimmed();
        const qsizetype blank = trimmed.indexOf(' ');
        // Only the first word is the name, so "SASL PLAIN" gives "SASL".
        const QByteArrayView name = blank < 0 ? trimmed : trimmed.first(blank);
        if (!name.isEmpty() && name.size() <= 64)
            names.insert(name.toByteArray().toUpper());
    }
    return names;
}

QHash<int, QByteArray> uniqueIds(const QByteArray &reply, int count)
{
    QHash<int, QByteArray> ids;
    for (const QByteArrayView line : bodyLines(reply)) {
        const auto [number, id] = numbered(line, count);
        if (number == 0 || id.isEmpty() || id.size() > 70 || ids.contains(number))
            continue;
        bool printable = true;
        // Trimming has already removed the outer blanks, so an inner blank or a control byte ("ab
        // c") drops the whole line.
        for (const char c : id)
            printable = printable && c >= 0x21 && c <= 0x7e;
        if (printable)
            ids.insert(number, id.toByteArray());
    }
    return ids;
}

QHash<int, qint64> sizes(const QByteArray &reply, int count)
{
    QHash<int, qint64> sizes;
    for (const QByteArrayView line : bodyLines(reply)) {
        const auto [number, rest] = numbered(line, count);
        if (number == 0 || sizes.contains(number))
            continue;
        const qsizetype blank = rest.indexOf(' ');
        bool ok = false;
        // Only the first word after the number is read, so "2 4096 extra" gives 4096; a negative
        // value or a word that is not a number leaves the message without a size.
        const qint64 size = (blank < 0 ? rest : rest.first(blank)).toLongLong(&ok);
        if (ok && size >= 0)
            sizes.insert(number, size);
    }
    return sizes;
}

QByteArray responseCode(const QByteArray &reply)
{
    const qsizetype open = reply.indexOf('[');
    const qsizetype lineEnd = reply.indexOf('\n');
    // A code exists only on a negative reply whose "[" lies on its first line.
    if (!reply.startsWith('-') || open < 0 || (lineEnd >= 0 && open > lineEnd))
        return {};
    // The code follows the status indicator and one blank: "-ERR [IN-USE] ...".
    const qsizetype blank = reply.indexOf(' ');
    // The bracket must come right after the first blank, so "-ERR x [IN-USE]" gives no code.
    if (blank < 0 || open != blank + 1)
        return {};
    const qsizetype close = reply.indexOf(']', open);
    if (close < 0 || (lineEnd >= 0 && close > lineEnd))
        return {};
    return reply.mid(open + 1, close - open - 1).toUpper();
}

} // namespace Listings
