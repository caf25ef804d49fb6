// CRC-32 of the IEEE 802.3 polynomial (reflected, initial value all ones, final inversion).
#pragma once
#include <cstddef>

#include "base/types.h"

// crc is the finished CRC of the bytes before (0 for none), so blocks can be chained.
u32 Crc32(const u8* data, size_t length, u32 crc = 0);
