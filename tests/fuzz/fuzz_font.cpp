// Arbitrary bytes as a font picture and its character set: glyph cutting along the first
// row and packing into lines and textures, at a device maximum the input chooses. Without
// a 3D device no texture can be made, so everything up to texture creation runs.
//
// Layout: text length n, n characters, maximum texture width code, picture width, picture
// height, then pixels (4 bytes each, missing ones zero).
#include <cstdint>
#include <cstring>
#include <string>

#include "molt/moltddrw.h"
#include "textures/font.h"
#include "textures/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    auto next = [&]() -> u8 { return at < size ? data[at++] : 0; };
    const size_t n = next();
    std::string text;
    for (size_t i = 0; i < n && at < size; i++) {
        const char c = char(next());
        if (c) text += c;
    }
    const int limits[4] = {0, 16, 128, 2048};
    dd_maxTexWidth = dd_maxTexHeight = limits[next() % 4];
    const int width = 1 + next(), height = 1 + next() % 64;
    _tPicture picture;
    if (!picture.Create(width, height)) return 0;
    const size_t bytes = std::min(picture.pixels.size(), size - std::min(size, at));
    if (bytes) std::memcpy(picture.pixels.data(), data + at, bytes);
    picture.redBits = picture.greenBits = picture.blueBits = picture.alphaBits = 8;
    _tFont font;
    BuildFontTexture(font, picture, text.c_str(), 0x000000FF, 0xFF00FFFF, kDefaultFontAlias);
    return 0;
}
