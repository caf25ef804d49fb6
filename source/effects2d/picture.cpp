#include "effects2d/picture.h"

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
    SetTimes(entryStart, entryLength);
    for (;;) {
        switch (s.Token) {
        case kTokRBrace: s.NextToken(); return 1;
        case kTokSemicolon: s.NextToken(); break;
        case kTokBuffer:
            s.NextToken();
            buffer = ReadBufferParameter(s);
            break;
        case kTokPosition:
            s.NextToken();
            position = ParseInterpolator(s, 2, length);
            break;
        case kTokFile: {
            s.NextToken();
            const std::string name = s.ReadString();
            bitmap = GetDemoPicture(demo, name.c_str());
            if (!bitmap) return 0;
            break;
        }
        default: s.Error(201, "Syntax error!"); return 0;
        }
    }
}

int cZELTpicture::Work(float, float rel, float) {
    if (!bitmap || !buffer) return 1;
    const render::Rect rect = BufferRect(*buffer);
    ScopedLock lock(buffer->surface, &rect);
    if (!lock.Locked()) {
        LogWrite("Lock() failed!");
        return 0;
    }
    int x = 0, y = 0;
    if (position) {
        position->Evaluate(rel);
        x = FloatToInt(position->values[0]);
        y = FloatToInt(position->values[1]);
    }
    DrawBitmap(lock.bits, lock.pitch, vm_vwidth, vm_vheight, *bitmap, x, y);
    return 1;
}
