#include "common/NumericValue.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

bool isSkipped(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

// Walks the text character by character, hiding the skipped ones.
class Reader {
public:
    explicit Reader(QStringView text) : m_text(text) { skip(); }

    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }
    void next()
    {
        ++m_pos;
        skip();
    }
    bool take(char c)
    {
        if (peek().toUpper() != QLatin1Char(c))
            return false;
        next();
        return true;
    }

private:
    void skip()
    {
        while (!atEnd() && isSkipped(m_text.at(m_pos)))
            ++m_pos;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int v = 99;
    if (u >= u'0' && u <= u'9')
        v = u - u'0';
    else if (u >= u'a' && u <= u'f')
        v = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        v = u - u'A' + 10;
    return v < base ? v : -1;
}

double readRadix(Reader &r, int base)
{
    double value = 0;
    for (int d = digitValue(r.peek(), base); d >= 0; d = digitValue(r.peek(), base)) {
        value = value * base + d;
        r.next();
    }
    return value;
}

} // namespace

double numericValue(QStringView text, RadixPrefixes radix)
{
    Reader r(text);
    if (radix == RadixPrefixes::Allowed && r.peek() == QLatin1Char('&')) {
        r.next();
        if (r.take('H'))
            return readRadix(r, 16);
        if (r.take('O'))
            return readRadix(r, 8);
        return 0;
    }

    // Collect the accepted characters and let from_chars do the decimal conversion: it is
    // correctly rounded and, unlike strtod, does not depend on the user's locale.
    std::string number;
    if (r.peek() == QLatin1Char('+') || r.peek() == QLatin1Char('-')) {
        number += char(r.peek().unicode());
        r.next();
    }
    bool digits = false;
    auto takeDigits = [&] {
        bool any = false;
        while (digitValue(r.peek(), 10) >= 0) {
            number += char(r.peek().unicode());
            r.next();
            any = true;
        }
        return any;
    };
    digits = takeDigits();
    if (r.peek() == QLatin1Char('.')) {
        number += '.';
        r.next();
        digits = takeDigits() || digits;
    }
    if (!digits)
        return 0;
    if (r.peek().toUpper() == QLatin1Char('E') || r.peek().toUpper() == QLatin1Char('D')) {
        std::string exponent = "e";
        r.next();
        if (r.peek() == QLatin1Char('+') || r.peek() == QLatin1Char('-')) {
            exponent += char(r.peek().unicode());
            r.next();
        }
        const std::size_t before = exponent.size();
        while (digitValue(r.peek(), 10) >= 0) {
            exponent += char(r.peek().unicode());
            r.next();
        }
        if (exponent.size() > before)
            number += exponent;
    }
    double value = 0;
    const char *first = number.data();
    if (*first == '+')
        ++first; // from_chars takes no plus sign
    const auto [end, error] = std::from_chars(first, number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        const bool tiny = number.find("e-") != std::string::npos;
        const bool negative = number.front() == '-';
        return tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
    }
    return value;
}
