/*
 * Draws a lens flare for a node of the view's animation. Parse finds the node and reads its
 * elements. Execute projects the node to the viewport and uses visible to check whether that pixel
 * passes the depth test, by drawing one marker point and comparing the pixel before and after. It
 * then draws each element as a textured square on the line from the viewport's centre through that
 * point.
 */
#include "view3d/flare3d.h"

#include <cstring>
#include <iterator>
#include <string>

#include "base/logbook.h"
#include "base/numeric.h"
#include "engine3d/engine3d.h"
#include "molt/moltddrw.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "textures/texture.h"
#include "timeline/texturecollector.h"

using namespace render;

namespace {

// Reads, or writes back, one pixel of the render target.
bool AccessPixel(int x, int y, u16& value, bool write) {
    // Locks only a one-pixel rectangle and copies a 16-bit value, so the target is taken as a
    // 16-bit surface; a failed lock logs and returns false.
    Surface* target = DDSsecondary;
    const Rect pixel = {x, y, x + 1, y + 1};
    void* bits = nullptr;
    int pitch = 0;
    if (!target || target->Lock(&pixel, &bits, &pitch) != DD_OK) {
        LogWrite("Lock() failed!");
        return false;
    }
    if (write)
        std::memcpy(bits, &value, sizeof value);
    else
        std::memcpy(&value, bits, sizeof value);
    target->Unlock();
    return true;
}

struct _tStateValue {
    RenderState state;
    u32 value;
};

bool SetStates(Device3D& device, const _tStateValue* states, size_t count) {
    // Stops at the first failing state, and the states set before it stay set.
    for (size_t i = 0; i < count; i++)
        if (device.SetRenderState(states[i].state, states[i].value) != D3D_OK) return false;
    return true;
}

}  // namespace

std::unique_ptr<cZELT3Dcommand> NewZELT3Dflare(cZELTview3D* view) { return std::make_unique<cZELT3Dflare>(view); }

int cZELT3Dflare::Parse(cScanner& s) {
    // The node is looked up in the view's animation, so an animation must come before the flare in
    // the script.
    if (!view->animation) {
        s.Error(-1, "An animation must be used first!");
        return 0;
    }
    const std::string name = s.ReadString();
    node = view->animation->findObject(name.c_str());
    if (!node) {
        s.Error(-1, "Could not find object \"%s\" in animation!", name.c_str());
        return 0;
    }
    s.Expect(kTokLBrace);
    // Elements repeat until the closing brace, and one bad element fails the whole flare.
    while (s.Token != kTokRBrace) {
        _tFlareElement element;
        if (!parseElement(s, element)) {
            s.Error(-1, "Error on loading flare!");
            return 0;
        }
        elements.push_back(std::move(element));
    }
    s.Expect(kTokRBrace);
    return 1;
}

// The element reads, in order: texture name, position track, size track, four colour channels,
// blend mode, semicolon.
bool cZELT3Dflare::parseElement(cScanner& s, _tFlareElement& element) {
    const std::string name = s.ReadString();
    element.texture = GetDemoTexture(view->demo, name.c_str());
    if (!element.texture) {
        s.Error(-1, "Could not load flare texture \"%s\"!", name.c_str());
        return false;
    }
    s.Expect(kTokComma);
    element.position = ParseTrack(s, 1);
    s.Expect(kTokComma);
    element.size = ParseTrack(s, 1);
    s.Expect(kTokComma);
    // Channels above 1 would spill into their neighbours in the packed colour.
    element.color = ParseClampedTrack(s, 4, 1.0f);
    s.Expect(kTokComma);
    element.blend = ParseEnumInterpolator(s, &kTransparencyModeTable, view->length);
    s.Expect(kTokSemicolon);
    return true;
}

// Returns 1 when the point at (x, y, depth) passes the depth test, 0 when it does not, and -1 when
// the device or a lock fails.
int cZELT3Dflare::visible(int x, int y, float depth, float rhw) {
    Device3D& device = *D3Ddevice;
    u16 before = 0, after = 0;
    // The scene must be ended before the render target can be locked; it is begun again before any
    // return that is not -1.
    if (device.EndScene() != D3D_OK || !AccessPixel(x, y, before, false)) return -1;
    // A marker that differs from the pixel shows whether the depth test lets it through:
    // black on pixels whose red has its top bit set, else white.
    const u16 redTop = DDSsecondary->Format() == SurfaceFormat::Xrgb1555 ? 0x4000 : 0x8000;
    const u32 marker = before & redTop ? 0xFF000000u : 0xFFFFFFFFu;
    u32 dither = 0;
    if (device.GetRenderState(D3DRENDERSTATE_DITHERENABLE, &dither) != D3D_OK || device.BeginScene() != D3D_OK)
        return -1;
    // The depth test runs in the frame's depth mode (z or w), as the scene was drawn.
    const _tStateValue states[] = {
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},     {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO},
        {D3DRENDERSTATE_ZWRITEENABLE, 1},           {D3DRENDERSTATE_ZENABLE, c3Ddrawer::DepthMode()},
        {D3DRENDERSTATE_FOGENABLE, 0},              {D3DRENDERSTATE_DITHERENABLE, 0},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT},  {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
    };
    // One source and zero destination write the marker unblended, and dither off keeps it exact,
    // so any change in the pixel means the point passed the depth test.
    const TLVertex point = {float(x), float(y), depth, rhw, marker, marker, 0, 0, 0, 0};
    bool ok = SetStates(device, states, std::size(states)) && device.SetTexture(nullptr) == D3D_OK &&
              device.DrawPrimitive(D3DPT_POINTLIST, kVertexFormatTL2, &point, 1) == D3D_OK;
    // Dither is switched back only when it was on; otherwise it stays off as the states above set
    // it.
    if (dither) ok = ok && device.SetRenderState(D3DRENDERSTATE_DITHERENABLE, dither) == D3D_OK;
    ResetStateCache();
    if (!ok || device.EndScene() != D3D_OK || !AccessPixel(x, y, after, false)) return -1;
    // A changed pixel gets its earlier colour back, so the test leaves no mark on the picture.
    if (after != before && !AccessPixel(x, y, before, true)) return -1;
    if (device.BeginScene() != D3D_OK) return -1;
    return after != before;
}

int cZELT3Dflare::Execute(float, float rel, float) {
    if (!node) return 0;
    if (elements.empty()) return 1;
    if (!D3Ddevice) return 0;
    const c3Dprojector& projector = *view->projector;
    // The view matrix's translation is the node's position in camera space.
    const float x = node->viewMatrix.m[0][3], y = node->viewMatrix.m[1][3], z = node->viewMatrix.m[2][3];
    if (projector.outcode(x, y, z)) return 1;
    const _tMatrix& p = projector.projection;
    const Viewport& viewport = D3Ddevice->GetViewport();
    // Example: a 640 by 480 viewport at 0, 0, p[0][0] 320, p[3][3] 0, x 1 and z 10 give w 0.1 and
    // screenX 320 + 1 * 320 * 0.1 = 352.
    const float w = 1.0f / (z + p.m[3][3]);
    const float centreX = viewport.x + viewport.width * 0.5f, centreY = viewport.y + viewport.height * 0.5f;
    const float screenX = centreX + x * p.m[0][0] * w, screenY = centreY + y * p.m[1][1] * w;
    const float depth = (z * p.m[2][2] + p.m[2][3]) * w;
    if (!(screenX >= viewport.x && screenX < viewport.x + viewport.width && screenY >= viewport.y &&
          screenY < viewport.y + viewport.height))
        return 1;
    const int shown = visible(int(screenX), int(screenY), depth, w);
    // A hidden node returns 1 with nothing drawn; a failed test returns 0.
    if (shown <= 0) return shown == 0;

    Device3D& device = *D3Ddevice;
    // Depth is off for the quads, so they draw over the whole scene.
    const _tStateValue noDepth[] = {{D3DRENDERSTATE_ZWRITEENABLE, 0}, {D3DRENDERSTATE_ZENABLE, D3DZB_FALSE}};
    if (!SetStates(device, noDepth, std::size(noDepth))) return 0;
    for (_tFlareElement& element : elements) {
        // position places the quad on the line from the viewport's centre (0) to the node's point
        // (1): 0.5 is halfway, and negative values lie beyond the centre.
        const float along = ValuesAt(*element.position, rel)[0];
        // size is a fraction of the viewport width: 0.1 on 640 pixels gives half 32, a 64-pixel
        // square.
        const float half = viewport.width * ValuesAt(*element.size, rel)[0] * 0.5f;
        const std::vector<float>& rgba = ValuesAt(*element.color, rel);
        // Channels 0..1 are scaled to 0..255: alpha goes to bits 24, and red, green and blue to
        // bits 16, 8 and 0.
        u32 argb = u32(FloatToInt(rgba[3] * 255)) << 24;
        for (int i = 0; i < 3; i++) argb |= u32(FloatToInt(rgba[size_t(i)] * 255)) << (16 - 8 * i);
        element.blend->Evaluate(rel);
        const i32 mode = element.blend->value;
        // Only the modes from additive to subtractive set the blend; any other mode keeps the
        // blend states already in place.
        if (mode >= kTransparencyAdditive && mode <= kTransparencySubtractive) {
            const _tStateValue blend[] = {
                {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
                {D3DRENDERSTATE_DESTBLEND, mode == kTransparencyAdditive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA},
            };
            if (!SetStates(device, blend, std::size(blend))) return 0;
        }
        const float qx = centreX + (screenX - centreX) * along, qy = centreY + (screenY - centreY) * along;
        // Texture coordinates run 0..1 over the corners, and z and rhw are fixed because depth is
        // off.
        const TLVertex quad[4] = {
            {qx - half, qy - half, 0.5f, 0.5f, argb, argb, 0, 0, 0, 0},
            {qx + half, qy - half, 0.5f, 0.5f, argb, argb, 1, 0, 0, 0},
            {qx + half, qy + half, 0.5f, 0.5f, argb, argb, 1, 1, 0, 0},
            {qx - half, qy + half, 0.5f, 0.5f, argb, argb, 0, 1, 0, 0},
        };
        if (device.SetTexture(element.texture->handle.get()) != D3D_OK ||
            device.DrawPrimitive(D3DPT_TRIANGLEFAN, kVertexFormatTL2, quad, 4) != D3D_OK)
            return 0;
    }
    // The materials set blend and texture again.
    ResetStateCache();
    const _tStateValue depthOn[] = {{D3DRENDERSTATE_ZWRITEENABLE, 1}, {D3DRENDERSTATE_ZENABLE, c3Ddrawer::DepthMode()}};
    return SetStates(device, depthOn, std::size(depthOn));
}
