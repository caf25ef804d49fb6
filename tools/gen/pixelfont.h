// Our own small pixel font: the glyphs every generated font and lettering is drawn from.
#pragma once
#include <cstdint>
#include <string>

#include "imagewrite.h"

namespace gen {

// Every glyph lies on a grid of this many rows: two for accents, seven for capitals, two for
// descenders.
constexpr int kGlyphRows = 11;
constexpr int kCapTop = 2;
constexpr int kBaseRow = 8;

// True when the font has a glyph for the Latin-1 code.
bool HasGlyph(uint8_t code);

// The glyph as a mask of 0/1 pixels, kGlyphRows * scale high and (columns + 1) * scale wide
// (one column of spacing on the right). Scales of 2 and 4 round the staircases of diagonals.
// An unknown code gives an empty mask of width 0.
IndexImage GlyphMask(uint8_t code, int scale);

// A line of Latin-1 text as one mask; unknown characters are skipped.
IndexImage TextMask(const std::string& text, int scale);

}  // namespace gen
