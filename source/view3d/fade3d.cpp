#include "view3d/fade3d.h"

#include "base/numeric.h"
#include "engine3d/engine3d.h"
#include "molt/moltddrw.h"
#include "render/colorquad.h"

using namespace render;

std::unique_ptr<cZELT3Dcommand> NewZELT3Dfade_to_color(cZELTview3D* view) {
    return std::make_unique<cZELT3Dfade_to_color>(view);
}

int cZELT3Dfade_to_color::Parse(cScanner& s) {
    // Channels outside 0..255 would spill into their neighbours in the packed colour.
    color = ParseClampedTrack(s, 4, 255.0f);
    return 1;
}

int cZELT3Dfade_to_color::Execute(float, float rel, float) {
    const std::vector<float>& values = ValuesAt(*color, rel);
    u32 argb = 0;
    for (int i = 0; i < 4; i++) argb = argb << 8 | u32(FloatToInt(values[size_t(i)]));
    if (argb >> 24 == 0) return 1;
    Device3D* device = D3Ddevice;
    if (!device) return 0;
    const Viewport& viewport = device->GetViewport();
    const Rect rect = {viewport.x, viewport.y, viewport.x + viewport.width, viewport.y + viewport.height};
    // The quad's specular alpha is its opacity, which fog would take for the fog factor and
    // darken the colour with: fog is off for the quad and back as it was after it.
    u32 fog = 0;
    bool ok = device->GetRenderState(D3DRENDERSTATE_FOGENABLE, &fog) == D3D_OK &&
              (!fog || device->SetRenderState(D3DRENDERSTATE_FOGENABLE, 0) == D3D_OK) &&
              DrawColorRect(*device, rect, argb, D3DBLEND_BOTHSRCALPHA, D3DBLEND_INVSRCALPHA);
    // The materials set their states again; depth goes back to the frame's mode.
    ResetStateCache();
    ok = ok && (!fog || device->SetRenderState(D3DRENDERSTATE_FOGENABLE, fog) == D3D_OK);
    ok = ok && device->SetRenderState(D3DRENDERSTATE_ZENABLE, c3Ddrawer::DepthMode()) == D3D_OK;
    return ok && device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1) == D3D_OK;
}
