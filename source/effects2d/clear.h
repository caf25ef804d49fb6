// `clear`: fills buffers with one colour (black without a colour track).
#pragma once
#include <vector>

#include "timeline/command.h"

class cZELTclear : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    std::vector<_tBuffer*> buffers;
    std::unique_ptr<cView3Di_position> color;  // red, green, blue 0..255
};
