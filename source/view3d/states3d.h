// The view3D subcommands that set drawing states for what follows in the frame: `alpha`,
// `tint`, `wireframed`, `culling`, `fog`, and the buffer steps `clearzbuffer` and `flush`.
#pragma once
#include <memory>

#include "view3d/view3d.h"

// Global opacity 0..1.
class cZELT3Dalpha : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Parse(cScanner& scanner) override;
    int Execute(float t, float rel, float frac) override;

    std::unique_ptr<cView3Di_position> alpha;
};

// Colour multiplier (r, g, b), never below 0.
class cZELT3Dtint : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Parse(cScanner& scanner) override;
    int Execute(float t, float rel, float frac) override;

    std::unique_ptr<cView3Di_position> tint;
};

class cZELT3Dwireframed : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Parse(cScanner& scanner) override;
    int Execute(float t, float rel, float frac) override;

    std::unique_ptr<cView3Di_enum> wireframe;
};

// Back-face culling of the projector and the drawer.
class cZELT3Dculling : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Parse(cScanner& scanner) override;
    int Execute(float t, float rel, float frac) override;

    std::unique_ptr<cView3Di_enum> culling;
};

// Fog off, or on with a colour (r, g, b 0..1) between a start and an end depth, or between
// two distances from the camera, which become depths with the projection the frame has when
// the fog is set (a second distance not beyond the first puts a wall of fog at the first).
class cZELT3Dfog : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Parse(cScanner& scanner) override;
    int Execute(float t, float rel, float frac) override;

    i32 enabled = 1;
    std::unique_ptr<cView3Di_position> color;
    std::unique_ptr<cView3Di_position> start;
    std::unique_ptr<cView3Di_position> end;
    std::unique_ptr<cView3Di_position> clearTo;  // distances in scene units
    std::unique_ptr<cView3Di_position> fullFrom;
};

// Clears the z-buffer of the viewport.
class cZELT3Dclearzbuffer : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Execute(float t, float rel, float frac) override;
};

// Draws the queued transparent polygons.
class cZELT3Dflush : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Execute(float t, float rel, float frac) override;
};

std::unique_ptr<cZELT3Dcommand> NewZELT3Dalpha(cZELTview3D* view);
std::unique_ptr<cZELT3Dcommand> NewZELT3Dtint(cZELTview3D* view);
std::unique_ptr<cZELT3Dcommand> NewZELT3Dwireframed(cZELTview3D* view);
std::unique_ptr<cZELT3Dcommand> NewZELT3Dculling(cZELTview3D* view);
std::unique_ptr<cZELT3Dcommand> NewZELT3Dfog(cZELTview3D* view);
std::unique_ptr<cZELT3Dcommand> NewZELT3Dclearzbuffer(cZELTview3D* view);
std::unique_ptr<cZELT3Dcommand> NewZELT3Dflush(cZELTview3D* view);
