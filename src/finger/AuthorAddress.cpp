#include "finger/AuthorAddress.h"

#include "common/PatternMatch.h"

QString ExtractAuthorAddress(QStringView text)
{
    if (patternMatch(text, u"*<???*>*")) {
        // Always from the first "<", even when only a later pair met the pattern.
        const QStringView s = text.mid(text.indexOf(QLatin1Char('<')) + 1);
        const qsizetype close = s.indexOf(QLatin1Char('>'));
        return (close < 0 ? s : s.left(close)).toString();
    }
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    return (space < 0 ? text : text.left(space)).toString();
}

bool isFingerableAddress(QStringView address)
{
    return patternMatch(address, u"???*@?*.??*");
}
