/*
 * Draws a fixed figure of kBalls glowing discs. Build places the balls on a turning torus knot,
 * sorts them from far to near and writes one triangle fan per ball into fans. Work then opens a
 * scene, sets untextured Gouraud states with additive blending and draws the fans in that order.
 * Load reads no statements and accepts only empty statements before the closing brace.
 */
#include "effects2d/colorball.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/numeric.h"
#include "effects2d/factories.h"
#include "effects2d/texquad.h"
#include "molt/moltddrw.h"
#include "script/scanner.h"

using namespace render;

std::unique_ptr<cZELTcommand> NewZELTcolorball(cZELTdemo* demo) { return std::make_unique<cZELTcolorball>(demo); }

int cZELTcolorball::Load(float entryStart, float entryLength, cScanner& s) {
    SetTimes(entryStart, entryLength);
    while (s.Token == kTokSemicolon) s.NextToken();
    // Any token other than the closing brace after the semicolons is a syntax error.
    if (s.Token != kTokRBrace) {
        s.Error(201, "Syntax error!");
        return 0;
    }
    s.NextToken();
    return 1;
}

namespace {

// A saturated colour around the hue circle (0..1).
u32 Hue(float h) {
    // Wrapping h into 0..1 makes any real hue usable; for example, 1.25 becomes 0.25.
    h -= std::floor(h);
    auto channel = [&](float offset) {
        // Each channel is a triangle wave over six hue sectors, clamped to 0..1. At h = 0, red
        // (offset 0) gives |0 - 3| - 1 = 2, which clamps to 1; green (offset 4) gives |4 - 3| - 1
        // = 0; blue (offset 2) gives 0. The result is 0xFF0000.
        const float v = std::fabs(std::fmod(h * 6 + offset, 6.0f) - 3.0f) - 1.0f;
        return u32(std::clamp(FloatToInt(std::clamp(v, 0.0f, 1.0f) * 255.0f), 0, 255));
    };
    return channel(0) << 16 | channel(4) << 8 | channel(2);
}

}  // namespace

void cZELTcolorball::Build(float rel) {
    // Before perspective, the figure reaches about 0.3 of the shorter window side from the centre.
    const float scale = 0.3f * float(std::min(vm_vwidth, vm_vheight));
    const float cx = float(vm_x0) + 0.5f * float(vm_vwidth), cy = float(vm_y0) + 0.5f * float(vm_vheight);
    const float turnY = 0.7f * rel, turnX = 0.45f * rel;
    struct Ball {
        float x, y, z;
        u32 colour;
    };
    std::array<Ball, kBalls> balls;
    for (int i = 0; i < kBalls; i++) {
        // A (2, 3) torus knot, its points moving along it.
        const float t = 2.0f * float(M_PI) * (float(i) / kBalls) + 0.25f * rel;
        const float r = 0.6f + 0.3f * std::cos(3 * t);
        float x = r * std::cos(2 * t), y = r * std::sin(2 * t), z = 0.3f * std::sin(3 * t);
        // The point is turned about the vertical axis by turnY, then about the horizontal axis by
        // turnX. z is updated after each turn, so the second turn uses the depth produced by the
        // first.
        const float x1 = x * std::cos(turnY) + z * std::sin(turnY);
        z = -x * std::sin(turnY) + z * std::cos(turnY);
        const float y1 = y * std::cos(turnX) - z * std::sin(turnX);
        z = y * std::sin(turnX) + z * std::cos(turnX);
        balls[size_t(i)] = {x1, y1, z, Hue(float(i) / kBalls + 0.1f * rel)};
    }
    // Far balls first.
    std::sort(balls.begin(), balls.end(), [](const Ball& a, const Ball& b) { return a.z > b.z; });
    // Each fan is a centre plus kRim + 1 rim points, with the last point closing the fan: 64 x 18
    // = 1152 vertices.
    fans.resize(size_t(kBalls) * (kRim + 2));
    TLVertex* v = fans.data();
    for (const Ball& b : balls) {
        // Larger z is farther away and shrinks the ball, which matches the far-first sort. For
        // example, z = 0.5 gives 2 / 2.5 = 0.8.
        const float depth = 2.0f / (2.0f + b.z);
        const float px = cx + b.x * scale * depth, py = cy + b.y * scale * depth;
        const float radius = 0.09f * scale * depth;
        // Bright opaque centre, transparent rim; nearer balls glow more.
        const u32 alpha = u32(std::clamp(FloatToInt(200.0f * depth), 0, 255));
        *v++ = {px, py, 0, 1, alpha << 24 | b.colour, 0xFF000000, 0, 0, 0, 0};
        // k % kRim puts the last rim point back at angle 0. Rim vertices carry the bare hue, whose
        // top byte is 0, so alpha falls from the centre to zero at the rim.
        for (int k = 0; k <= kRim; k++) {
            const float a = 2.0f * float(M_PI) * float(k % kRim) / kRim;
            *v++ = {px + radius * std::cos(a), py + radius * std::sin(a), 0, 1, b.colour, 0xFF000000, 0, 0, 0, 0};
        }
    }
}

int cZELTcolorball::Work(float, float rel, float) {
    Device3D* device = D3Ddevice;
    if (!device || device->BeginScene() != D3D_OK) return 0;
    Build(rel);
    bool visible = true;
    bool ok = SetTexturedStates(nullptr) && device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD) == D3D_OK &&
              SetTransparency(kTransAdditive, visible);
    // Fan i starts at vertex i * (kRim + 2), and the loop stops at the first refused draw.
    for (int i = 0; ok && i < kBalls; i++)
        ok = device->DrawPrimitive(D3DPT_TRIANGLEFAN, kVertexFormatTL2, fans.data() + size_t(i) * (kRim + 2), kRim + 2) ==
             D3D_OK;
    // EndScene runs even after a failed state or draw, so the device never stays inside a scene.
    return device->EndScene() == D3D_OK && ok ? 1 : 0;
}
