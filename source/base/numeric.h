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

// Channel expansion to 8 bits by bit replication (5 bits: v << 3 | v >> 2), as blending and
// texturing use it.
inline std::uint32_t ExpandChannel(std::uint32_t value, int bits) {
    switch (bits) {
    case 1: return value ? 255 : 0;
    case 4: return value << 4 | value;
    case 5: return value << 3 | value >> 2;
    case 6: return value << 2 | value >> 4;
    default: return value;
    }
}
