/*
 * Holds the word tables for the filter, clamp and transparency parameters, and the helpers that
 * set a textured pass's render states on the global device. A command calls SetTexturedStates
 * first, then SetFilter or SetTransparency with values from its tracks. It calls
 * RestoreTexturedDefaults at the end, so the next command finds filters, address mode and
 * dithering at their defaults. ValueAt and EnumAt read a track at a time, or give a fallback when
 * the track is absent.
 */
#include "effects2d/texquad.h"

#include <algorithm>

#include "base/numeric.h"
#include "molt/moltddrw.h"
#include "render/render3d.h"
#include "script/scanner.h"
#include "textures/texture.h"

using namespace render;

namespace {

// The symbol values pass unchanged to SetFilter as texture filter states.
const _tSymbol kFilterEntries[] = {{2, kTokIdentifier, "bilinear"}, {1, kTokIdentifier, "point"}};
const _tSymbol kClampEntries[] = {
    {1, kTokIdentifier, "wrap"}, {2, kTokIdentifier, "mirror"}, {3, kTokIdentifier, "clamp"}, {4, kTokIdentifier, "border"}};
const _tSymbol kTransparencyEntries[] = {
    {kTransMixing, kTokIdentifier, "mixing"},           {kTransAdditive, kTokIdentifier, "additive"},
    {kTransSubtractive, kTokIdentifier, "subractive"},  {kTransFilter, kTokIdentifier, "filter"},
    {kTransInvisible, kTokIdentifier, "invisible"},
};

}  // namespace

const _tSymbolTable kFilterTable = {2, kFilterEntries};
const _tSymbolTable kClampTable = {4, kClampEntries};
const _tSymbolTable kTransparencyTable = {5, kTransparencyEntries};

// The table is built on each call, so `default` takes the hardware flag's value at parse time.
std::unique_ptr<cView3Di_enum> ParseDitherInterpolator(cScanner& scanner, float length) {
    const _tSymbol entries[] = {
        {1, kTokEnabled, "enabled"}, {0, kTokDisabled, "disabled"}, {dd_hardware ? 1 : 0, kTokDefault, "default"}};
    const _tSymbolTable table = {3, entries};
    return ParseEnumInterpolator(scanner, &table, length);
}

std::unique_ptr<cView3Di_position> ParseTint(cScanner& scanner, float length) {
    auto tint = ParseInterpolator(scanner, 4, length);
    tint->clampMin = tint->clampMax = 1;
    tint->minValue = 0;
    tint->maxValue = 1;
    return tint;
}

u32 PackTint(const cView3Di_position& tint, float alphaScale) {
    auto byte = [](float v) { return u32(std::clamp(FloatToInt(v * 255.0f), 0, 255)); };
    // Component 0 is alpha and goes into the top byte after scaling; alpha 1 with alphaScale 0.4
    // gives 102. Each byte is clamped to 0..255.
    return byte(tint.values[0] * alphaScale) << 24 | byte(tint.values[1]) << 16 | byte(tint.values[2]) << 8 |
           byte(tint.values[3]);
}

u32 DefaultFilter() { return dd_hardware ? D3DFILTER_LINEAR : D3DFILTER_NEAREST; }

bool SetTexturedStates(const _tTexture* texture) {
    Device3D* device = D3Ddevice;
    if (!device) return false;
    const struct {
        RenderState state;
        u32 value;
    } states[] = {
        {D3DRENDERSTATE_ZENABLE, D3DZB_FALSE},
        {D3DRENDERSTATE_ZWRITEENABLE, 0},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT},
        {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 1},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 0},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
        {D3DRENDERSTATE_DITHERENABLE, dd_hardware ? 1u : 0u},
        {D3DRENDERSTATE_TEXTUREMAG, DefaultFilter()},
        {D3DRENDERSTATE_TEXTUREMIN, DefaultFilter()},
        {D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP},
    };
    // Stops at the first state the device refuses. The texture is set last, and only if every
    // state took.
    for (const auto& s : states)
        if (device->SetRenderState(s.state, s.value) != D3D_OK) return false;
    // A null texture unbinds stage 0.
    return device->SetTexture(texture ? texture->handle.get() : nullptr) == D3D_OK;
}

// Mixing blends source alpha over inverse source alpha. Additive keeps that source factor but adds
// the destination at full. Filter multiplies the destination by the source colour and ignores
// source alpha. `invisible` still sets the mixing factors; only the visible flag tells the caller
// to skip drawing.
bool SetTransparency(i32 transparency, bool& visible) {
    visible = transparency != kTransInvisible;
    u32 source = D3DBLEND_SRCALPHA, destination = D3DBLEND_INVSRCALPHA;
    if (transparency == kTransAdditive) destination = D3DBLEND_ONE;
    if (transparency == kTransFilter) {
        source = D3DBLEND_ZERO;
        destination = D3DBLEND_SRCCOLOR;
    }
    return D3Ddevice && D3Ddevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, source) == D3D_OK &&
           D3Ddevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, destination) == D3D_OK;
}

bool SetFilter(u32 filter) {
    return D3Ddevice && D3Ddevice->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, filter) == D3D_OK &&
           D3Ddevice->SetRenderState(D3DRENDERSTATE_TEXTUREMIN, filter) == D3D_OK;
}

bool RestoreTexturedDefaults() {
    return SetFilter(DefaultFilter()) &&
           D3Ddevice->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP) == D3D_OK &&
           D3Ddevice->SetRenderState(D3DRENDERSTATE_DITHERENABLE, dd_hardware ? 1u : 0u) == D3D_OK;
}

i32 EnumAt(cView3Di_enum* track, float time, i32 fallback) {
    if (!track) return fallback;
    track->Evaluate(time);
    return track->value;
}

// The track is evaluated before it is read, and only component 0 is returned, even for
// multi-component tracks.
float ValueAt(cView3Di_position* track, float time, float fallback) {
    if (!track) return fallback;
    track->Evaluate(time);
    return track->values[0];
}
