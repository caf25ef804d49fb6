// `rotozoomer`: a texture over the whole screen window, turned and zoomed about its centre,
// with optional motion-blur passes at earlier and later times.
#pragma once
#include <vector>

#include "timeline/command.h"

struct _tTexture;

class cZELTrotozoomer : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    struct BlurPass {
        float time;
        float weight;
    };
    // The passes at rel in drawing order: the backward ones, the main pass, the forward ones.
    std::vector<BlurPass> Passes(float rel);

    _tTexture* texture = nullptr;  // the collector's
    std::unique_ptr<cView3Di_position> tint, zoom, angle;
    std::unique_ptr<cView3Di_position> blurForwardCount, blurForwardStep, blurBackwardCount, blurBackwardStep;
    std::unique_ptr<cView3Di_enum> filter, clamp, transparency, dither;

private:
    bool Pass(float time, float weight);
};
