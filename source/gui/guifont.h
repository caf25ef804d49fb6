// The dialog's bitmap font: one 8-bit intensity bitmap per character byte, drawn additively
// in a colour through a table of 16-bit pixel values.
#pragma once
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "gui/guipicture.h"

struct _tGUIGlyph {
    int width = 0;
    std::vector<u8> bitmap;  // width x font height, 0 transparent, 1..255 coverage
};

struct _tGUIFont {
    static constexpr int kGlyphCount = 256;

    int height = 0;
    int glyphCount = kGlyphCount;
    std::array<std::unique_ptr<_tGUIGlyph>, kGlyphCount> glyphs;  // by byte value; null: none

    const _tGUIGlyph* Glyph(char c) const { return glyphs[u8(c)].get(); }
    void Free();
};

// Reads an 8-bit, single-plane, run-length coded PCX through the file lookup: glyph height is
// the picture's height; in the first row the glyphs are separated by pixels of value 255, one
// run per character of charset in order; the glyphs' intensities come from the rows below
// (the separator row itself carries none). False, with the font empty, when the file is
// missing or not such a picture.
bool LoadGUIFont(const char* fileName, std::string_view charset, _tGUIFont& font);
// The dialog's own font, fonts\arial.pcx; false, as LoadGUIFont, or when its glyphs are
// lower than 2 pixels.
bool LoadDialogFont(_tGUIFont& font);
// A copy of source at another glyph height: each glyph is box-filtered (every destination
// pixel is the area-weighted average of the source pixels it covers) and its width scaled in
// proportion. False for a height out of 1..1024 or an empty source.
bool ScaleGUIFont(const _tGUIFont& source, int newHeight, _tGUIFont& scaled);

// Sum of the glyph widths of the characters that have a glyph.
int GUITextWidth(const _tGUIFont* font, std::string_view text);

// For one colour, entry i is the 16-bit value that glyph intensity i adds: per channel of
// the video mode ((c * i) >> 9) >> (8 - length) << shift.
struct _tGUITextColor {
    std::array<u16, 256> entry{};
    void Build(u8 r, u8 g, u8 b);
    // As bright as the colour itself: full coverage adds (r, g, b), not half of it.
    void BuildFull(u8 r, u8 g, u8 b);
};

// Draws text with its top-left corner at (x, y), adding the colour's entry for every glyph
// pixel of intensity above 0, channel by channel and saturating at each channel's maximum.
// Only pixels inside clip and the picture are touched.
void DrawGUIText(_tGUIPicture& target, const _tGUIRect& clip, int x, int y, const _tGUIFont* font,
                 std::string_view text, const _tGUITextColor& color);
