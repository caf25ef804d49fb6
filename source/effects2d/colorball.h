// `colorball`: a fixed animated figure - glowing coloured balls strung along a turning
// torus knot, added onto the back buffer through the 3D device, centred on the screen
// window. It takes no parameters.
#pragma once
#include <vector>

#include "render/render3d.h"
#include "timeline/command.h"

class cZELTcolorball : public cZELTcommand {
public:
    static constexpr int kBalls = 64;
    static constexpr int kRim = 16;

    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    // Every ball's fan (centre, kRim + 1 rim points), in drawing order, at rel.
    void Build(float rel);

    std::vector<render::TLVertex> fans;  // kBalls x (kRim + 2)
};
