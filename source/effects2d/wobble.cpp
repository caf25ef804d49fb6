/*
 * Reads a wobble body into optional tracks and, each frame, draws the texture over the screen
 * window as a grid of quads. Work evaluates the tracks at the relative time and fills the reused
 * vertex array. Positions lie on a regular grid; texture coordinates are bent by two sine waves,
 * then zoomed and turned about the texture centre. Each cell is drawn as its own four-vertex fan.
 * The shared textured-quad helpers set the render states, which are restored before the scene
 * ends.
 */
#include "effects2d/wobble.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/numeric.h"
#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "effects2d/texquad.h"
#include "molt/moltddrw.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "textures/texture.h"
#include "timeline/texturecollector.h"

using namespace render;

// Factory: each call makes a new wobble bound to the given demo.
std::unique_ptr<cZELTcommand> NewZELTwobble(cZELTdemo* demo) { return std::make_unique<cZELTwobble>(demo); }

// Returns 0 on an unknown keyword or a texture that cannot be loaded, and 1 after stepping past
// the token that ends the body.
int cZELTwobble::Load(float entryStart, float entryLength, cScanner& s) {
    enum : i32 { kFile, kTint, kResolution, kZoom, kAngle, kTuadd, kTumul, kTvadd, kTvmul, kSumul, kSvmul, kFilter,
                 kTransparency };
    static const _tSymbol kEntries[] = {
        {kFile, kTokFile, nullptr},        {kTint, kTokTint, nullptr},       {kResolution, kTokResolution, nullptr},
        {kZoom, kTokIdentifier, "zoom"},   {kAngle, kTokIdentifier, "angle"}, {kTuadd, kTokIdentifier, "tuadd"},
        {kTumul, kTokIdentifier, "tumul"}, {kTvadd, kTokIdentifier, "tvadd"}, {kTvmul, kTokIdentifier, "tvmul"},
        {kSumul, kTokIdentifier, "sumul"}, {kSvmul, kTokIdentifier, "svmul"}, {kFilter, kTokIdentifier, "filter"},
        {kTransparency, kTokIdentifier, "transparency"},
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
        case kResolution: resolution = ParseInterpolator(s, 2, length); break;
        case kZoom: zoom = ParseInterpolator(s, 1, length); break;
        case kAngle: angle = ParseInterpolator(s, 1, length); break;
        case kTuadd: tuadd = ParseInterpolator(s, 1, length); break;
        case kTumul: tumul = ParseInterpolator(s, 1, length); break;
        case kTvadd: tvadd = ParseInterpolator(s, 1, length); break;
        case kTvmul: tvmul = ParseInterpolator(s, 1, length); break;
        case kSumul: sumul = ParseInterpolator(s, 1, length); break;
        case kSvmul: svmul = ParseInterpolator(s, 1, length); break;
        case kFilter: filter = ParseEnumInterpolator(s, &kFilterTable, length); break;
        case kTransparency: transparency = ParseEnumInterpolator(s, &kTransparencyTable, length); break;
        default: return 0;
        }
    }
    s.NextToken();
    return 1;
}

// Returns 1 without drawing when no texture was loaded. Returns 0 when the scene cannot begin or
// any state or draw fails.
int cZELTwobble::Work(float, float rel, float) {
    if (!texture) return 1;
    Device3D* device = D3Ddevice;
    if (!device || device->BeginScene() != D3D_OK) return 0;
    bool visible = true;
    // Transparency and filter are read once for the whole grid. An invisible transparency skips
    // the drawing but still restores states and ends the scene.
    bool ok = SetTexturedStates(texture) && SetTransparency(EnumAt(transparency.get(), rel, kTransMixing), visible) &&
              SetFilter(u32(EnumAt(filter.get(), rel, i32(DefaultFilter()))));
    if (ok && visible) {
        u32 colour = 0xFFFFFFFF;
        if (tint) {
            tint->Evaluate(rel);
            colour = PackTint(*tint);
        }
        // Default grid of 32 x 24 cells. A resolution track is rounded and clamped to 1..256 cells
        // per axis, so the grid holds at most 257 x 257 vertices.
        int nx = 32, ny = 24;
        if (resolution) {
            resolution->Evaluate(rel);
            nx = std::clamp(FloatToInt(resolution->values[0]), 1, 256);
            ny = std::clamp(FloatToInt(resolution->values[1]), 1, 256);
        }
        // Wave amplitudes default to 0.1, frequencies to 5 and phases to 0.1 * rel, so without
        // phase tracks the waves drift as time runs.
        const float su = ValueAt(sumul.get(), rel, 0.1f), sv = ValueAt(svmul.get(), rel, 0.1f);
        const float fu = ValueAt(tumul.get(), rel, 5.0f), fv = ValueAt(tvmul.get(), rel, 5.0f);
        const float pu = ValueAt(tuadd.get(), rel, 0.1f * rel), pv = ValueAt(tvadd.get(), rel, 0.1f * rel);
        const float z = ValueAt(zoom.get(), rel, 1.0f);
        // Angle is in degrees; zoom scales both rotation terms.
        const float a = angle ? ValueAt(angle.get(), rel, 0) * float(M_PI) / 180.0f : 0.0f;
        const float c = z * std::cos(a), s = z * std::sin(a);
        // The member array is resized rather than rebuilt, so its storage carries over between
        // frames.
        vertices.resize(size_t(nx + 1) * size_t(ny + 1));
        TLVertex* v = vertices.data();
        for (int j = 0; j <= ny; j++) {
            for (int i = 0; i <= nx; i++, v++) {
                const float u = float(i) / float(nx), w = float(j) / float(ny);
                // The horizontal shift depends on the row and the vertical one on the column, and
                // both coordinates are centred on 0 before the turn. At the grid centre with the
                // waves at zero, the coordinate is 0.5, 0.5 for any zoom and angle. Zoom 2 maps
                // -0.5..0.5 to -1..1, so the texture shows at half size, repeated under the wrap
                // address mode.
                const float u1 = u + su * std::sin(w * fv + pv) - 0.5f;
                const float v1 = w + sv * std::sin(u * fu + pu) - 0.5f;
                *v = {float(vm_x0) + float(i) * float(vm_vwidth) / float(nx),
                      float(vm_y0) + float(j) * float(vm_vheight) / float(ny),
                      0,
                      1,
                      colour,
                      colour,
                      c * u1 + s * v1 + 0.5f,
                      c * v1 - s * u1 + 0.5f,
                      0,
                      0};
            }
        }
        // Indices count from the cell row's first vertex: a 256 x 256 grid has more vertices
        // than 16-bit indices reach.
        for (int j = 0; ok && j < ny; j++) {
            // Each cell's draw starts at its row's first vertex and spans 2 * (nx + 1) vertices,
            // this row and the next.
            const TLVertex* row = vertices.data() + size_t(j) * size_t(nx + 1);
            for (int i = 0; ok && i < nx; i++) {
                const u16 k = u16(i);
                // Cell corners run top-left, top-right, bottom-right, bottom-left. For nx = 32,
                // cell 0 is 0, 1, 34, 33, and the largest index, 2 * nx + 1, stays below the
                // vertex count.
                const u16 cell[4] = {k, u16(k + 1), u16(k + nx + 2), u16(k + nx + 1)};
                ok = device->DrawIndexedPrimitive(D3DPT_TRIANGLEFAN, kVertexFormatTL2, row, u32(2 * (nx + 1)), cell,
                                                  4) == D3D_OK;
            }
        }
    }
    // Restore comes before ok in the chain, so it also runs after a failure.
    ok = RestoreTexturedDefaults() && ok;
    // EndScene runs whenever BeginScene succeeded.
    return device->EndScene() == D3D_OK && ok ? 1 : 0;
}
