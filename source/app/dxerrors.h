// Symbolic names of the display and 3D device results, as the logbook shows them.
#pragma once
#include "molt/types.h"
#include "platform/display.h"

using platform::HRESULT;

// The name of a DirectDraw result ("DD_OK", "DDERR_SURFACELOST", ...), "" when unknown.
const char* DDErrorName(HRESULT result);
// The name of a Direct3D result; DirectDraw's names for the codes it shares.
const char* D3DErrorName(HRESULT result);
