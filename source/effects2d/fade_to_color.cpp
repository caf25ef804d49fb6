/*
 * Reads an optional four-channel colour track and on each frame blends a full-screen quad of that
 * colour over the back buffer by its alpha. When there is no track, or the alpha evaluates to 0,
 * Work draws nothing and still returns 1.
 */
#include "effects2d/fade_to_color.h"

#include <iterator>

#include "base/numeric.h"
#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "render/render3d.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "timeline/demo.h"

std::unique_ptr<cZELTcommand> NewZELTfade_to_color(cZELTdemo* demo) { return std::make_unique<cZELTfade_to_color>(demo); }

int cZELTfade_to_color::Load(float entryStart, float entryLength, cScanner& s) {
    static const _tSymbol kEntries[] = {{kTokColor, kTokColor, nullptr}};
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    while (BodyGoesOn(s)) {
        switch (ReadStatement(s, kStatements)) {
        case kTokColor:
            // The four channels are alpha, red, green and blue. All are clamped to 0..255, so
            // every shift below stays within its own byte.
            color = ParseInterpolator(s, 4, length);
            color->clampMin = color->clampMax = 1;
            color->minValue = 0;
            color->maxValue = 255;
            break;
        default: return 0;
        }
    }
    s.NextToken();
    return 1;
}

int cZELTfade_to_color::Work(float, float rel, float) {
    if (!color) return 1;
    color->Evaluate(rel);
    const u32 alpha = u32(FloatToInt(color->values[0]));
    // A zero alpha would leave the picture unchanged, so no scene is opened.
    if (alpha == 0) return 1;
    // For example, alpha 128, red 255, green 0 and blue 0 pack to 0x80FF0000.
    const u32 argb = alpha << 24 | u32(FloatToInt(color->values[1])) << 16 | u32(FloatToInt(color->values[2])) << 8 |
                     u32(FloatToInt(color->values[3]));
    return DrawColorQuad(argb, render::D3DBLEND_BOTHSRCALPHA, render::D3DBLEND_INVSRCALPHA) ? 1 : 0;
}
