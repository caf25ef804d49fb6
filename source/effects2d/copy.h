// `copy`: copies the area of each source buffer into its destination.
#pragma once
#include <vector>

#include "timeline/command.h"

class cZELTcopy : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    struct Pair {
        _tBuffer* source;
        _tBuffer* destination;
    };
    std::vector<Pair> pairs;
};
