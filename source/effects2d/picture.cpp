/*
 * Draws one picture from the demo's picture collection into a chosen buffer, optionally moved over
 * time by a two-value position track. Load parses the script body once and fixes the buffer, the
 * picture and the track. Work then locks the buffer on each frame and copies the picture at the
 * track's current position.
 */
#include "effects2d/picture.h"

#include <iterator>
#include "base/logbook.h"
#include "base/numeric.h"
#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "molt/moltddrw.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "textures/blit2d.h"
#include "timeline/demo.h"
#include "timeline/picturecollector.h"

std::unique_ptr<cZELTcommand> NewZELTpicture(cZELTdemo* demo) { return std::make_unique<cZELTpicture>(demo); }

int cZELTpicture::Load(float entryStart, float entryLength, cScanner& s) {
    enum : i32 { kBuffer, kPosition, kFile };
    static const _tSymbol kEntries[] = {
        {kBuffer, kTokBuffer, nullptr}, {kPosition, kTokPosition, nullptr}, {kFile, kTokFile, nullptr}};
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    while (BodyGoesOn(s)) {
        switch (ReadStatement(s, kStatements)) {
        case kBuffer: buffer = ReadBufferParameter(s); break;
        case kPosition: position = ParseInterpolator(s, 2, length); break;
        case kFile: {
            const std::string name = s.ReadString();
            bitmap = GetDemoPicture(demo, name.c_str());
            // An unknown picture name fails the whole load.
            if (!bitmap) return 0;
            break;
        }
        default: return 0;
        }
    }
    s.NextToken();
    return 1;
}

int cZELTpicture::Work(float, float rel, float) {
    // A missing buffer or picture only skips drawing, which is not treated as an error.
    if (!bitmap || !buffer) return 1;
    const render::Rect rect = BufferRect(*buffer);
    ScopedLock lock(buffer->surface, &rect);
    if (!lock.Locked()) {
        LogWrite("Lock() failed!");
        return 0;
    }
    int x = 0, y = 0;
    // Without a position track the picture is drawn at 0,0.
    if (position) {
        position->Evaluate(rel);
        x = FloatToInt(position->values[0]);
        y = FloatToInt(position->values[1]);
    }
    DrawBitmap(lock.bits, lock.pitch, vm_vwidth, vm_vheight, *bitmap, x, y);
    return 1;
}
