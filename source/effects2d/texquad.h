// What the textured-quad commands (rotozoomer, sprite, wobble, logo_rot3d, scrolly) share:
// the tables of their enumerated parameters, the render states of a textured pass, and the
// packing of tint tracks.
#pragma once
#include <memory>

#include "base/types.h"
#include "script/descriptors.h"

class cScanner;
struct _tTexture;

// Blur passes per side: more would only cost time, and a wild count must not stall a frame.
constexpr int kMaxBlurPasses = 64;

// Values of the `transparency` table.
enum : i32 {
    kTransMixing = 0,
    kTransAdditive = 1,
    kTransSubtractive = 2,
    kTransFilter = 3,
    kTransInvisible = 4,
};

extern const _tSymbolTable kFilterTable;        // bilinear 2, point 1
extern const _tSymbolTable kClampTable;         // wrap 1, mirror 2, clamp 3, border 4
extern const _tSymbolTable kTransparencyTable;  // mixing, additive, subractive, filter, invisible

// `enabled`, `disabled` or `default` (the hardware rendering flag), as an enum track.
std::unique_ptr<cView3Di_enum> ParseDitherInterpolator(cScanner& scanner, float length);

// A tint track of four components alpha, red, green, blue clamped to 0..1.
std::unique_ptr<cView3Di_position> ParseTint(cScanner& scanner, float length);
// The evaluated tint as 0xAARRGGBB, alpha further scaled by alphaScale (clamped).
u32 PackTint(const cView3Di_position& tint, float alphaScale = 1.0f);

// The states every textured pass starts from: z test off, flat shading, no culling, alpha
// blending, no perspective correction, texture blend modulate, the texture on stage 0, and
// the filters, address mode and dithering of the hardware default. Null texture: none.
bool SetTexturedStates(const _tTexture* texture);
// The blend factors of a transparency value; false for `invisible` (the pass draws nothing).
bool SetTransparency(i32 transparency, bool& visible);
// Both texture filters (D3DFILTER_* value).
bool SetFilter(u32 filter);
// Filters, address mode and dithering back to the hardware-dependent defaults.
bool RestoreTexturedDefaults();
// The filter of the hardware default: linear with hardware rendering, nearest otherwise.
u32 DefaultFilter();

// Whole-number parts of enum tracks evaluated at a time (the default when there is none).
i32 EnumAt(cView3Di_enum* track, float time, i32 fallback);
// The first component of a track at a time, or the fallback without a track.
float ValueAt(cView3Di_position* track, float time, float fallback);
