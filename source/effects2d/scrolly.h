// `scrolly`: a horizontal text scroller over the screen window. The scroll text (a row of
// crazyfont text items, see scrollycollector.h) enters at the right edge and runs to the
// left; each item may fly off on its own path once it has entered.
#pragma once
#include <string>

#include "render/render3d.h"
#include "timeline/command.h"

struct _tScrollText;
struct _tFont;

class cZELTscrolly : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    // One glyph as drawn: its font texture index and quad.
    struct Glyph {
        const _tFont* font;
        int texture;
        render::TLVertex quad[4];
    };
    // Every visible glyph at rel, in drawing order.
    void Layout(float rel, std::vector<Glyph>& out);

    _tScrollText* text = nullptr;  // the collector's
    std::unique_ptr<cView3Di_position> speed, y, tint, wave;
    std::unique_ptr<cView3Di_enum> filter, transparency;

private:
    std::vector<Glyph> glyphs;
};
