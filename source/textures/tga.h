// Truevision TGA pictures: run-length coded true colour (image type 10) at 32 bits only.
#pragma once
#include "textures/picture.h"

// Texture source: 8 bits for all four channels, rows top to bottom whichever order the
// file's origin bit gives.
bool ReadPictureTGA(const char* fileName, _tPicture& picture, std::string* refusal = nullptr);
