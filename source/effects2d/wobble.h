// `wobble`: a texture over the screen window on a grid whose texture coordinates swing in
// sine waves, optionally zoomed and turned.
#pragma once
#include <vector>

#include "render/render3d.h"
#include "timeline/command.h"

struct _tTexture;

class cZELTwobble : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    _tTexture* texture = nullptr;  // the collector's
    std::unique_ptr<cView3Di_position> tint, resolution, zoom, angle;
    std::unique_ptr<cView3Di_position> tuadd, tumul, tvadd, tvmul, sumul, svmul;
    std::unique_ptr<cView3Di_enum> filter, transparency;

private:
    std::vector<render::TLVertex> vertices;
};
