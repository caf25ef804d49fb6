// `sprite`: a textured quad with its own size, position, rotation in the screen plane, a
// perspective turn about the X and Y axes, distortion, per-corner positions and offsets, and
// blur passes (motion, radial and gaussian) drawn as fainter copies beneath it.
#pragma once
#include "render/render3d.h"
#include "timeline/command.h"

struct _tTexture;

class cZELTsprite : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    // The quad's four corners (top-left, top-right, bottom-right, bottom-left) in screen
    // coordinates at a time, before any blur pass moves them; rhw carries the perspective.
    void Corners(float time, render::TLVertex out[4]);

    _tTexture* texture = nullptr;  // the collector's
    std::unique_ptr<cView3Di_position> position, tint, size, width, height;
    std::unique_ptr<cView3Di_position> rotateX, rotateY, rotateZ;  // degrees
    std::unique_ptr<cView3Di_position> distort[3];                 // shear x, shear y, taper
    std::unique_ptr<cView3Di_position> ymul, alphamul, culling;
    std::unique_ptr<cView3Di_position> vertex[4], vertexAdd[4];
    std::unique_ptr<cView3Di_position> blurForwardCount, blurForwardStep, blurBackwardCount, blurBackwardStep;
    std::unique_ptr<cView3Di_position> radialCount, radialStep, radialCentre;
    std::unique_ptr<cView3Di_position> gaussianCount, gaussianSpread, gaussianDeviation;
    std::unique_ptr<cView3Di_enum> filter, transparency, dither;

private:
    // One copy of the quad: corners at `time`, scaled by `scale` about (cx, cy), moved by
    // (dx, dy), alpha times weight.
    bool Pass(float time, float weight, float scale, float cx, float cy, float dx, float dy);
};
