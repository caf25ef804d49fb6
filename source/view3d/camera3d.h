// The view3D subcommands that place the picture: `camera` (view and projection from a camera
// node, or `camera auto`: a camera of its own round the scene) and `camera_stretch` (scales the
// projection on screen).
#pragma once
#include <memory>

#include "engine3d/engine3d.h"
#include "view3d/view3d.h"

class c3Dfile;

// The sphere round everything a scene draws: the world box of the vertices of its meshes that
// are shown (not hidden, nor below a hidden node), at the frames 0, 1/8, ..., 8/8 of its
// frame count; centre the box's centre, radius half its diagonal. The scene stays as it was:
// a copy is moved. false when nothing is shown (or the scene cannot be copied).
bool SceneSphere(const c3Dfile& scene, float t, float rel, float frac, _tVector& centre, float& radius);

class cZELT3Dcamera : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Parse(cScanner& scanner) override;
    // Positive near and far values move the camera's planes; then the camera fills the
    // projector, the tree is brought into camera space and the projection gets the screen
    // scale of the device's viewport.
    int Execute(float t, float rel, float frac) override;
    // Makes this `camera auto` on `scene` without a script: one round every turnSeconds (none
    // at or below 0), the sphere's radius `fill` of the picture's half height.
    void MakeAuto(float turnSeconds, float fill);

    c3Dcamera* camera = nullptr;
    c3Dobject* target = nullptr;  // looked at instead of the camera's own target
    c3Dfile* scene = nullptr;
    std::unique_ptr<cView3Di_position> nearPlane;
    std::unique_ptr<cView3Di_position> farPlane;

    // `camera auto`: this view's own camera and the point it looks at, outside the scene;
    // turn is the seconds of one round (none at or below 0), elevation in degrees.
    std::unique_ptr<c3DScamera> autoCamera;
    std::unique_ptr<c3DStarget> autoTarget;
    std::unique_ptr<cView3Di_position> turn;
    std::unique_ptr<cView3Di_position> elevation;
    float autoTurn = 0;  // the round's seconds when there is no turn track
    float autoFill = 0;
    bool sphereTaken = false;
    _tVector centre = {0, 0, 0};
    float radius = 1.0f;

private:
    int ParseAuto(cScanner& scanner);
    // Places the own camera for the time, taking the sphere the first time.
    void PlaceAuto(float t, float rel, float frac);
};

class cZELT3Dcam_stretch : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Parse(cScanner& scanner) override;
    int Execute(float t, float rel, float frac) override;

    std::unique_ptr<cView3Di_position> x;
    std::unique_ptr<cView3Di_position> y;
};

// m becomes the move to p: how the views place nodes of their own.
void SetTranslation(_tMatrix& m, const _tVector& p);

// The projection's x and y scales on a viewport of that size: half the width for both, so
// that the picture keeps its proportions on any window (on a 4:3 one, y by the height as
// 4:3 pictures were made).
void ScreenScales(int width, int height, float& x, float& y);

std::unique_ptr<cZELT3Dcommand> NewZELT3Dcamera(cZELTview3D* view);
std::unique_ptr<cZELT3Dcommand> NewZELT3Dcam_stretch(cZELTview3D* view);
