/*
 * Reads one texture by file name and on each frame draws it on a four-corner fan. The fan's centre
 * wanders over the screen window while its height and slant oscillate. Quad depends only on rel
 * and the window size. Work opens a scene, sets textured states, draws, and ends the scene
 * whatever the outcome.
 */
#include "effects2d/logo_rot3d.h"

#include <cmath>
#include <iterator>

#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "effects2d/texquad.h"
#include "molt/moltddrw.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "textures/texture.h"
#include "timeline/texturecollector.h"

using namespace render;

std::unique_ptr<cZELTcommand> NewZELTlogo_rot3d(cZELTdemo* demo) { return std::make_unique<cZELTlogo_rot3d>(demo); }

int cZELTlogo_rot3d::Load(float entryStart, float entryLength, cScanner& s) {
    static const _tSymbol kEntries[] = {{kTokFile, kTokFile, nullptr}};
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    while (BodyGoesOn(s)) {
        switch (ReadStatement(s, kStatements)) {
        case kTokFile: {
            const std::string name = s.ReadString();
            texture = GetDemoTexture(demo, name.c_str());
            if (!texture) return 0;
            break;
        }
        default: return 0;
        }
    }
    s.NextToken();
    return 1;
}

void cZELTlogo_rot3d::Quad(float r, TLVertex out[4]) {
    const float W = float(vm_vwidth), H = float(vm_vheight);
    // On each axis the centre stays within a quarter of the window from the middle.
    const float cx = 0.5f * W + 0.25f * W * std::sin(1 + 0.323f * r);
    const float cy = 0.5f * H + 0.25f * H * std::cos(1.012f * r - 1.0f);
    // h is half the quad's width, so the quad spans half the window width.
    const float h = 0.25f * W;
    // a is half the height and swings between -0.34h and 0.34h. When a is negative, the top and
    // bottom edges trade places and the picture appears upside down.
    const float a = 0.34f * h * std::sin(4 * r);
    // b moves the top edge one way and the bottom edge the other, which shears the quad.
    const float b = 0.01f * W * std::cos(4 * r);
    const u32 white = 0xFFFFFFFF;
    // The texture coordinates run from 0.01 to 0.99, keeping every sample a margin inside the
    // texture's edges.
    out[0] = {cx - h + b, cy - a, 0, 1, white, white, 0.01f, 0.01f, 0, 0};
    out[1] = {cx + h - b, cy - a, 0, 1, white, white, 0.99f, 0.01f, 0, 0};
    out[2] = {cx + h + b, cy + a, 0, 1, white, white, 0.99f, 0.99f, 0, 0};
    out[3] = {cx - h - b, cy + a, 0, 1, white, white, 0.01f, 0.99f, 0, 0};
}

int cZELTlogo_rot3d::Work(float, float rel, float) {
    // Without a file statement nothing is drawn and the frame succeeds.
    if (!texture) return 1;
    Device3D* device = D3Ddevice;
    if (!device || device->BeginScene() != D3D_OK) return 0;
    TLVertex quad[4];
    Quad(rel, quad);
    const bool ok = SetTexturedStates(texture) &&
                    device->DrawPrimitive(D3DPT_TRIANGLEFAN, kVertexFormatTL2, quad, 4) == D3D_OK;
    return device->EndScene() == D3D_OK && ok ? 1 : 0;
}
