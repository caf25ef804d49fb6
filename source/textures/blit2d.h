// The 2D bitmap blitter: copies a bitmap into locked surface memory, clipped to the area
// that the lock covers.
#pragma once
#include "textures/picture.h"

// bits/pitch: the locked area's top-left pixel and row distance in bytes; the area is
// areaWidth x areaHeight pixels of the bitmap's depth. The bitmap's top-left corner goes to
// (x, y) of the area; whatever falls outside is skipped.
void DrawBitmap(void* bits, int pitch, int areaWidth, int areaHeight, const _tBitmap& bitmap, int x, int y);
