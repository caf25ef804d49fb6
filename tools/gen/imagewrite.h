// Picture files the generators write: ZSoft PCX (run-length) and Truevision TGA (type 10).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gen {

// A picture in 8-bit channels, rows top to bottom.
struct RGBA {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<RGBA> pixels;

    Image() = default;
    Image(int w, int h, RGBA fill = {}) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    RGBA& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const RGBA& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// One byte per pixel: palette indices, intensities or bits (0/1).
struct IndexImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    IndexImage() = default;
    IndexImage(int w, int h, uint8_t fill = 0) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    uint8_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

using Palette = std::vector<RGBA>;  // 256 entries; alpha is not stored

// File images. Lines are padded to an even number of bytes per plane, as PCX writers do.
std::vector<uint8_t> EncodePcx8(const IndexImage& image, const Palette& palette);
std::vector<uint8_t> EncodePcx24(const Image& image);
std::vector<uint8_t> EncodePcx1(const IndexImage& bits);  // non-zero pixels are set bits
std::vector<uint8_t> EncodeTga32(const Image& image);     // run-length, bottom-up rows

// A grey ramp (index i is grey i), the palette of intensity pictures.
Palette GreyPalette();

// Writes bytes to a file, creating its folder; false when that fails.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace gen
