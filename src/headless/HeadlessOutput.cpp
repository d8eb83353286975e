// Texts from the server and from mail senders end up on a terminal: no control character of theirs
// may reach it as it came, in any of the outputs.
#include "headless/HeadlessOutput.h"

#include "headers/HeaderList.h"
#include "headless/HeadlessRun.h"


using namespace Qt::StringLiterals;

namespace {

// C1 controls (U+0080..U+009F) come from mail bytes 0x80..0x9F read as Latin-1; a terminal may take
// them as CSI, OSC or NEL. They become U+FFFD, the mark for a character that was there but cannot be
// shown (these bytes are mostly quotes and dashes of a Windows code page), where a blank would pass
// for a real one.
bool isC1(QChar c)
{
    return c.unicode() >= 0x80 && c.unicode() <= 0x9f;
}

// A text for one output line: tabs separate the fields, so no C0 control may hide inside one; each
// becomes a blank, which is what tabs and the breaks of folded lines stand for.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
        else if (isC1(c))
            c = QChar::ReplacementCharacter;
    }
    return text;
}

// A JSON string of a text (RFC 8259): quotes, backslashes and C0 controls escaped, C1 controls
// replaced, the rest as it is. Written by hand because the output of a large mailbox is most of
// what a check costs, and a document tree of every row would double it.
void appendJsonString(QString &out, QStringView text)
{
    static constexpr char16_t Hex[] = u"0123456789abcdef";
    out += u'"';
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\' && !isC1(text[i]))
            continue;
        out += text.sliced(plain, i - plain);
        plain = i + 1;
        switch (c) {
        case u'"': out += u"\\\""; break;
        case u'\\': out += u"\\\\"; break;
        case u'\b': out += u"\\b"; break;
        case u'\f': out += u"\\f"; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\t': out += u"\\t"; break;
        default:
            if (isC1(text[i])) {
                out += QChar::ReplacementCharacter;
            } else {
                const char16_t escape[] = { u'\\', u'u', u'0', u'0', Hex[c >> 4], Hex[c & 0xf] };
                out += QStringView(escape, 6);
            }
        }
    }
    out += text.sliced(plain);
    out += u'"';
}

// One member, `"name":value`, with a comma before all but the first of its object.
void appendName(QString &out, QStringView name, bool first)
{
    if (!first)
        out += u',';
    appendJsonString(out, name);
    out += u':';
}

QByteArray line(const QString &text)
{
    return text.toUtf8() + '\n';
}

QString timedOutText(const HeadlessResult &result)
{
    return u"The check did not end within %1 seconds."_s.arg(result.timeoutSeconds);
}

// Why a check did not complete: the failure it reported, else the status it ended with.
void appendError(QString &out, const HeadlessResult &result)
{
    out += u'{';
    const bool socketError = result.failure && result.failure->socketError != 0;
    if (socketError) {
        appendName(out, u"socketError", true);
        out += QString::number(result.failure->socketError);
    }
    appendName(out, u"text", !socketError);
    if (!result.outcome)
        appendJsonString(out, timedOutText(result));
    else if (result.failure && !result.failure->text.isEmpty())
        appendJsonString(out, result.failure->text);
    else
        appendJsonString(out, result.lastStatus);
    out += u'}';
}

} // namespace

namespace HeadlessOutput {

void text(const HeadlessResult &result, const HeaderList &rows, const Sink &sink)
{
    QByteArray out = line(oneLine(result.lastStatus));
    for (int i = 0; i < rows.rowCount(); ++i) {
        const HeaderList::Row row = rows.row(i);
        out += line(QString::number(row.number) + u'\t' + oneLine(row.from) + u'\t' + oneLine(row.subject)
            + u'\t' + oneLine(row.date));
        if (out.size() >= PieceBytes) {
            sink(out);
            out.clear();
        }
    }
    sink(out);
}

void json(const HeadlessResult &result, const HeaderList &rows, const Sink &sink)
{
    // Members in the order of their names, as the output has always had them.
    QString out;
    out.reserve(PieceBytes + 1024);
    out += u'{';
    bool first = true;
    if (!result.completed()) {
        appendName(out, u"error", true);
        appendError(out, result);
        first = false;
    }
    appendName(out, u"messages", first);
    out += u'[';
    for (int i = 0; i < rows.rowCount(); ++i) {
        const HeaderList::Row row = rows.row(i);
        if (i > 0)
            out += u',';
        out += u'{';
        appendName(out, u"date", true);
        appendJsonString(out, row.date);
        appendName(out, u"from", false);
        appendJsonString(out, row.from);
        appendName(out, u"number", false);
        out += QString::number(row.number);
        appendName(out, u"subject", false);
        appendJsonString(out, row.subject);
        out += u'}';
        if (out.size() >= PieceBytes) {
            sink(out.toUtf8());
            out.clear();
        }
    }
    out += u']';
    appendName(out, u"new", false);
    out += QString::number(result.fresh);
    appendName(out, u"status", false);
    appendJsonString(out, result.lastStatus);
    appendName(out, u"total", false);
    out += QString::number(result.total);
    out += u"}\n";
    sink(out.toUtf8());
}

QByteArray text(const HeadlessResult &result, const HeaderList &rows)
{
    QByteArray whole;
    text(result, rows, [&whole](const QByteArray &piece) { whole += piece; });
    return whole;
}

QByteArray json(const HeadlessResult &result, const HeaderList &rows)
{
    QByteArray whole;
    json(result, rows, [&whole](const QByteArray &piece) { whole += piece; });
    return whole;
}

QByteArray errorLines(const HeadlessResult &result)
{
    if (result.completed())
        return {};
    if (!result.outcome)
        return line(timedOutText(result));
    QByteArray out;
    const QString failure = result.failure ? oneLine(result.failure->text).trimmed() : QString();
    const QString status = oneLine(result.lastStatus).trimmed();
    const QString server = oneLine(result.serverText).trimmed();
    for (const QString &text : { failure, status, server })
        if (!text.isEmpty() && !out.contains(line(text)))
            out += line(text);
    return out;
}

} // namespace HeadlessOutput
