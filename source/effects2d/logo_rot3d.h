// `logo_rot3d`: a texture on a quad that swings across the screen window, tilting and
// shearing as if it turned in space.
#pragma once
#include "render/render3d.h"
#include "timeline/command.h"

struct _tTexture;

class cZELTlogo_rot3d : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    // The quad at rel, as drawn.
    static void Quad(float rel, render::TLVertex out[4]);

    _tTexture* texture = nullptr;  // the collector's
};
