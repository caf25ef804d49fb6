// Font pictures: the demo's bitmap fonts and the setup dialog's GUI font.
#pragma once
#include <string>

#include "imagewrite.h"

namespace gen {

// The characters of a demo font picture, left to right, as the font loader expects them by
// default (Latin-1).
extern const std::string kDemoFontText;

// The GUI font's character set, in order (Latin-1, 105 characters).
extern const std::string kGuiFontText;

struct FontStyle {
    int scale;                 // pixels per grid cell
    int outline;               // outline width in pixels
    RGBA top, middle, bottom;  // fill gradient over the capital height
    RGBA edge;                 // outline colour
};

// A demo font: all glyphs in one row, each followed by a magenta column, on black.
Image DemoFontSheet(const FontStyle& style);

// The GUI font: 8-bit intensities; the first row is 0 over every glyph and 255 after it.
IndexImage GuiFontSheet();

}  // namespace gen
