// The numeric value of a text: the number written at its start, 0 when there is none.
#pragma once

#include <QStringView>

enum class RadixPrefixes {
    Ignored, // "&H10" reads as 0
    Allowed, // "&H10" reads as 16, "&O10" as 8
};

// Blanks, tabs and line feeds are skipped wherever they stand; reading stops at the
// first character that cannot continue the number: optional sign, digits, optional
// decimal point and fraction, optional exponent written with E or D.
double numericValue(QStringView text, RadixPrefixes radix = RadixPrefixes::Ignored);
