/*
 * Reads a sprite body from the script into optional tracks and draws one textured quad per frame,
 * with blur copies around it. Load fills the tracks and leaves each one empty when its statement
 * is absent. Corners turns the tracks at one time into four screen-space corners. Pass sets one
 * copy's render states and draws that copy faded, scaled or shifted. Work wraps every pass in one
 * scene: radial copies first, then gaussian copies, then backward motion copies, the full-weight
 * sprite, and forward motion copies.
 */
#include "effects2d/sprite.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/numeric.h"
#include "base/strutil.h"
#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "effects2d/texquad.h"
#include "molt/moltddrw.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "textures/texture.h"
#include "timeline/texturecollector.h"

using namespace render;

// Factory: each call makes a new sprite bound to the given demo.
std::unique_ptr<cZELTcommand> NewZELTsprite(cZELTdemo* demo) { return std::make_unique<cZELTsprite>(demo); }

namespace {

// "word" of an identifier, compared without regard to case; the token is passed on a match.
bool Word(cScanner& s, const char* word) {
    // Only an identifier token can match; on a mismatch the scanner stays put, so the caller can
    // try another word.
    if (s.Token != kTokIdentifier || !StrIEq(s.TokenText, word)) return false;
    s.NextToken();
    return true;
}

// D(1) , D(1)
void TwoTracks(cScanner& s, float length, std::unique_ptr<cView3Di_position>& a, std::unique_ptr<cView3Di_position>& b) {
    // Both tracks are one-component and span the entry's length, with a comma required between
    // them.
    a = ParseInterpolator(s, 1, length);
    s.Expect(kTokComma);
    b = ParseInterpolator(s, 1, length);
}

// Degrees to radians; an absent track gives 0, so an unset axis leaves the quad unturned.
float Radians(cView3Di_position* track, float time) { return ValueAt(track, time, 0) * float(M_PI) / 180.0f; }

}  // namespace

// Each statement is a keyword, its arguments and a semicolon, and a repeated statement replaces
// the earlier track. Returns 1 once the body ends. Returns 0 on an unknown statement, a file that
// cannot be loaded, a bad rotate axis or a vertex number outside 1..4.
int cZELTsprite::Load(float entryStart, float entryLength, cScanner& s) {
    enum : i32 { kFile, kPosition, kTint, kSize, kWidth, kHeight, kRotation, kRotate, kDistort, kYmul, kAlphamul,
                 kCulling, kVertex, kBlur, kFilter, kTransparency, kDither };
    static const _tSymbol kEntries[] = {
        {kFile, kTokFile, nullptr},          {kPosition, kTokPosition, nullptr},
        {kTint, kTokTint, nullptr},          {kSize, kTokIdentifier, "size"},
        {kWidth, kTokIdentifier, "width"},   {kHeight, kTokIdentifier, "height"},
        {kRotation, kTokIdentifier, "rotation"}, {kRotate, kTokIdentifier, "rotate"},
        {kDistort, kTokIdentifier, "distort"}, {kYmul, kTokIdentifier, "ymul"},
        {kAlphamul, kTokIdentifier, "alphamul"}, {kCulling, kTokIdentifier, "culling"},
        {kVertex, kTokIdentifier, "vertex"}, {kBlur, kTokIdentifier, "blur"},
        {kFilter, kTokIdentifier, "filter"}, {kTransparency, kTokIdentifier, "transparency"},
        {kDither, kTokIdentifier, "dither"},
    };
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    while (BodyGoesOn(s)) {
        switch (ReadStatement(s, kStatements)) {
        case kFile: {
            const std::string name = s.ReadString();
            texture = GetDemoTexture(demo, name.c_str());
            // Without the texture the load fails at once, and the rest of the body is not read.
            if (!texture) return 0;
            break;
        }
        case kPosition: position = ParseInterpolator(s, 2, length); break;
        case kTint: tint = ParseTint(s, length); break;
        case kSize: size = ParseInterpolator(s, 2, length); break;
        case kWidth: width = ParseInterpolator(s, 1, length); break;
        case kHeight: height = ParseInterpolator(s, 1, length); break;
        // `rotation` writes the same track as `rotate z`, so whichever comes later wins.
        case kRotation: rotateZ = ParseInterpolator(s, 1, length); break;
        case kRotate: {
            // x, y or z picks the track to fill; any other word leaves axis null.
            std::unique_ptr<cView3Di_position>* axis = Word(s, "x")   ? &rotateX
                                                       : Word(s, "y") ? &rotateY
                                                       : Word(s, "z") ? &rotateZ
                                                                      : nullptr;
            if (!axis) {
                s.Error(201, "Syntax error!");
                return 0;
            }
            *axis = ParseInterpolator(s, 1, length);
            break;
        }
        // Three one-component tracks in the order Corners reads them: shear x, shear y, then
        // taper.
        case kDistort:
            distort[0] = ParseInterpolator(s, 1, length);
            s.Expect(kTokComma);
            TwoTracks(s, length, distort[1], distort[2]);
            break;
        case kYmul: ymul = ParseInterpolator(s, 1, length); break;
        case kAlphamul: alphamul = ParseInterpolator(s, 1, length); break;
        case kCulling: culling = ParseInterpolator(s, 1, length); break;
        case kVertex: {
            // An optional `add` chooses vertexAdd over vertex. The number picks the corner: 1
            // top-left, 2 top-right, 3 bottom-right, 4 bottom-left, stored at index n - 1.
            const bool add = Word(s, "add");
            const i32 n = s.ReadInt();
            if (n < 1 || n > 4) {
                s.Error(-1, "Vertex # must be in range 1..4! (value is %i)", n);
                return 0;
            }
            s.Expect(kTokColon);
            (add ? vertexAdd : vertex)[n - 1] = ParseInterpolator(s, 2, length);
            break;
        }
        case kBlur:
            // Each blur form reads a count track and a second track. Radial also needs `around`
            // and a two-component centre. Gaussian reads a count, then spread and deviation.
            if (Word(s, "forward")) {
                TwoTracks(s, length, blurForwardCount, blurForwardStep);
            } else if (Word(s, "backward")) {
                TwoTracks(s, length, blurBackwardCount, blurBackwardStep);
            } else if (Word(s, "radial")) {
                TwoTracks(s, length, radialCount, radialStep);
                if (!Word(s, "around")) s.CursorError(-1, "\"around\" expected!");
                radialCentre = ParseInterpolator(s, 2, length);
            } else if (Word(s, "gaussian")) {
                gaussianCount = ParseInterpolator(s, 1, length);
                s.Expect(kTokComma);
                TwoTracks(s, length, gaussianSpread, gaussianDeviation);
            } else {
                s.Error(201, "Syntax error!");
            }
            break;
        // Filter and transparency take words from the shared tables. Dither has its own table,
        // whose `default` follows the hardware flag.
        case kFilter: filter = ParseEnumInterpolator(s, &kFilterTable, length); break;
        case kTransparency: transparency = ParseEnumInterpolator(s, &kTransparencyTable, length); break;
        case kDither: dither = ParseDitherInterpolator(s, length); break;
        default: return 0;
        }
        // Every statement that parsed must end in a semicolon.
        s.Expect(kTokSemicolon);
    }
    // Steps past the token that ended the body.
    s.NextToken();
    return 1;
}

// Builds the corners in sprite space about the quad centre, then shapes, turns and projects them
// and places them at the position. Per-corner tracks act last.
void cZELTsprite::Corners(float time, TLVertex out[4]) {
    // Size defaults to the texture's pixel size, or 64 x 64 without a texture. A size track
    // replaces both values, then width and height tracks each replace one, so width wins over
    // size.
    float w = texture ? float(texture->width) : 64.0f, h = texture ? float(texture->height) : 64.0f;
    if (size) {
        size->Evaluate(time);
        w = size->values[0];
        h = size->values[1];
    }
    w = ValueAt(width.get(), time, w);
    h = ValueAt(height.get(), time, h);
    // ymul scales only the height, before distortion and rotation.
    const float yFactor = ValueAt(ymul.get(), time, 1.0f);
    const float shearX = ValueAt(distort[0].get(), time, 0), shearY = ValueAt(distort[1].get(), time, 0);
    const float taper = ValueAt(distort[2].get(), time, 0);
    const float ax = Radians(rotateX.get(), time), ay = Radians(rotateY.get(), time), az = Radians(rotateZ.get(), time);
    float px = float(vm_vwidth) * 0.5f, py = float(vm_vheight) * 0.5f;
    if (position) {
        position->Evaluate(time);
        px = position->values[0];
        py = position->values[1];
    }
    // The eye stands two sprite sizes in front of the screen plane.
    const float eye = 2.0f * std::max({std::fabs(w), std::fabs(h), 1.0f});
    // Corner offsets in units of the quad size, in the order top-left, top-right, bottom-right,
    // bottom-left.
    const float sx[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, sy[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    for (int i = 0; i < 4; i++) {
        // Taper 0.25 makes the top corners 0.75 times as wide and the bottom ones 1.25 times as
        // wide.
        float x = sx[i] * w, y = sy[i] * h * yFactor;
        // Taper narrows the top edge and widens the bottom one (or the reverse).
        x *= 1.0f + taper * 2.0f * sy[i];
        // Shear moves each axis by the other's coordinate. For example, shearX 0.5 moves the
        // bottom corners (y = h/2) right by h/4 and the top ones left by h/4.
        const float x1 = x + shearX * y, y1 = y + shearY * x;
        // Turn about X, then Y, then Z.
        float y2 = y1 * std::cos(ax), z = y1 * std::sin(ax);
        // The X turn tilts y into depth z, the Y turn mixes x with that depth, and the Z turn
        // stays in the screen plane.
        float x2 = x1 * std::cos(ay) + z * std::sin(ay);
        z = -x1 * std::sin(ay) + z * std::cos(ay);
        const float x3 = x2 * std::cos(az) - y2 * std::sin(az), y3 = x2 * std::sin(az) + y2 * std::cos(az);
        // Perspective divides by eye + z, with the denominator held at a tenth of eye or more so
        // that near corners never flip. With w = 100, eye = 200: z = 100 gives scale 2/3, and z =
        // -200 gives 200/20 = 10.
        const float scale = eye / std::max(eye + z, 0.1f * eye);
        // The screen position is the window origin plus the sprite position plus the projected
        // offset. The scale goes into rhw, and the texture coordinates are the corner's 0 or 1.
        out[i] = {float(vm_x0) + px + x3 * scale, float(vm_y0) + py + y3 * scale, 0, scale, 0, 0,
                  sx[i] + 0.5f, sy[i] + 0.5f, 0, 0};
        // A vertex track sets the corner absolutely within the screen window, discarding every
        // transform above. A vertexAdd track then moves it, whether or not vertex was set.
        if (vertex[i]) {
            vertex[i]->Evaluate(time);
            out[i].sx = float(vm_x0) + vertex[i]->values[0];
            out[i].sy = float(vm_y0) + vertex[i]->values[1];
        }
        if (vertexAdd[i]) {
            vertexAdd[i]->Evaluate(time);
            out[i].sx += vertexAdd[i]->values[0];
            out[i].sy += vertexAdd[i]->values[1];
        }
    }
}

// Each copy sets its own dither, filter, transparency and culling from the tracks at its time, so
// motion-blur copies at other times can differ. Returns false when a state or the draw fails, and
// true without drawing when transparency is invisible.
bool cZELTsprite::Pass(float time, float weight, float scale, float cx, float cy, float dx, float dy) {
    Device3D* device = D3Ddevice;
    bool visible = true;
    const float cull = ValueAt(culling.get(), time, 0);
    // Culling is chosen by sign: positive culls counter-clockwise, negative culls clockwise, zero
    // culls neither.
    if (device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, u32(EnumAt(dither.get(), time, dd_hardware ? 1 : 0) != 0)) !=
            D3D_OK ||
        !SetFilter(u32(EnumAt(filter.get(), time, i32(DefaultFilter())))) ||
        !SetTransparency(EnumAt(transparency.get(), time, kTransMixing), visible) ||
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, cull > 0 ? D3DCULL_CCW : cull < 0 ? D3DCULL_CW : D3DCULL_NONE) !=
            D3D_OK)
        return false;
    if (!visible) return true;
    // Without a tint the colour is white and alpha alone carries the fade. With a tint, PackTint
    // multiplies the tint's own alpha by the same value.
    float alpha = weight * ValueAt(alphamul.get(), time, 1.0f);
    u32 colour = 0xFFFFFF | u32(std::clamp(FloatToInt(alpha * 255.0f), 0, 255)) << 24;
    if (tint) {
        tint->Evaluate(time);
        colour = PackTint(*tint, alpha);
    }
    TLVertex quad[4];
    Corners(time, quad);
    // Scales about (cx, cy), then shifts: radial passes scale and gaussian passes shift. Both
    // vertex colours take the same value.
    for (TLVertex& v : quad) {
        v.sx = cx + (v.sx - cx) * scale + dx;
        v.sy = cy + (v.sy - cy) * scale + dy;
        v.diffuse = v.specular = colour;
    }
    return device->DrawPrimitive(D3DPT_TRIANGLEFAN, kVertexFormatTL2, quad, 4) == D3D_OK;
}

// Draws all passes inside one scene. Returns 1 with nothing drawn when no texture was loaded.
// Returns 0 when the scene cannot begin or any state, pass or the scene end fails.
int cZELTsprite::Work(float, float rel, float) {
    if (!texture) return 1;
    Device3D* device = D3Ddevice;
    if (!device || device->BeginScene() != D3D_OK) return 0;
    // Perspective correction is switched on over the shared default because Corners puts the
    // perspective into rhw.
    bool ok = SetTexturedStates(texture) && device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1) == D3D_OK;
    // Pass counts are rounded and clamped to 0..kMaxBlurPasses; a missing or negative track gives
    // 0 and skips that blur.
    auto count = [&](const std::unique_ptr<cView3Di_position>& track) {
        return std::clamp(FloatToInt(ValueAt(track.get(), rel, 0)), 0, kMaxBlurPasses);
    };
    // Squared weight of copy k of n: for n = 3, k = 1, 2, 3 give 1/16, 4/16 and 9/16.
    auto fade = [](int k, int n) {
        const float w = float(k) / float(n + 1);
        return w * w;
    };

    // Radial blur: copies growing about the centre, the furthest the faintest.
    if (const int n = count(radialCount)) {
        const float step = ValueAt(radialStep.get(), rel, 0.1f);
        radialCentre->Evaluate(rel);
        const float cx = float(vm_x0) + radialCentre->values[0], cy = float(vm_y0) + radialCentre->values[1];
        // Drawn largest first, each later copy over the earlier. For n = 3 and step 0.1, the copy
        // at scale 1.3 gets weight 1/16 and the one at 1.1 gets 9/16.
        for (int k = n; ok && k >= 1; k--) ok = Pass(rel, fade(n - k + 1, n), 1.0f + float(k) * step, cx, cy, 0, 0);
    }
    // Gaussian blur: copies moved k steps left, right, up and down, weighted by the normal curve.
    if (const int n = count(gaussianCount)) {
        const float spread = ValueAt(gaussianSpread.get(), rel, 1.0f);
        const float deviation = std::max(ValueAt(gaussianDeviation.get(), rel, 1.0f), 0.01f);
        for (int k = n; ok && k >= 1; k--) {
            // Half the normal curve at k: with deviation 1, k = 1 gives about 0.30 and k = 2 about
            // 0.07. Deviation is held at 0.01 or more so the divide stays finite.
            const float w = std::exp(-float(k * k) / (2.0f * deviation * deviation)) * 0.5f;
            const float d = float(k) * spread;
            ok = Pass(rel, w, 1, 0, 0, -d, 0) && Pass(rel, w, 1, 0, 0, d, 0) && Pass(rel, w, 1, 0, 0, 0, -d) &&
                 Pass(rel, w, 1, 0, 0, 0, d);
        }
    }
    // Motion blur: the sprite where it was and where it will be.
    const int backward = count(blurBackwardCount), forward = count(blurForwardCount);
    const float backwardStep = ValueAt(blurBackwardStep.get(), rel, 1.0f);
    const float forwardStep = ValueAt(blurForwardStep.get(), rel, 1.0f);
    // Backward copies run from the oldest time, rel - backward * step, up to rel - step, with
    // rising weight: backward = 2 gives 1/9, then 4/9. The full-weight sprite follows, then
    // forward copies from rel + step outward, fading as they go.
    for (int j = backward - 1; ok && j >= 0; j--)
        ok = Pass(rel - float(j + 1) * backwardStep, fade(backward - j, backward), 1, 0, 0, 0, 0);
    ok = ok && Pass(rel, 1.0f, 1, 0, 0, 0, 0);
    for (int j = 0; ok && j < forward; j++)
        ok = Pass(rel + float(j + 1) * forwardStep, fade(forward - j, forward), 1, 0, 0, 0, 0);

    // Defaults and culling are restored even after a failure, since ok comes last in the chain.
    ok = RestoreTexturedDefaults() && device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE) == D3D_OK && ok;
    // EndScene runs whenever BeginScene succeeded.
    return device->EndScene() == D3D_OK && ok ? 1 : 0;
}
