/*
 * Holds the picture types that textures and 2D effects are built from, together with shared
 * helpers. These cover creating and freeing pixel storage, copying or scaling one bitmap into
 * another, packing a colour into the screen's format, reading a picture file into a header and its
 * remaining bytes, and reporting why a file was refused.
 */
#include "textures/picture.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/logbook.h"
#include "molt/lookup.h"
#include "molt/moltddrw.h"

bool _tPicture::Create(i32 newWidth, i32 newHeight) {
    // Freed first, so that a refused size leaves an empty picture.
    Free();
    if (newWidth < 1 || newHeight < 1 || newWidth > kMaxPictureSide || newHeight > kMaxPictureSide) return false;
    width = newWidth;
    height = newHeight;
    // Four bytes per pixel, all zero.
    pixels.assign(size_t(width) * size_t(height) * 4, 0);
    return true;
}

void _tPicture::Free() {
    width = height = redBits = greenBits = blueBits = alphaBits = 0;
    pixels.clear();
    // shrink_to_fit releases the memory itself, not just the contents.
    pixels.shrink_to_fit();
}

bool _tBitmap::Create(i32 newWidth, i32 newHeight, i32 newBitsPerPixel) {
    Free();
    if (newWidth < 1 || newHeight < 1 || newWidth > kMaxPictureSide || newHeight > kMaxPictureSide ||
        newBitsPerPixel < 1 || newBitsPerPixel > 32)
        return false;
    width = newWidth;
    height = newHeight;
    bitsPerPixel = newBitsPerPixel;
    // The size is computed in int from sides of at most kMaxPictureSide.
    byteSize = width * height * BytesPerPixel();
    data.assign(size_t(byteSize), 0);
    return true;
}

void _tBitmap::Free() {
    width = height = bitsPerPixel = byteSize = 0;
    data.clear();
    data.shrink_to_fit();
}

// False, with the destination untouched, when either bitmap is empty or their depths differ.
bool CopyBitmap(_tBitmap& destination, const _tBitmap& source) {
    if (destination.data.empty() || source.data.empty() || destination.bitsPerPixel != source.bitsPerPixel)
        return false;
    if (destination.width == source.width && destination.height == source.height) {
        std::memcpy(destination.data.data(), source.data.data(), size_t(source.byteSize));
        return true;
    }
    // Nearest pixel: destination pixel x takes source pixel x * sourceWidth / destWidth.
    const int bpp = source.BytesPerPixel();
    // Source byte offsets are computed once per destination column: with a source 4 wide and a
    // destination 8 wide, column 5 takes source pixel 5 * 4 / 8 = 2.
    std::vector<int> columns(size_t(destination.width));
    for (int x = 0; x < destination.width; x++)
        columns[size_t(x)] = int((long long)(x) * source.width / destination.width) * bpp;
    for (int y = 0; y < destination.height; y++) {
        const u8* from = source.data.data() + size_t((long long)(y) * source.height / destination.height) * size_t(source.Pitch());
        u8* to = destination.data.data() + size_t(y) * size_t(destination.Pitch());
        for (int x = 0; x < destination.width; x++, to += bpp) std::memcpy(to, from + columns[size_t(x)], size_t(bpp));
    }
    return true;
}

// Each channel keeps its top bits and moves into its field: with a 5-bit red, 0xFF becomes 0x1F
// shifted by vm_rshift.
u32 ScreenColor(u32 red, u32 green, u32 blue) {
    return (red & 0xFF) >> (8 - vm_rlen) << vm_rshift | (green & 0xFF) >> (8 - vm_glen) << vm_gshift |
           (blue & 0xFF) >> (8 - vm_blen) << vm_bshift;
}

// A 4096 × 4096 picture of 32 bits without compression; no demo comes near it.
constexpr size_t kMaxPictureFileBytes = 64u << 20;

bool ReadPictureFile(const char* fileName, u8* header, int headerSize, std::vector<u8>& rest) {
    rest.clear();
    if (!fileName) return false;
    std::unique_ptr<TStream> stream = OpenStream(fileName, 0);
    if (!stream) return false;
    std::string error;
    if (!ReadWholeStream(*stream, kMaxPictureFileBytes, rest, error)) {
        LogWrite("Could not read %s: %s", fileName, error.c_str());
        return false;
    }
    // A file shorter than the header fails with rest emptied.
    if (rest.size() < size_t(headerSize)) {
        rest.clear();
        return false;
    }
    std::memcpy(header, rest.data(), size_t(headerSize));
    // rest keeps only the bytes after the header.
    rest.erase(rest.begin(), rest.begin() + headerSize);
    return true;
}

void Refuse(std::string* refusal, const char* format, ...) {
    if (!refusal) return;
    va_list args;
    va_start(args, format);
    char text[512];
    // The message is cut at 511 characters.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *refusal = text;
}
