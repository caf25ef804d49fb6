// The one-colour quad that fades draw over the picture.
#pragma once
#include "base/types.h"
#include "render/display.h"
#include "render/render3d.h"

namespace render {

// Draws the rectangle in the colour (0xAARRGGBB, also the specular word) without texture and
// depth, blended by the given source and destination factors, inside the scene the caller
// opened. False when the device refuses a state or the drawing.
bool DrawColorRect(Device3D& device, const Rect& rect, u32 argb, u32 sourceBlend, u32 destinationBlend);

}  // namespace render
