// Float-to-integer conversion used for every script value: truncates toward zero and
// saturates, NaN gives 0, so no input can cause undefined behaviour.
#pragma once
#include <cmath>
#include <cstdint>

inline std::int32_t FloatToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return (std::int32_t)v;
}
