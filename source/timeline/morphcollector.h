// The `morph` collector: particle sets that carry the set pixels of one 256 x 256 index
// picture to those of another. The key is the two picture names joined by the byte 8; an
// empty name stands for random points.
#pragma once
#include <vector>

#include "base/types.h"
#include "timeline/collector.h"

struct _tBitmap;

struct _tParticle {
    float x, y;    // start, in screen-window pixels
    float dx, dy;  // displacement to the end
    float dc;      // colour change
    i32 color;     // start colour
};

struct _tParticleSet {
    std::vector<_tParticle> particles;
};

// The set for start picture a and end picture b (either may be null, not both), for the
// current screen window; draws pseudo-random values for the missing side.
void BuildParticleSet(const _tBitmap* a, const _tBitmap* b, _tParticleSet& set);

class cZELTmorphcollector : public cZELTdatacollector {
public:
    cZELTmorphcollector() : cZELTdatacollector("morph") {}
    ~cZELTmorphcollector() override;
    void FreeItem(_tCollectorItem& item) override;
    int LoadItem(_tCollectorItem& item) override;
    int RestoreItem(_tCollectorItem& item) override;
};

// The particle set from picture `from` to picture `to` through the demo's morph collector
// (created and added when the demo has none); null when it cannot be had.
_tParticleSet* GetDemoParticleSet(cZELTdemo* demo, const std::string& from, const std::string& to);
