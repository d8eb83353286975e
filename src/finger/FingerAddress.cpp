/*
 * Trims spaces from an address, checks its "*@*.*" shape, then splits it at the first "@".
 */
#include "finger/FingerAddress.h"

#include "common/PatternMatch.h"

QString trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin).toString();
}

std::optional<FingerTarget> splitFingerAddress(QStringView address)
{
    const QString a = trimBlanks(address);
    if (!patternMatch(a, u"*@*.*"))
        return std::nullopt;
    const qsizetype at = a.indexOf(QLatin1Char('@'));
    return FingerTarget { a.left(at), a.mid(at + 1) };
}
