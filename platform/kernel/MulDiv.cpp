/*
 * Scales an int by a fraction through a 64-bit product, answering -1 for a zero denominator or a
 * result outside int.
 */
#include "kernel_system.h"

#include <cstdlib>
#include <limits>

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    int64_t product = static_cast<int64_t>(number) * numerator;
    int64_t den = denominator;
    bool negative = (product < 0) != (den < 0);
    int64_t absProduct = std::llabs(product), absDen = std::llabs(den);
    // Adding half the divisor rounds ties away from zero: -7 * 1 / 2 gives (7 + 1) / 2 = 4, then
    // -4.
    int64_t result = (absProduct + absDen / 2) / absDen;
    if (negative)
        result = -result;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(result);
}
