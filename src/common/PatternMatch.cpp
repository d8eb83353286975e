/*
 * Decides whether a whole text matches a wildcard pattern: compile turns the pattern into
 * one-character elements and stars, or nothing when it is invalid, and patternMatch walks that
 * list over the text, backing up to the latest star on a mismatch. An invalid pattern never
 * matches.
 */
#include "common/PatternMatch.h"

#include <optional>
#include <vector>

namespace {

// One compiled pattern piece; kind decides which of literal, negated and ranges are used.
struct Element {
    enum Kind { Literal, AnyChar, Digit, Set, Star } kind = Literal;
    QChar literal;
    bool negated = false;
    std::vector<std::pair<char16_t, char16_t>> ranges; // inclusive

    bool matches(QChar c) const
    {
        switch (kind) {
        case Literal:
            return c == literal;
        case AnyChar:
            return true;
        case Digit:
            return c.unicode() >= u'0' && c.unicode() <= u'9';
        case Set: {
            bool in = false;
            for (const auto &[low, high] : ranges)
                in = in || (c.unicode() >= low && c.unicode() <= high);
            // A negated set flips the answer: for "[!a-c]", 'b' is in the set, so the result is
            // false.
            return in != negated;
        }
        case Star:
            break;
        }
        return false;
    }
};

// Runs of stars fold into one and "[]" adds no element, so "a**[]b" compiles to a, star, b.
std::optional<std::vector<Element>> compile(QStringView pattern)
{
    std::vector<Element> elements;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        Element e;
        if (c == QLatin1Char('*')) {
            if (!elements.empty() && elements.back().kind == Element::Star)
                continue; // "**" means the same as "*"
            e.kind = Element::Star;
        } else if (c == QLatin1Char('?')) {
            e.kind = Element::AnyChar;
        } else if (c == QLatin1Char('#')) {
            e.kind = Element::Digit;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = pattern.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                return std::nullopt;
            QStringView set = pattern.mid(i + 1, close - i - 1);
            i = close;
            if (set.isEmpty())
                continue; // "[]" stands for the empty text
            e.kind = Element::Set;
            if (set.front() == QLatin1Char('!')) {
                e.negated = true;
                set = set.mid(1);
            }
            for (qsizetype k = 0; k < set.size(); ++k) {
                const char16_t low = set.at(k).unicode();
                // A dash makes a range only when a character follows it. In "[a-]", both 'a' and
                // '-' stand for themselves, while "[a-c]" gives the single range a to c.
                if (k + 2 < set.size() && set.at(k + 1) == QLatin1Char('-')) {
                    const char16_t high = set.at(k + 2).unicode();
                    if (high < low)
                        return std::nullopt; // a range written backwards is not valid
                    e.ranges.emplace_back(low, high);
                    k += 2;
                } else {
                    e.ranges.emplace_back(low, low);
                }
            }
        } else {
            e.literal = c;
        }
        elements.push_back(std::move(e));
    }
    return elements;
}

} // namespace

bool patternMatch(QStringView text, QStringView pattern)
{
    const auto compiled = compile(pattern);
    if (!compiled)
        return false;
    const std::vector<Element> &p = *compiled;

    // Every element but "*" takes exactly one character, so the usual greedy walk that
    // backs up to the last "*" decides the match in at most text x pattern steps.
    std::size_t pi = 0;
    qsizetype ti = 0;
    std::optional<std::size_t> starAt;
    qsizetype starText = 0;
    // Trace of "abc" against "a*c". First a matches. The star is noted with starText 1. Then 'b'
    // fails against c, so the star takes one more character and ti becomes 2. Finally c matches
    // and pi reaches the end.
    while (ti < text.size()) {
        if (pi < p.size() && p[pi].kind == Element::Star) {
            starAt = pi++;
            starText = ti;
        } else if (pi < p.size() && p[pi].matches(text.at(ti))) {
            ++pi;
            ++ti;
        } else if (starAt) {
            pi = *starAt + 1;
            ti = ++starText;
        } else {
            return false;
        }
    }
    // Trailing stars can take the empty rest, so "ab" matches "ab*".
    while (pi < p.size() && p[pi].kind == Element::Star)
        ++pi;
    return pi == p.size();
}
