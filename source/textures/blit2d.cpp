/*
 * Copies a bitmap row by row into locked surface memory, clipping it to the locked area first. For
 * example, with x = -3, a bitmap 10 pixels wide and an area 5 wide, left is 0 and right is 5. Each
 * row then copies 5 pixels, taken from bitmap column 3 onwards.
 */
#include "textures/blit2d.h"

#include <algorithm>
#include <cstring>

void DrawBitmap(void* bits, int pitch, int areaWidth, int areaHeight, const _tBitmap& bitmap, int x, int y) {
    if (!bits || bitmap.data.empty()) return;
    // In 64 bits so that positions far outside cannot overflow.
    const long long left = std::max<long long>(x, 0), top = std::max<long long>(y, 0);
    const long long right = std::min<long long>((long long)x + bitmap.width, areaWidth);
    const long long bottom = std::min<long long>((long long)y + bitmap.height, areaHeight);
    if (left >= right || top >= bottom) return;
    const int bpp = bitmap.BytesPerPixel();
    const size_t rowBytes = size_t(right - left) * size_t(bpp);
    for (long long row = top; row < bottom; row++) {
        // The source steps by the bitmap's own pitch and the destination by the lock's pitch, and
        // the two can differ.
        const u8* from = bitmap.data.data() + size_t(row - y) * size_t(bitmap.Pitch()) + size_t(left - x) * size_t(bpp);
        u8* to = static_cast<u8*>(bits) + size_t(row) * size_t(pitch) + size_t(left) * size_t(bpp);
        std::memcpy(to, from, rowBytes);
    }
}
