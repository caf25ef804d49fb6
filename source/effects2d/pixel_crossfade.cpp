#include "effects2d/pixel_crossfade.h"

#include <algorithm>
#include <iterator>

#include "base/logbook.h"
#include "base/numeric.h"
#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "molt/moltddrw.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "textures/picture.h"
#include "timeline/demo.h"
#include "timeline/xfadecollector.h"

std::unique_ptr<cZELTcommand> NewZELTpixel_crossfade(cZELTdemo* demo) {
    return std::make_unique<cZELTpixel_crossfade>(demo);
}

int cZELTpixel_crossfade::Load(float entryStart, float entryLength, cScanner& s) {
    static const _tSymbol kEntries[] = {
        {kTokBuffer, kTokBuffer, nullptr},
        {kTokPosition, kTokPosition, nullptr},
        {kTokFile, kTokFile, nullptr},
    };
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    while (BodyGoesOn(s)) {
        switch (ReadStatement(s, kStatements)) {
        case kTokBuffer: {
            _tBuffer* source = ReadBufferParameter(s);
            _tBuffer* destination = ReadBufferParameter(s);
            pairs.push_back({source, destination});
            break;
        }
        case kTokPosition:
            progress = ParseInterpolator(s, 1, length);
            progress->clampMin = progress->clampMax = 1;
            progress->minValue = 0;
            progress->maxValue = 1;
            break;
        case kTokFile: {
            const std::string name = s.ReadString();
            map = GetDemoCrossfadeMap(demo, name.c_str());
            if (!map) return 0;
            break;
        }
        default: return 0;
        }
    }
    s.NextToken();
    return 1;
}

namespace {

// Destination pixels whose map value is at most the threshold take the source pixel.
template <typename MapValue>
void Crossfade(const MapValue* map, int mapWidth, const u8* source, int sourcePitch, u8* destination,
               int destinationPitch, int width, int height, u32 threshold) {
    for (int y = 0; y < height; y++) {
        const MapValue* __restrict m = map + size_t(y) * size_t(mapWidth);
        const u16* __restrict in = reinterpret_cast<const u16*>(source + size_t(y) * size_t(sourcePitch));
        u16* __restrict out = reinterpret_cast<u16*>(destination + size_t(y) * size_t(destinationPitch));
        // Eight pixels per step as a select the compiler turns into vector code.
        const MapValue limit = MapValue(threshold);
        int x = 0;
        for (; x + 8 <= width; x += 8)
            for (int k = 0; k < 8; k++) {
                const u16 take = u16(-u16(m[x + k] <= limit));
                out[x + k] = u16((in[x + k] & take) | (out[x + k] & ~take));
            }
        for (; x < width; x++) out[x] = m[x] <= limit ? in[x] : out[x];
    }
}

}  // namespace

int cZELTpixel_crossfade::Work(float, float rel, float) {
    if (!progress || !map) return 0;
    progress->Evaluate(rel);
    const bool wide = map->bitsPerPixel == 16;
    const int top = wide ? 65535 : 255;
    const u32 threshold = u32(std::clamp(FloatToInt(progress->values[0] * float(top)), 0, top));
    // The map was made for the screen window; never step outside either.
    const int width = std::min(vm_vwidth, int(map->width));
    const int height = std::min(vm_vheight, int(map->height));
    for (const Pair& pair : pairs) {
        const render::Rect to = BufferRect(*pair.destination);
        ScopedLock destination(pair.destination->surface, &to);
        if (!destination.Locked()) {
            LogWrite("Lock() failed!");
            return 0;
        }
        const render::Rect from = BufferRect(*pair.source);
        ScopedLock source(pair.source->surface, &from);
        if (!source.Locked()) {
            LogWrite("Lock() failed!");
            return 0;
        }
        if (wide)
            Crossfade(reinterpret_cast<const u16*>(map->data.data()), map->width, source.bits, source.pitch,
                      destination.bits, destination.pitch, width, height, threshold);
        else
            Crossfade(map->data.data(), map->width, source.bits, source.pitch, destination.bits, destination.pitch,
                      width, height, threshold);
    }
    return 1;
}
