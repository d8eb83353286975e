// The numeric value of any text, read with and without the radix prefixes.
//
// Input: one byte for the text form (see fuzz::asText), then the text.
#include "FuzzSupport.h"

#include "common/NumericValue.h"

#include <cmath>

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
    return 0;
}
