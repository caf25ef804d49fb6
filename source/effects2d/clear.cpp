#include "effects2d/clear.h"

#include "base/numeric.h"
#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "textures/picture.h"
#include "timeline/demo.h"

std::unique_ptr<cZELTcommand> NewZELTclear(cZELTdemo* demo) { return std::make_unique<cZELTclear>(demo); }

int cZELTclear::Load(float entryStart, float entryLength, cScanner& s) {
    SetTimes(entryStart, entryLength);
    for (;;) {
        switch (s.Token) {
        case kTokRBrace: s.NextToken(); return 1;
        case kTokSemicolon: s.NextToken(); break;
        case kTokBuffer:
            s.NextToken();
            buffers.push_back(ReadBufferParameter(s));
            break;
        case kTokColor:
            s.NextToken();
            color = ParseInterpolator(s, 3, length);
            color->clampMin = color->clampMax = 1;
            color->minValue = 0;
            color->maxValue = 255;
            break;
        default: s.Error(201, "Syntax error!"); return 0;
        }
    }
}

int cZELTclear::Work(float, float rel, float) {
    u32 fill = 0;
    if (color) {
        color->Evaluate(rel);
        fill = ScreenColor(u32(FloatToInt(color->values[0])), u32(FloatToInt(color->values[1])),
                           u32(FloatToInt(color->values[2])));
    }
    for (_tBuffer* buffer : buffers) {
        const render::Rect rect = BufferRect(*buffer);
        if (buffer->surface->Fill(&rect, fill) != DD_OK) return 0;
    }
    return 1;
}
