#include "effects2d/copy.h"

#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "script/scanner.h"
#include "timeline/demo.h"

std::unique_ptr<cZELTcommand> NewZELTcopy(cZELTdemo* demo) { return std::make_unique<cZELTcopy>(demo); }

int cZELTcopy::Load(float entryStart, float entryLength, cScanner& s) {
    SetTimes(entryStart, entryLength);
    for (;;) {
        switch (s.Token) {
        case kTokRBrace: s.NextToken(); return 1;
        case kTokSemicolon: s.NextToken(); break;
        case kTokBuffer: {
            s.NextToken();
            _tBuffer* source = ReadBufferParameter(s);
            _tBuffer* destination = ReadBufferParameter(s);
            pairs.push_back({source, destination});
            break;
        }
        default: s.Error(201, "Syntax error!"); return 0;
        }
    }
}

int cZELTcopy::Work(float, float, float) {
    for (const Pair& pair : pairs) {
        const render::Rect from = BufferRect(*pair.source);
        render::Rect to = from;
        const render::Rect area = BufferRect(*pair.destination);
        to.left = area.left;
        to.top = area.top;
        to.right = area.left + from.Width();
        to.bottom = area.top + from.Height();
        if (pair.destination->surface->Blt(&to, *pair.source->surface, &from) != DD_OK) return 0;
    }
    return 1;
}
