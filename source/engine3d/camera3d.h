// The view3D subcommands that place the picture: `camera` (view and projection from a camera
// node) and `camera_stretch` (scales the projection on screen).
#pragma once
#include <memory>

#include "engine3d/view3d.h"

class c3Dcamera;
class c3Dfile;
class c3Dobject;

class cZELT3Dcamera : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Parse(cScanner& scanner) override;
    // Positive near and far values move the camera's planes; then the camera fills the
    // projector, the tree is brought into camera space and the projection gets the screen
    // scale of the device's viewport.
    int Execute(float t, float rel, float frac) override;

    c3Dcamera* camera = nullptr;
    c3Dobject* target = nullptr;  // looked at instead of the camera's own target
    c3Dfile* scene = nullptr;
    std::unique_ptr<cView3Di_position> nearPlane;
    std::unique_ptr<cView3Di_position> farPlane;
};

class cZELT3Dcam_stretch : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Parse(cScanner& scanner) override;
    int Execute(float t, float rel, float frac) override;

    std::unique_ptr<cView3Di_position> x;
    std::unique_ptr<cView3Di_position> y;
};

// The projection's x and y scales on a viewport of that size: half the width for both, so
// that the picture keeps its proportions on any window (on a 4:3 one, y by the height as
// 4:3 pictures were made).
void ScreenScales(int width, int height, float& x, float& y);

std::unique_ptr<cZELT3Dcommand> NewZELT3Dcamera(cZELTview3D* view);
std::unique_ptr<cZELT3Dcommand> NewZELT3Dcam_stretch(cZELTview3D* view);
