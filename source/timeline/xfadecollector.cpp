/*
 * Builds crossfade bitmaps of vm_vwidth by vm_vheight. LoadItem creates an 8- or 16-bit bitmap,
 * and ComputeCrossfadeMap fills it with a smooth wave pattern plus per-pixel noise.
 * GetDemoCrossfadeMap reaches the collector through the demo, creating it on first use.
 */
#include "timeline/xfadecollector.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "base/numeric.h"
#include "base/random.h"
#include "molt/moltddrw.h"
#include "textures/picture.h"
#include "timeline/demo.h"

cZELTxfadecollector::~cZELTxfadecollector() { FreeAllItems(); }

void cZELTxfadecollector::FreeItem(_tCollectorItem& item) { item.object.reset(); }

int cZELTxfadecollector::LoadItem(_tCollectorItem& item) {
    auto map = std::make_unique<_tBitmap>();
    if (!map->Create(vm_vwidth, vm_vheight, item.key == "16" ? 16 : 8)) return 0;
    ComputeCrossfadeMap(*map);
    item.object = MakeCollectorObject(std::move(map));
    return 1;
}

int cZELTxfadecollector::RestoreItem(_tCollectorItem&) { return 1; }

void ComputeCrossfadeMap(_tBitmap& map) {
    const bool wide = map.bitsPerPixel == 16;
    u8* out = map.data.data();
    for (int y = 0; y < map.height; y++) {
        for (int x = 0; x < map.width; x++) {
            // The three waves sum to within -3..3, scaled to at most 30000 either side of 32767,
            // so before the noise v lies in about 2767..62767.
            int v = FloatToInt((std::sin(0.02 * x) + std::cos(0.0123 * x) + std::cos(0.0321 * x + 0.1 * y)) * 20000 * 0.5 +
                               32767);
            v += RandomNext() / 2 - 8192;
            // Clamped to 16 bits; the 8-bit map keeps only the high byte, so 32767 becomes 127.
            v = v < 0 ? 0 : v > 65535 ? 65535 : v;
            if (wide) {
                const u16 value = u16(v);
                // memcpy stores the value in native byte order whatever the alignment of out.
                std::memcpy(out, &value, 2);
                out += 2;
            } else {
                *out++ = u8(v >> 8);
            }
        }
    }
}

_tBitmap* GetDemoCrossfadeMap(cZELTdemo* demo, const char* key) {
    if (!demo) return nullptr;
    cZELTdatacollector* maps = demo->ObtainCollector("xfade", [] { return std::make_unique<cZELTxfadecollector>(); });
    if (!maps) return nullptr;
    _tCollectorItem* item = maps->Get(key);
    return item ? item->As<_tBitmap>() : nullptr;
}
