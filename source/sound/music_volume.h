// `music_volume`: the music's volume from a track over the entry, on the 0 to 64 scale.
#pragma once
#include <memory>

#include "anim/interpolators.h"
#include "timeline/command.h"

class cZELTmusic_volume : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    std::unique_ptr<cView3Di_position> volume;
};

std::unique_ptr<cZELTcommand> NewZELTmusic_volume(cZELTdemo* demo);
