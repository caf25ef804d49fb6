/*
 * Draws font pictures from GlyphMask glyph masks. DemoFontSheet lays out every character of
 * kDemoFontText in one row. It fills set pixels with a vertical three-colour gradient plus light
 * and dark rims, rings them with an outline colour and closes each cell with a magenta column on
 * black. GuiFontSheet renders each character of kGuiFontText at scale 8, halves it into 8-bit
 * coverage and places the glyphs side by side below a marker row. Mix blends colours with rounding
 * and forces alpha to 255.
 */
#include "fonts.h"

#include <algorithm>

#include "pixelfont.h"

namespace gen {

const std::string kDemoFontText = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!\"$%&/:()[]{}?\xDF\\\xC4\xD6\xDC#'*+~.,;-_<>| ";

const std::string kGuiFontText =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC4\xD6\xDC"
    "abcdefghijklmnopqrstuvwxyz\xE4\xF6\xFC\xDF"
    "1234567890,;.:-_#'+*~\xB4`?=()[]{}/\\&%$\xA7\"!^\xB0<>| @";

namespace {

RGBA Mix(RGBA a, RGBA b, float t) {
    // Rounded linear blend: mixing 0 and 255 at t=0.5 gives 127.5 + 0.5, stored as 128.
    auto m = [t](uint8_t x, uint8_t y) { return uint8_t(float(x) + (float(y) - float(x)) * t + 0.5f); };
    return RGBA{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

// Never pure black: black is the transparent background of a font picture.
RGBA Opaque(RGBA c) {
    if (c.r == 0 && c.g == 0 && c.b == 0) c.b = 1;
    return c;
}

}  // namespace

Image DemoFontSheet(const FontStyle& style) {
    const int s = style.scale, o = style.outline;
    // The glyph grid height plus the outline on both sides. Each cell is g.width + 2*outline wide,
    // plus one magenta column.
    const int height = kGlyphRows * s + 2 * o;
    std::vector<IndexImage> glyphs;
    int width = 0;
    for (char ch : kDemoFontText) {
        // The cast turns characters above 127 into positive codes instead of negative chars.
        glyphs.push_back(GlyphMask(uint8_t(ch), s));
        width += glyphs.back().width + 2 * o + 1;
    }
    Image sheet(width, height, RGBA{0, 0, 0, 255});
    const RGBA magenta{255, 0, 255, 255};
    // The gradient runs from the cap top to the bottom of the baseline row. t is clamped, so
    // pixels above get `top` and pixels below get `bottom`.
    const float capTop = float(kCapTop * s + o), capBottom = float((kBaseRow + 1) * s + o);
    int x0 = 0;
    for (const IndexImage& g : glyphs) {
        const int cellWidth = g.width + 2 * o;
        auto set = [&](int x, int y) {  // cell coordinates
            // Cell coordinates are shifted by the outline, and anything outside the glyph counts
            // as unset.
            int gx = x - o, gy = y - o;
            return gx >= 0 && gy >= 0 && gx < g.width && gy < g.height && g.at(gx, gy);
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < cellWidth; ++x) {
                RGBA c{0, 0, 0, 255};
                if (set(x, y)) {
                    float t = (float(y) - capTop) / (capBottom - capTop);
                    t = std::clamp(t, 0.0f, 1.0f);
                    // The first half blends top into middle and the second blends middle into
                    // bottom; t=0.25 gives Mix(top, middle, 0.5).
                    c = t < 0.5f ? Mix(style.top, style.middle, t * 2) : Mix(style.middle, style.bottom, t * 2 - 1);
                    // A light rim on upper edges and a darker one on lower edges give relief.
                    if (!set(x, y - s / 2 - 1))
                        c = Mix(c, RGBA{255, 255, 255, 255}, 0.45f);
                    else if (!set(x, y + s / 2 + 1))
                        c = Mix(c, RGBA{0, 0, 0, 255}, 0.35f);
                } else {
                    bool near = false;
                    for (int dy = -o; dy <= o && !near; ++dy)
                        for (int dx = -o; dx <= o && !near; ++dx)
                            if (dx * dx + dy * dy <= o * o + o && set(x + dx, y + dy)) near = true;
                    if (near) c = style.edge;
                }
                sheet.at(x0 + x, y) = (c.r | c.g | c.b) ? Opaque(c) : c;
            }
        x0 += cellWidth;
        for (int y = 0; y < height; ++y) sheet.at(x0, y) = magenta;
        ++x0;
    }
    return sheet;
}

IndexImage GuiFontSheet() {
    // Drawn at twice the size and halved, so edges carry intermediate coverage.
    std::vector<IndexImage> glyphs;
    int width = 0;
    for (char ch : kGuiFontText) {
        IndexImage big = GlyphMask(uint8_t(ch), 8);
        // Halving truncates, so an odd last row or column of the large mask is dropped.
        IndexImage g(big.width / 2, big.height / 2);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                int sum = big.at(2 * x, 2 * y) + big.at(2 * x + 1, 2 * y) + big.at(2 * x, 2 * y + 1) +
                          big.at(2 * x + 1, 2 * y + 1);
                // Averages a 2x2 block. For a mask of 0s and 1s, 0 to 4 set pixels give 0, 63,
                // 127, 191 or 255.
                g.at(x, y) = uint8_t(sum * 255 / 4);
            }
        width += g.width + 1;
        glyphs.push_back(std::move(g));
    }
    IndexImage sheet(width, kGlyphRows * 4 + 1);
    int x0 = 0;
    for (const IndexImage& g : glyphs) {
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) sheet.at(x0 + x, y + 1) = g.at(x, y);
        x0 += g.width;
        // Row 0 stays 0 above glyph pixels and gets 255 in each gap column, marking where each
        // glyph ends; glyph rows start at y=1.
        sheet.at(x0, 0) = 255;
        ++x0;
    }
    return sheet;
}

}  // namespace gen
