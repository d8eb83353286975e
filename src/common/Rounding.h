// Conversion of a reading to a whole number: to the nearest one, a half to the even neighbour.
#pragma once

#include <cfenv>
#include <cmath>

inline double roundHalfEven(double value)
{
    // nearbyint follows the current rounding mode; make sure it is the default one.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double result = std::nearbyint(value);
    std::fesetround(previous);
    return result;
}
