// The `xfade` collector: crossfade maps of the screen window's size, computed when the demo
// loads. The key "16" asks for a 16-bit map, any other key for an 8-bit one.
#pragma once
#include "timeline/collector.h"

struct _tBitmap;

class cZELTxfadecollector : public cZELTdatacollector {
public:
    cZELTxfadecollector() : cZELTdatacollector("xfade") {}
    ~cZELTxfadecollector() override;
    void FreeItem(_tCollectorItem& item) override;
    int LoadItem(_tCollectorItem& item) override;
    int RestoreItem(_tCollectorItem& item) override;
};

// The map for the key through the demo's xfade collector (created and added when the demo
// has none); null when it cannot be had.
_tBitmap* GetDemoCrossfadeMap(cZELTdemo* demo, const char* key);

// Fills the map (width x height, 8 or 16 bits) with the crossfade pattern, drawing one
// pseudo-random value per pixel.
void ComputeCrossfadeMap(_tBitmap& map);
