/*
 * Draws a texture from the demo's collection over the screen window, rotated and scaled about its
 * centre, with optional fainter copies at earlier and later times. Load parses the tracks. Work
 * opens a scene, sets the textured states and asks Passes for a list of times and weights. It
 * draws each of these through Pass, which sets the per-pass render states and draws one screen
 * quad whose texture coordinates carry the rotation and zoom.
 */
#include "effects2d/rotozoomer.h"

#include <algorithm>
#include <iterator>
#include <cmath>

#include "base/numeric.h"
#include "base/strutil.h"
#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "effects2d/texquad.h"
#include "molt/moltddrw.h"
#include "render/render3d.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "textures/texture.h"
#include "timeline/texturecollector.h"

using namespace render;

std::unique_ptr<cZELTcommand> NewZELTrotozoomer(cZELTdemo* demo) { return std::make_unique<cZELTrotozoomer>(demo); }

int cZELTrotozoomer::Load(float entryStart, float entryLength, cScanner& s) {
    enum : i32 { kFile, kTint, kZoom, kAngle, kBlur, kFilter, kClamp, kTransparency, kDither };
    static const _tSymbol kEntries[] = {
        {kFile, kTokFile, nullptr},           {kTint, kTokTint, nullptr},
        {kZoom, kTokIdentifier, "zoom"},      {kAngle, kTokIdentifier, "angle"},
        {kBlur, kTokIdentifier, "blur"},      {kFilter, kTokIdentifier, "filter"},
        {kClamp, kTokIdentifier, "clamp"},    {kTransparency, kTokIdentifier, "transparency"},
        {kDither, kTokIdentifier, "dither"},
    };
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    while (BodyGoesOn(s)) {
        switch (ReadStatement(s, kStatements)) {
        case kFile: {
            const std::string name = s.ReadString();
            texture = GetDemoTexture(demo, name.c_str());
            if (!texture) return 0;
            break;
        }
        case kTint: tint = ParseTint(s, length); break;
        case kZoom: zoom = ParseInterpolator(s, 1, length); break;
        case kAngle: angle = ParseInterpolator(s, 1, length); break;
        // A blur statement names its direction, forward or backward, and then reads two tracks:
        // the pass count and the time step between passes.
        case kBlur: {
            const std::string way = s.Token == kTokIdentifier ? s.TokenText : "";
            const bool forward = StrIEq(way, "forward");
            if (!forward && !StrIEq(way, "backward")) s.Error(201, "Syntax error!");
            s.NextToken();
            (forward ? blurForwardCount : blurBackwardCount) = ParseInterpolator(s, 1, length);
            (forward ? blurForwardStep : blurBackwardStep) = ParseInterpolator(s, 1, length);
            break;
        }
        case kFilter: filter = ParseEnumInterpolator(s, &kFilterTable, length); break;
        case kClamp: clamp = ParseEnumInterpolator(s, &kClampTable, length); break;
        case kTransparency: transparency = ParseEnumInterpolator(s, &kTransparencyTable, length); break;
        case kDither: dither = ParseDitherInterpolator(s, length); break;
        default: return 0;
        }
    }
    s.NextToken();
    return 1;
}

bool cZELTrotozoomer::Pass(float time, float weight) {
    Device3D* device = D3Ddevice;
    bool visible = true;
    // Each state comes from its enum track at time or from a default: dithering on only with
    // dd_hardware, the default filter, mixing transparency and wrap addressing. Any failure aborts
    // the pass.
    if (device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, u32(EnumAt(dither.get(), time, dd_hardware ? 1 : 0) != 0)) !=
            D3D_OK ||
        !SetFilter(u32(EnumAt(filter.get(), time, i32(DefaultFilter())))) ||
        !SetTransparency(EnumAt(transparency.get(), time, kTransMixing), visible) ||
        device->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, u32(EnumAt(clamp.get(), time, D3DTADDRESS_WRAP))) != D3D_OK)
        return false;
    // A transparency mode that leaves nothing visible is not a failure; the pass simply draws
    // nothing.
    if (!visible) return true;

    // The colour is plain white with alpha taken from the weight; a weight of 1 gives 0xFFFFFFFF.
    u32 colour = u32(std::clamp(FloatToInt(weight * 255.0f), 0, 255)) << 24 | 0xFFFFFF;
    if (tint) {
        tint->Evaluate(time);
        // The blur passes fade the tint's alpha by their weight.
        colour = PackTint(*tint, weight);
    }
    // Angle track values are in degrees; without a track the texture spins at 0.1 radian per unit
    // of time.
    const float a = angle ? ValueAt(angle.get(), time, 0) * float(M_PI) / 180.0f : 0.1f * time;
    const float z = zoom ? ValueAt(zoom.get(), time, 1) : 1.0f;
    const float c = z * std::cos(a), s = z * std::sin(a);
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    const float x[4] = {float(vm_x0), float(vm_x1), float(vm_x1), float(vm_x0)};
    const float y[4] = {float(vm_y0), float(vm_y0), float(vm_y1), float(vm_y1)};
    TLVertex quad[4];
    for (int i = 0; i < 4; i++) {
        const float u = corners[i][0], v = corners[i][1];
        // Each screen corner gets its corner offset rotated by the angle, scaled by zoom and
        // recentred on 0.5. With zoom 2 and angle 0, u runs from -0.5 to 1.5, so the texture
        // appears twice across the window; a zoom below 1 enlarges it.
        quad[i] = {x[i], y[i], 0, 1, colour, colour, c * u + s * v + 0.5f, -s * u + c * v + 0.5f, 0, 0};
    }
    return device->DrawPrimitive(D3DPT_TRIANGLEFAN, kVertexFormatTL2, quad, 4) == D3D_OK;
}

std::vector<cZELTrotozoomer::BlurPass> cZELTrotozoomer::Passes(float rel) {
    // Counts are clamped to 0..kMaxBlurPasses; a missing track means no passes in that direction.
    const int forward = std::clamp(FloatToInt(ValueAt(blurForwardCount.get(), rel, 0)), 0, kMaxBlurPasses);
    const int backward = std::clamp(FloatToInt(ValueAt(blurBackwardCount.get(), rel, 0)), 0, kMaxBlurPasses);
    const float forwardStep = ValueAt(blurForwardStep.get(), rel, 1.0f);
    const float backwardStep = ValueAt(blurBackwardStep.get(), rel, 1.0f);
    auto weight = [](int k, int count) {
        const float w = float(k) / float(count + 1);
        return w * w;
    };
    // The outermost passes are the faintest.
    std::vector<BlurPass> passes;
    // Example: a backward count of 2 with step 0.1 at rel 1 gives passes at 0.8 with weight 1/9
    // and at 0.9 with weight 4/9, before the main pass at 1 with weight 1.
    for (int j = backward - 1; j >= 0; j--) passes.push_back({rel - float(j + 1) * backwardStep, weight(backward - j, backward)});
    passes.push_back({rel, 1.0f});
    for (int j = 0; j < forward; j++) passes.push_back({rel + float(j + 1) * forwardStep, weight(forward - j, forward)});
    return passes;
}

int cZELTrotozoomer::Work(float, float rel, float) {
    if (!texture) return 1;
    Device3D* device = D3Ddevice;
    if (!device || device->BeginScene() != D3D_OK) return 0;
    bool ok = SetTexturedStates(texture);
    // Once a pass fails, the remaining passes are skipped.
    for (const BlurPass& pass : Passes(rel)) ok = ok && Pass(pass.time, pass.weight);
    // The restore runs first so the defaults come back even after a failed pass, and EndScene is
    // called whenever BeginScene succeeded.
    ok = RestoreTexturedDefaults() && ok;
    return device->EndScene() == D3D_OK && ok ? 1 : 0;
}
