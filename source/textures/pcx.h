// ZSoft PCX pictures (run-length coded, version 5): 8 bits per plane with one plane
// (paletted) or three (red, green, blue), and 1-bit pictures for index bitmaps.
#pragma once
#include "base/types.h"
#include "textures/picture.h"

// Decodes one run-length coded line of `bytes` bytes from source[position...] into every
// step-th byte of destination and advances position. A run that would pass the end of the
// line is cut there. False when the line needs bytes beyond sourceLength.
bool DecodePcxLine(int bytes, u8* destination, int step, const u8* source, int sourceLength, int& position);

// Texture source: true colour with alpha 255, reporting 8-8-8 bits and no alpha.
bool ReadPicturePCX(const char* fileName, _tPicture& picture, std::string* refusal = nullptr);
// 2D effects: a bitmap in the screen's pixel format and depth.
bool ReadBitmapPCX(const char* fileName, _tBitmap& bitmap, std::string* refusal = nullptr);
// Gray and morph pictures: an 8-bit bitmap of palette indices (8-bit pictures) or of bits
// 0 and 1 (1-bit pictures).
bool ReadIndexPCX(const char* fileName, _tBitmap& bitmap, std::string* refusal = nullptr);
