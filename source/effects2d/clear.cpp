/*
 * Reads a body of buffer and colour statements, then on each frame fills the screen-window
 * rectangle of every listed buffer with one colour. Load sets the times first, so length is known
 * when the colour track is parsed. Work evaluates the track at rel, packs it through ScreenColor,
 * and fills the buffers in the order they were read.
 */
#include "effects2d/clear.h"

#include <iterator>

#include "base/numeric.h"
#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "textures/picture.h"
#include "timeline/demo.h"

std::unique_ptr<cZELTcommand> NewZELTclear(cZELTdemo* demo) { return std::make_unique<cZELTclear>(demo); }

int cZELTclear::Load(float entryStart, float entryLength, cScanner& s) {
    // Each statement id is its own token, so the switch can test the scanner's token values
    // directly.
    static const _tSymbol kEntries[] = {{kTokBuffer, kTokBuffer, nullptr}, {kTokColor, kTokColor, nullptr}};
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    while (BodyGoesOn(s)) {
        switch (ReadStatement(s, kStatements)) {
        case kTokBuffer:
            buffers.push_back(ReadBufferParameter(s));
            break;
        case kTokColor:
            color = ParseInterpolator(s, 3, length);
            // Clamping keeps every channel within 0..255 before it is packed into the fill value.
            color->clampMin = color->clampMax = 1;
            color->minValue = 0;
            color->maxValue = 255;
            break;
        // Any other statement ends loading with failure.
        default: return 0;
        }
    }
    // Steps past the token that ended the body.
    s.NextToken();
    return 1;
}

int cZELTclear::Work(float, float rel, float) {
    // Without a colour statement the raw fill value stays 0.
    u32 fill = 0;
    if (color) {
        color->Evaluate(rel);
        fill = ScreenColor(u32(FloatToInt(color->values[0])), u32(FloatToInt(color->values[1])),
                           u32(FloatToInt(color->values[2])));
    }
    for (_tBuffer* buffer : buffers) {
        const render::Rect rect = BufferRect(*buffer);
        // The first refused fill returns 0, and the buffers after it are left untouched for this
        // frame.
        if (buffer->surface->Fill(&rect, fill) != DD_OK) return 0;
    }
    return 1;
}
