// `fade_to_color`: blends the back buffer toward a colour by its alpha.
#pragma once
#include "timeline/command.h"

class cZELTfade_to_color : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    std::unique_ptr<cView3Di_position> color;  // alpha, red, green, blue 0..255
};
