// `motion_blur`: averages each source buffer into a temporary buffer, leaving a trail that
// halves every frame.
#pragma once
#include <vector>

#include "timeline/command.h"

class cZELTmotion_blur : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    struct Pair {
        _tBuffer* source;
        _tBuffer* temporary;
    };
    std::vector<Pair> pairs;
};

// Replaces each of the count 16-bit pixels of accumulated by the average of itself and the
// source pixel, two pixels per 32-bit step with the packed halves mask.
void MotionBlurRow(u16* accumulated, const u16* source, int count, u32 mask);
