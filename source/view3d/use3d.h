// The `use` subcommand of view3D: the scene ("animation") the following subcommands work on.
#pragma once
#include <memory>

#include "view3d/view3d.h"

class cZELT3Duse : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    // Reads the name and fetches the scene from the `3DS` collector; 0 when it cannot be
    // loaded. The view's animation is set at once so that later subcommands find its objects.
    int Parse(cScanner& scanner) override;
    // Makes the scene current; magnets start from the base vertices again.
    int Execute(float t, float rel, float frac) override;

    c3Dfile* animation = nullptr;
};

std::unique_ptr<cZELT3Dcommand> NewZELT3Duse(cZELTview3D* view);
