/*
 * Reads pairs of a buffer and a temporary buffer, and on each frame averages every source pixel
 * into the temporary's pixel. The temporary therefore holds a trail in which each older frame
 * weighs half as much. Work locks the temporary, then the source, and blends row by row through
 * MotionBlurRow. The mask is chosen for the 15-bit or 16-bit pixel layout.
 */
#include "effects2d/motion_blur.h"

#include <cstring>
#include <iterator>

#include "base/logbook.h"
#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "molt/moltddrw.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "timeline/demo.h"

std::unique_ptr<cZELTcommand> NewZELTmotion_blur(cZELTdemo* demo) { return std::make_unique<cZELTmotion_blur>(demo); }

int cZELTmotion_blur::Load(float entryStart, float entryLength, cScanner& s) {
    static const _tSymbol kEntries[] = {{kTokBuffer, kTokBuffer, nullptr}};
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    while (BodyGoesOn(s)) {
        switch (ReadStatement(s, kStatements)) {
        case kTokBuffer: {
            _tBuffer* source = ReadBufferParameter(s);
            // The second parameter must be an identifier defined as a temporary buffer; anything
            // else fails the load.
            if (s.Token != kTokIdentifier || !s.TokenDefine || s.TokenDefine->kind != kSymTempBuffer) {
                s.Error(202, "Temporary buffer expected!");
                return 0;
            }
            _tBuffer* temporary = ReadBufferParameter(s);
            pairs.push_back({source, temporary});
            break;
        }
        default: return 0;
        }
    }
    s.NextToken();
    return 1;
}

void MotionBlurRow(u16* accumulated, const u16* source, int count, u32 mask) {
    int x = 0;
    // Two pixels are handled per 32-bit step. memcpy moves the words without relying on 4-byte
    // alignment or aliasing the u16 arrays.
    for (; x + 2 <= count; x += 2) {
        u32 a, b;
        std::memcpy(&a, accumulated + x, 4);
        std::memcpy(&b, source + x, 4);
        // Halving shifts each field's low bit into the field below, so the mask clears those
        // spilled bits. For example, white 0xFFFF halves to 0x7FFF, masks to 0x7BEF, and two of
        // these sum to 0xF7DE, just under white.
        const u32 average = ((a >> 1) & mask) + ((b >> 1) & mask);
        std::memcpy(accumulated + x, &average, 4);
    }
    // An odd count leaves the last pixel, which is blended alone.
    if (x < count) accumulated[x] = u16(((accumulated[x] >> 1) & mask) + ((source[x] >> 1) & mask));
}

int cZELTmotion_blur::Work(float, float, float) {
    // The 15-bit mask also clears the spill into bit 14, because that layout's top bit is unused.
    const u32 mask = vm_15bit ? 0x3DEF3DEFu : 0x7BEF7BEFu;
    for (const Pair& pair : pairs) {
        const render::Rect area = BufferRect(*pair.temporary);
        ScopedLock temporary(pair.temporary->surface, &area);
        if (!temporary.Locked()) {
            LogWrite("Lock() failed (1)!");
            return 0;
        }
        const render::Rect rect = BufferRect(*pair.source);
        ScopedLock source(pair.source->surface, &rect);
        if (!source.Locked()) {
            LogWrite("Lock() failed! (2)");
            return 0;
        }
        // Each row is vm_vwidth pixels, the width that BufferRect gives both areas.
        for (int y = 0; y < vm_vheight; y++)
            MotionBlurRow(reinterpret_cast<u16*>(temporary.bits + size_t(y) * size_t(temporary.pitch)),
                          reinterpret_cast<const u16*>(source.bits + size_t(y) * size_t(source.pitch)), vm_vwidth, mask);
    }
    return 1;
}
