// The `frames` subcommand of view3D: which frame of the scene to show.
#pragma once
#include <memory>

#include "view3d/view3d.h"

// The frame shown for the track value f on a scene of frameCount frames: clamped to
// 0..frameCount, or with wrap brought into (0, frameCount] from above and [0, frameCount)
// from below. A value that is not a number, or wrapping over no frames, gives 0.
float SceneFrame(float f, float frameCount, bool wrap);

class cZELT3Dframes : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Parse(cScanner& scanner) override;
    // Updates the tree and the materials at the frame.
    int Execute(float t, float rel, float frac) override;

    std::unique_ptr<cView3Di_position> frame;
    i32 wrap = 0;
};

std::unique_ptr<cZELT3Dcommand> NewZELT3Dframes(cZELTview3D* view);
