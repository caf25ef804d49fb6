/*
 * Copies source-buffer pixels into destination buffers in an order set by a crossfade map from the
 * demo's collection. Load gathers buffer pairs, the map and a progress track. Work turns the
 * progress into a threshold on the map's 8- or 16-bit values. For each pair it locks both buffers
 * and copies every 16-bit pixel whose map value is at most that threshold.
 */
#include "effects2d/pixel_crossfade.h"

#include <algorithm>
#include <iterator>

#include <emmintrin.h>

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
        // Each buffer statement adds one pair, so one command can drive several pairs with the
        // same map and threshold.
        case kTokBuffer: {
            _tBuffer* source = ReadBufferParameter(s);
            _tBuffer* destination = ReadBufferParameter(s);
            pairs.push_back({source, destination});
            break;
        }
        case kTokPosition:
            progress = ParseInterpolator(s, 1, length);
            // The track is clamped to 0..1 so the threshold computed in Work stays within the
            // map's value range.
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

// The eight destination pixels at out where take is all ones become the source pixels.
void Take(__m128i take, const u16* in, u16* out) {
    // The loads and stores are unaligned, so neither buffer needs 16-byte alignment; the mask
    // picks source bits where it is set and keeps destination bits elsewhere.
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i destination = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_or_si128(_mm_and_si128(take, source), _mm_andnot_si128(take, destination)));
}

}  // namespace

// SSE2 compares only signed: a map value is at most the threshold where subtracting the
// threshold with unsigned saturation leaves zero.
void PixelCrossfadeRow(const u8* map, const u16* source, u16* destination, int count, u32 threshold) {
    const __m128i limit = _mm_set1_epi8(char(threshold)), zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + x));
        // Example: a map byte of 100 with threshold 150 saturates to 0 and compares equal, so that
        // pixel is taken; a byte of 200 leaves 50, so that pixel stays.
        const __m128i take = _mm_cmpeq_epi8(_mm_subs_epu8(values, limit), zero);
        // Each byte mask is doubled into a 16-bit lane mask: the low eight bytes cover the first
        // eight pixels and the high eight bytes cover the next eight.
        Take(_mm_unpacklo_epi8(take, take), source + x, destination + x);
        Take(_mm_unpackhi_epi8(take, take), source + x + 8, destination + x + 8);
    }
    // The remaining count % 16 pixels are done one at a time; a count below 16 goes entirely
    // through this loop.
    for (; x < count; x++)
        if (map[x] <= threshold) destination[x] = source[x];
}

void PixelCrossfadeRow(const u16* map, const u16* source, u16* destination, int count, u32 threshold) {
    const __m128i limit = _mm_set1_epi16(short(threshold)), zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + x));
        Take(_mm_cmpeq_epi16(_mm_subs_epu16(values, limit), zero), source + x, destination + x);
    }
    for (; x < count; x++)
        if (map[x] <= threshold) destination[x] = source[x];
}

namespace {

template <typename MapValue>
void Crossfade(const MapValue* map, int mapWidth, const u8* source, int sourcePitch, u8* destination,
               int destinationPitch, int width, int height, u32 threshold) {
    // A map row steps by mapWidth elements, while source and destination rows step by their pitch
    // in bytes.
    for (int y = 0; y < height; y++)
        PixelCrossfadeRow(map + size_t(y) * size_t(mapWidth), reinterpret_cast<const u16*>(source + size_t(y) * size_t(sourcePitch)),
                          reinterpret_cast<u16*>(destination + size_t(y) * size_t(destinationPitch)), width, threshold);
}

}  // namespace

int cZELTpixel_crossfade::Work(float, float rel, float) {
    // Without progress or a map the command fails rather than skipping.
    if (!progress || !map) return 0;
    progress->Evaluate(rel);
    const bool wide = map->bitsPerPixel == 16;
    const int top = wide ? 65535 : 255;
    // Example: progress 0.2 on a byte map gives a threshold of 51, so pixels whose map value is
    // 0..51 show the source; at progress 1 every pixel does.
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
        // The destination is locked before the source; on the first failed lock Work returns 0,
        // and later pairs are not drawn this frame.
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
