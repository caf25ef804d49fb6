/*
 * Reads a buffer, two picture files and a progress track; the collector turns the two files into a
 * particle set. On each frame Work evaluates the progress at rel and locks the buffer's
 * screen-window area. Plot then writes one pixel per particle at its start position plus progress
 * times its offset, with a grey level that moves the same way. The area is not cleared first, so
 * earlier contents stay wherever no particle lands.
 */
#include "effects2d/morph.h"

#include <algorithm>
#include <iterator>

#include "base/logbook.h"
#include "base/numeric.h"
#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "effects2d/texquad.h"
#include "molt/moltddrw.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "timeline/demo.h"
#include "timeline/morphcollector.h"

std::unique_ptr<cZELTcommand> NewZELTmorph(cZELTdemo* demo) { return std::make_unique<cZELTmorph>(demo); }

int cZELTmorph::Load(float entryStart, float entryLength, cScanner& s) {
    static const _tSymbol kEntries[] = {
        {kTokBuffer, kTokBuffer, nullptr},
        {kTokFile, kTokFile, nullptr},
        {kTokFrames, kTokFrames, nullptr},
    };
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    while (BodyGoesOn(s)) {
        switch (ReadStatement(s, kStatements)) {
        case kTokBuffer:
            buffer = ReadBufferParameter(s);
            break;
        case kTokFile: {
            const std::string from = s.ReadString();
            const std::string to = s.ReadString();
            particles = GetDemoParticleSet(demo, from, to);
            if (!particles) return 0;
            break;
        }
        case kTokFrames:
            // A single channel clamped to 0..1 serves as f, the fraction of each particle's offset
            // applied.
            progress = ParseInterpolator(s, 1, length);
            progress->clampMin = progress->clampMax = 1;
            progress->minValue = 0;
            progress->maxValue = 1;
            break;
        default: return 0;
        }
    }
    s.NextToken();
    return 1;
}

void cZELTmorph::Plot(float f, u8* bits, int pitch, int areaWidth, int areaHeight) const {
    u16 table[256];
    // The grey table puts i >> 3 into the 5-bit blue and red fields and i >> 2 into the 6-bit
    // green field. For example, i = 128 gives 0x10 | 0x8000 | 0x400 = 0x8410, and i = 255 gives
    // 0xFFFF.
    for (int i = 0; i < 256; i++) table[i] = u16((i >> 3) | (i >> 3) << 11 | (i >> 2) << 5);
    for (const _tParticle& p : particles->particles) {
        // Positions are shifted by half a pixel before conversion to whole columns and rows.
        const int column = FloatToInt(p.x + f * p.dx + 0.5f), row = FloatToInt(p.y + f * p.dy + 0.5f);
        // Particles that land outside the area are skipped rather than written.
        if (column < 0 || row < 0 || column >= areaWidth || row >= areaHeight) continue;
        // The grey level is clamped so the table index stays within 0..255.
        const int colour = std::clamp(FloatToInt(f * p.dc) + p.color, 0, 255);
        reinterpret_cast<u16*>(bits + size_t(row) * size_t(pitch))[column] = table[colour];
    }
}

int cZELTmorph::Work(float, float rel, float) {
    // With any statement missing, nothing is plotted and the frame succeeds.
    if (!buffer || !particles || !progress) return 1;
    progress->Evaluate(rel);
    const render::Rect rect = BufferRect(*buffer);
    ScopedLock lock(buffer->surface, &rect);
    if (!lock.Locked()) {
        LogWrite("Lock() failed!");
        return 0;
    }
    // The area size comes from the same window globals that BufferRect uses.
    Plot(progress->values[0], lock.bits, lock.pitch, vm_vwidth, vm_vheight);
    return 1;
}
