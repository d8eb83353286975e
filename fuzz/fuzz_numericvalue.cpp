// The numeric value of any text, read with and without the radix prefixes. A decimal number must
// read as the C library reads it (strtod in the C locale, correctly rounded) once the blanks, tabs
// and line feeds that are skipped anywhere are taken out and "D" is written as the exponent's "E".
//
// Input: one byte for the text form (see fuzz::asText), then the text.
#include "FuzzSupport.h"

#include "common/NumericValue.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

// The text as strtod should see it, or nothing where the two rules differ on purpose (strtod also
// reads "inf", "nan", hexadecimal numbers and skips more kinds of white space).
std::optional<std::string> asStrtodText(const QString &text)
{
    std::string out;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n')
            continue;
        if (c.unicode() == 0 || c.unicode() > 0x7e)
            return std::nullopt;
        out += (c == u'd' || c == u'D') ? 'e' : char(c.unicode());
    }
    std::size_t first = (!out.empty() && (out[0] == '+' || out[0] == '-')) ? 1 : 0;
    if (first >= out.size() || !(std::isdigit(quint8(out[first])) || out[first] == '.'))
        return std::nullopt;
    if (out.compare(first, 2, "0x") == 0 || out.compare(first, 2, "0X") == 0)
        return std::nullopt;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    const quint8 form = input.byte();
    const QByteArrayView bytes = input.rest();
    const QString text = fuzz::asText(bytes, form);

    const double plain = numericValue(text);
    const double radix = numericValue(text, RadixPrefixes::Allowed);
    FUZZ_EXPECT(!std::isnan(plain) && !std::isnan(radix));
    // Without a leading "&" the prefixes change nothing.
    if (!text.trimmed().startsWith(QLatin1Char('&')))
        FUZZ_EXPECT(plain == radix);

    if (const std::optional<std::string> c = asStrtodText(text)) {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        const double expected = strtod_l(c->c_str(), nullptr, cLocale);
        FUZZ_EXPECT(plain == expected);
    }
    return 0;
}
