// `slideshow`: shows its pictures in a random order, each faded or slid in from the one
// before, starting and ending in black. A fresh order is drawn whenever play starts or time
// runs backwards.
#pragma once
#include <vector>

#include "timeline/command.h"

struct _tBitmap;

class cZELTslideshow : public cZELTcommand {
public:
    // Transitions: 0 fade from or to black, 1 through black, 2 to 13 slides and wipes.
    static constexpr int kStill = -1;
    static constexpr int kTransitions = 13;

    struct Phase {
        int from;  // picture index, -1 for black
        int to;
        int transition;
    };

    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    // A new random order and phase table.
    void Schedule();
    // Draws the phase at fraction f (0..1) into the back buffer's screen window.
    int DrawPhase(const Phase& phase, float f);

    std::vector<_tBitmap*> pictures;  // the collector's
    int phaseCount = 0;               // 2n + 1
    float phaseLength = 0;
    float previousRel = 0;
    bool scheduled = false;
    std::vector<int> order;
    std::vector<Phase> phases;
};

// Draws transition 2..13 between two screen-window bitmaps at fraction f into locked memory
// of width x height pixels.
void DrawSlideTransition(u8* bits, int pitch, int width, int height, const _tBitmap& from, const _tBitmap& to,
                         int transition, float f);
