#include "common/NumericValue.h"

#include <algorithm>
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

// Where the first significant digit of a number written as [sign] digits [. digits] [e [sign] digits]
// stands: its place before the decimal point (1 for units), or minus the zeros after the point before
// it, plus the exponent. A number out of a double's range is too large when this is above 0 and too
// small otherwise: the two ends lie more than 300 orders apart, so the sign of the order says which.
qint64 decimalOrder(const std::string &number)
{
    const std::size_t e = number.find('e');
    const std::string mantissa = number.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    qint64 order = 0;
    const std::size_t firstDigit = mantissa.find_first_of("123456789");
    if (firstDigit == std::string::npos)
        return 0; // zero is never out of range
    if (firstDigit < point)
        order = qint64(point - firstDigit);
    else
        order = -qint64(firstDigit - point - 1);
    if (e != std::string::npos) {
        // Exponents of any length: once far beyond a double's range, further digits change nothing.
        qint64 exponent = 0;
        const bool negative = e + 1 < number.size() && number[e + 1] == '-';
        for (std::size_t i = e + 1; i < number.size(); ++i)
            if (number[i] >= '0' && number[i] <= '9')
                exponent = std::min<qint64>(exponent * 10 + (number[i] - '0'), 1'000'000'000);
        order += negative ? -exponent : exponent;
    }
    return order;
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
        const bool negative = number.front() == '-';
        if (decimalOrder(number) > 0)
            return negative ? -HUGE_VAL : HUGE_VAL;
        return negative ? -0.0 : 0.0;
    }
    return value;
}
