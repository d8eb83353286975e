#include "headless/HeadlessOutput.h"

#include "headers/HeaderList.h"
#include "headless/HeadlessRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// A text for one output line: tabs separate the fields, so none may hide inside one.
QString oneLine(QString text)
{
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    return text;
}

QByteArray line(const QString &text)
{
    return text.toUtf8() + '\n';
}

} // namespace

namespace HeadlessOutput {

QByteArray text(const HeadlessResult &result, const HeaderList &rows)
{
    QByteArray out = line(oneLine(result.lastStatus));
    for (int i = 0; i < rows.rowCount(); ++i) {
        const HeaderList::Row row = rows.row(i);
        out += line(QString::number(row.number) + u'\t' + oneLine(row.from) + u'\t' + oneLine(row.subject)
            + u'\t' + oneLine(row.date));
    }
    return out;
}

QByteArray json(const HeadlessResult &result, const HeaderList &rows)
{
    QJsonArray messages;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const HeaderList::Row row = rows.row(i);
        messages.append(QJsonObject { { u"number"_s, row.number }, { u"from"_s, row.from },
            { u"subject"_s, row.subject }, { u"date"_s, row.date } });
    }
    const QJsonObject object { { u"status"_s, result.lastStatus }, { u"new"_s, result.fresh },
        { u"total"_s, result.total }, { u"messages"_s, messages } };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray errorLines(const HeadlessResult &result)
{
    if (result.completed())
        return {};
    if (!result.outcome)
        return line(u"The check did not end within %1 seconds."_s.arg(result.timeoutSeconds));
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
