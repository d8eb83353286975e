/*
 * Builds the text of a new-mail notification. summary gives the count. body runs the sender and
 * subject of each of the first MaxListed messages through oneLine, joins them as one line per
 * message, and escapes the three markup characters when the service takes markup.
 */
#include "desktop/NotificationText.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

QString oneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    // A folded header line leaves a run of blanks where it was folded.
    line = line.simplified();
    // For example, a 200-character field keeps its first 119 characters plus an ellipsis, 120 in
    // all. If the 119th character is a high surrogate it keeps 118, so the surrogate pair stays
    // whole.
    if (line.size() > NotificationText::MaxFieldLength) {
        qsizetype cut = NotificationText::MaxFieldLength - 1;
        if (line.at(cut - 1).isHighSurrogate())
            --cut; // never split a character outside the basic plane
        line = line.left(cut) + u'\u2026';
    }
    return line;
}

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += u"&amp;"_s;
        else if (c == u'<')
            out += u"&lt;"_s;
        else if (c == u'>')
            out += u"&gt;"_s;
        else
            out += c;
    }
    return out;
}

} // namespace

QString NotificationText::summary(int newCount)
{
    return newCount == 1 ? u"1 new message"_s : u"%1 new messages"_s.arg(newCount);
}

QString NotificationText::body(const QList<MailSummary> &newest, bool markup)
{
    QStringList lines;
    for (const MailSummary &mail : newest.first(std::min(newest.size(), MaxListed))) {
        const QString sender = oneLine(mail.sender);
        const QString subject = oneLine(mail.subject);
        // With either part empty, the other stands alone without a dangling ": ".
        QString line = sender.isEmpty() || subject.isEmpty() ? sender + subject : sender + u": "_s + subject;
        lines.append(markup ? escaped(line) : line);
    }
    return lines.join(u'\n');
}
