#include "base/crc32.h"

#include <zlib.h>

u32 Crc32(const u8* data, size_t length, u32 crc) {
    // zlib's crc32 is this very CRC; it takes at most a uInt per call.
    while (length > 0) {
        uInt n = length > 0x40000000 ? 0x40000000 : uInt(length);
        crc = u32(crc32(crc, data, n));
        data += n;
        length -= n;
    }
    return crc;
}
