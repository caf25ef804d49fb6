// `morph`: particles moving from the set pixels of one picture to those of another as a
// progress track runs from 0 to 1, each a grey dot plotted into a buffer.
#pragma once
#include "timeline/command.h"

struct _tParticleSet;

class cZELTmorph : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    // Plots every particle at progress f into the locked area (areaWidth x areaHeight).
    void Plot(float f, u8* bits, int pitch, int areaWidth, int areaHeight) const;

    _tBuffer* buffer = nullptr;
    _tParticleSet* particles = nullptr;  // the collector's
    std::unique_ptr<cView3Di_position> progress;  // 0..1
};
