/*
 * Draws one untextured, flat-shaded quad in a single colour, blended with the caller's factors, as
 * a four-vertex triangle fan. Depth testing, depth writes and culling are switched off first, so
 * the quad lands over whatever is already drawn whichever way it winds.
 */
#include "render/colorquad.h"

namespace render {

bool DrawColorRect(Device3D& device, const Rect& rect, u32 argb, u32 sourceBlend, u32 destinationBlend) {
    const struct {
        RenderState state;
        u32 value;
    } states[] = {
        {D3DRENDERSTATE_ZENABLE, D3DZB_FALSE},      {D3DRENDERSTATE_ZWRITEENABLE, 0},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT},  {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 1},       {D3DRENDERSTATE_SRCBLEND, sourceBlend},
        {D3DRENDERSTATE_DESTBLEND, destinationBlend},
    };
    // Returns at the first refused state, leaving the states before it set on the device.
    for (const auto& s : states)
        if (device.SetRenderState(s.state, s.value) != D3D_OK) return false;
    if (device.SetTexture(nullptr) != D3D_OK) return false;
    const float x0 = float(rect.left), y0 = float(rect.top), x1 = float(rect.right), y1 = float(rect.bottom);
    // Corners run top-left, top-right, bottom-right, bottom-left at z 0 and rhw 1. Diffuse and
    // specular both take argb, and texture coordinates are zero.
    const TLVertex quad[4] = {
        {x0, y0, 0, 1, argb, argb, 0, 0, 0, 0},
        {x1, y0, 0, 1, argb, argb, 0, 0, 0, 0},
        {x1, y1, 0, 1, argb, argb, 0, 0, 0, 0},
        {x0, y1, 0, 1, argb, argb, 0, 0, 0, 0},
    };
    return device.DrawPrimitive(D3DPT_TRIANGLEFAN, kVertexFormatTL2, quad, 4) == D3D_OK;
}

}  // namespace render
