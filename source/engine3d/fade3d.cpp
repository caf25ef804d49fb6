/*
 * Implements the fade-to-colour 3D command. Parsing reads a four-channel colour track, and each
 * execution packs its values at the command's relative time into one colour. It then covers the
 * device's viewport with a flat, untextured quad of that colour, blended with depth off, and sets
 * depth back for what follows.
 */
#include "engine3d/fade3d.h"

#include "base/numeric.h"
#include "engine3d/drawer3d.h"
#include "molt/moltddrw.h"

using namespace render;

std::unique_ptr<cZELT3Dcommand> NewZELT3Dfade_to_color(cZELTview3D* view) {
    return std::make_unique<cZELT3Dfade_to_color>(view);
}

int cZELT3Dfade_to_color::Parse(cScanner& s) {
    // Channels outside 0..255 would spill into their neighbours in the packed colour.
    color = ParseNonNegativeTrack(s, 4);
    color->clampMax = 1;
    color->maxValue = 255.0f;
    return 1;
}

int cZELT3Dfade_to_color::Execute(float, float rel, float) {
    const std::vector<float>& values = ValuesAt(*color, rel);
    u32 argb = 0;
    // Values pack first to last into the highest to lowest byte, so the first is the alpha: (128,
    // 255, 0, 0) gives 0x80FF0000.
    for (int i = 0; i < 4; i++) argb = argb << 8 | u32(FloatToInt(values[size_t(i)]));
    // A zero alpha draws nothing and counts as success.
    if (argb >> 24 == 0) return 1;
    Device3D* device = D3Ddevice;
    if (!device) return 0;
    const struct {
        RenderState state;
        u32 value;
    } states[] = {
        {D3DRENDERSTATE_ZENABLE, D3DZB_FALSE},     {D3DRENDERSTATE_ZWRITEENABLE, 0},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}, {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 1},      {D3DRENDERSTATE_SRCBLEND, D3DBLEND_BOTHSRCALPHA},
    };
    u32 depthMode = D3DZB_TRUE;
    // The current depth mode is read so it can be put back; if the read fails, ok stays false and
    // every later device call is skipped.
    bool ok = device->GetRenderState(D3DRENDERSTATE_ZENABLE, &depthMode) == D3D_OK;
    // The && chain stops at the first failed call, so no state after it is set.
    for (const auto& s : states) ok = ok && device->SetRenderState(s.state, s.value) == D3D_OK;
    ok = ok && device->SetTexture(nullptr) == D3D_OK;
    const Viewport& viewport = device->GetViewport();
    const float left = float(viewport.x), top = float(viewport.y);
    const float right = float(viewport.x + viewport.width), bottom = float(viewport.y + viewport.height);
    // Corners in screen space at depth 0 and rhw 1, with both colours set to the fade colour and
    // zero texture coordinates.
    const TLVertex quad[4] = {
        {left, top, 0, 1, argb, argb, 0, 0, 0, 0},
        {right, top, 0, 1, argb, argb, 0, 0, 0, 0},
        {right, bottom, 0, 1, argb, argb, 0, 0, 0, 0},
        {left, bottom, 0, 1, argb, argb, 0, 0, 0, 0},
    };
    ok = ok && device->DrawPrimitive(D3DPT_TRIANGLEFAN, kVertexFormatTL2, quad, 4) == D3D_OK;
    // The materials set their states again; depth goes back to the frame's mode.
    ResetStateCache();
    // A read depth mode of 0 is put back as D3DZB_TRUE.
    ok = ok && device->SetRenderState(D3DRENDERSTATE_ZENABLE, depthMode ? depthMode : D3DZB_TRUE) == D3D_OK;
    return ok && device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1) == D3D_OK;
}
