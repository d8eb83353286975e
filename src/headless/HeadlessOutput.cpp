// Texts from the server and from mail senders end up on a terminal: no control character of theirs
// may reach it as it came, in any of the outputs.
#include "headless/HeadlessOutput.h"

#include "headers/HeaderList.h"
#include "headless/HeadlessRun.h"

#include <QJsonDocument>
#include <QJsonObject>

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

// A text for the JSON output, which escapes C0 controls itself but writes C1 controls as they are.
QString jsonText(QString text)
{
    for (QChar &c : text)
        if (isC1(c))
            c = QChar::ReplacementCharacter;
    return text;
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
QJsonObject errorObject(const HeadlessResult &result)
{
    QJsonObject error;
    if (!result.outcome)
        error.insert(u"text"_s, timedOutText(result));
    else if (result.failure && !result.failure->text.isEmpty())
        error.insert(u"text"_s, jsonText(result.failure->text));
    else
        error.insert(u"text"_s, jsonText(result.lastStatus));
    if (result.failure && result.failure->socketError != 0)
        error.insert(u"socketError"_s, result.failure->socketError);
    return error;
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
    // The members around the list are written by QJsonDocument, so the whole reads as one
    // document of it would: names in order ("error", "messages", "new", "status", "total").
    QJsonObject head;
    if (!result.completed())
        head.insert(u"error"_s, errorObject(result));
    QByteArray out = QJsonDocument(head).toJson(QJsonDocument::Compact);
    out.chop(1); // "}"
    out += head.isEmpty() ? "\"messages\":[" : ",\"messages\":[";
    for (int i = 0; i < rows.rowCount(); ++i) {
        const HeaderList::Row row = rows.row(i);
        if (i > 0)
            out += ',';
        out += QJsonDocument(QJsonObject { { u"number"_s, row.number }, { u"from"_s, jsonText(row.from) },
                                 { u"subject"_s, jsonText(row.subject) }, { u"date"_s, jsonText(row.date) } })
                   .toJson(QJsonDocument::Compact);
        if (out.size() >= PieceBytes) {
            sink(out);
            out.clear();
        }
    }
    const QJsonObject tail { { u"status"_s, jsonText(result.lastStatus) }, { u"new"_s, result.fresh },
        { u"total"_s, result.total } };
    out += "],";
    out += QJsonDocument(tail).toJson(QJsonDocument::Compact).mid(1); // without "{"
    out += '\n';
    sink(out);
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
