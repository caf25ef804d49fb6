/*
 * Reads pairs of buffers and on each frame copies the screen-window area of every source into its
 * destination. The copy is placed at the destination area's top-left corner and keeps the source's
 * size. Pairs are copied in the order they were read, and the first refused blit stops the frame
 * with 0.
 */
#include "effects2d/copy.h"

#include <iterator>

#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "timeline/demo.h"

std::unique_ptr<cZELTcommand> NewZELTcopy(cZELTdemo* demo) { return std::make_unique<cZELTcopy>(demo); }

int cZELTcopy::Load(float entryStart, float entryLength, cScanner& s) {
    static const _tSymbol kEntries[] = {{kTokBuffer, kTokBuffer, nullptr}};
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    while (BodyGoesOn(s)) {
        switch (ReadStatement(s, kStatements)) {
        case kTokBuffer: {
            // Each buffer statement takes two parameters in order: the source, then the
            // destination.
            _tBuffer* source = ReadBufferParameter(s);
            _tBuffer* destination = ReadBufferParameter(s);
            pairs.push_back({source, destination});
            break;
        }
        default: return 0;
        }
    }
    s.NextToken();
    return 1;
}

int cZELTcopy::Work(float, float, float) {
    for (const Pair& pair : pairs) {
        const render::Rect from = BufferRect(*pair.source);
        // The target keeps the source's size. For example, a temporary source at (0, 0)-(w, h)
        // copied to a display buffer whose window starts at (x0, y0) lands at (x0, y0)-(x0 + w, y0
        // + h).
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
