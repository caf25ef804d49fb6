// In-memory pictures: true-colour pictures (the texture sources) and bitmaps in the screen's
// pixel format or of palette indices (the sources of 2D effects), with the conversion of
// 8-bit channels into the screen format.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"

// Largest width or height of a picture or bitmap; larger headers are refused before any
// memory is taken.
constexpr int kMaxPictureSide = 8192;

// True colour, rows top to bottom, each pixel the bytes alpha, red, green, blue.
struct _tPicture {
    i32 width = 0;
    i32 height = 0;
    i32 redBits = 0;  // significant bits of the source per channel, 0 when absent
    i32 greenBits = 0;
    i32 blueBits = 0;
    i32 alphaBits = 0;
    std::vector<u8> pixels;

    // Frees the old content and allocates width x height zeroed pixels; false (and empty)
    // for a side outside 1..kMaxPictureSide.
    bool Create(i32 newWidth, i32 newHeight);
    void Free();
};

// width x height pixels of (bitsPerPixel + 7) / 8 bytes, rows top to bottom; 16-bit pixels
// are stored in the machine's byte order.
struct _tBitmap {
    i32 width = 0;
    i32 height = 0;
    i32 bitsPerPixel = 0;
    i32 byteSize = 0;
    std::vector<u8> data;

    // Zeroed; false (and empty) for a side outside 1..kMaxPictureSide or a depth outside 1..32.
    bool Create(i32 newWidth, i32 newHeight, i32 newBitsPerPixel);
    void Free();
    int BytesPerPixel() const { return (bitsPerPixel + 7) / 8; }
    int Pitch() const { return width * BytesPerPixel(); }
};

// Copies source into destination: a byte copy for equal sizes, otherwise scaled (nearest
// pixel) into the destination's size. False when the depths differ or either is empty.
bool CopyBitmap(_tBitmap& destination, const _tBitmap& source);

// An 8-bit-per-channel colour in the screen's pixel format (the display layer's masks).
u32 ScreenColor(u32 red, u32 green, u32 blue);

// Reads a picture file through the lookup: the fixed-size header, then the rest of the file
// into rest. False when the file is missing, over 64 MB or shorter than the header, or a
// read fails. The stream is closed before it returns.
bool ReadPictureFile(const char* fileName, u8* header, int headerSize, std::vector<u8>& rest);

// The readers say why they refuse a file they found (its kind or depth) into *refusal, when
// one is given, for the line that follows the loader's failure.
void Refuse(std::string* refusal, const char* format, ...) __attribute__((format(printf, 2, 3)));
