// The `fade_to_color` subcommand of view3D: a colour laid over the whole viewport with its
// alpha.
#pragma once
#include <memory>

#include "view3d/view3d.h"

class cZELT3Dfade_to_color : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Parse(cScanner& scanner) override;
    int Execute(float t, float rel, float frac) override;

    std::unique_ptr<cView3Di_position> color;  // alpha, red, green, blue 0..255
};

std::unique_ptr<cZELT3Dcommand> NewZELT3Dfade_to_color(cZELTview3D* view);
