// `pixel_crossfade`: moves source pixels into the destination in the order a crossfade map
// gives, as the progress track runs from 0 to 1.
#pragma once
#include <vector>

#include "timeline/command.h"

struct _tBitmap;

class cZELTpixel_crossfade : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    struct Pair {
        _tBuffer* source;
        _tBuffer* destination;
    };
    std::vector<Pair> pairs;
    _tBitmap* map = nullptr;  // the collector's
    std::unique_ptr<cView3Di_position> progress;  // 0..1
};

// The count destination pixels whose map value is at most threshold (255 at most for a byte
// map) take the source pixel; the others stay.
void PixelCrossfadeRow(const u8* map, const u16* source, u16* destination, int count, u32 threshold);
void PixelCrossfadeRow(const u16* map, const u16* source, u16* destination, int count, u32 threshold);
