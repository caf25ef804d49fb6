// Test support for the dialog toolkit: a 16-bit screen without a display, block fonts of
// known glyph sizes, and pointer and key events.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "gui/events.h"
#include "gui/guifont.h"
#include "gui/guipicture.h"
#include "textures/picturefiles.h"

namespace guitest {

// A cleared 16-bit picture with the video mode set to 5-6-5 (or 5-5-5).
struct Screen {
    _tGUIPicture picture;
    Screen(int width, int height, bool rgb555 = false) {
        picturetest::SetScreen(width, height, rgb555);
        picture.Create(width, height, 16);
    }
    u16 At(int x, int y) const { return picture.Row16(y)[x]; }
    // How many pixels differ from 0 inside the rectangle.
    int Lit(const _tGUIRect& r) const {
        int count = 0;
        for (int y = r.y0; y <= r.y1; y++)
            for (int x = r.x0; x <= r.x1; x++) count += At(x, y) != 0;
        return count;
    }
};

// Every printable character a solid block `width` pixels wide of the given intensity; the
// space is as wide and fully transparent.
inline std::unique_ptr<_tGUIFont> BlockFont(int height, int width, u8 intensity = 255) {
    auto font = std::make_unique<_tGUIFont>();
    font->height = height;
    for (int c = 0x20; c < 0x7F; c++) {
        auto glyph = std::make_unique<_tGUIGlyph>();
        glyph->width = width;
        glyph->bitmap.assign(size_t(width * height), c == ' ' ? 0 : intensity);
        font->glyphs[size_t(c)] = std::move(glyph);
    }
    return font;
}

inline _tDDLGEvent Pointer(int kind, int x, int y, int button = 0) {
    _tDDLGEvent e;
    e.kind = kind;
    e.button = button;
    e.x = x;
    e.y = y;
    return e;
}
inline _tDDLGEvent Press(int x, int y) { return Pointer(kDDLGButtonDown, x, y); }
inline _tDDLGEvent Release(int x, int y) { return Pointer(kDDLGButtonUp, x, y); }
inline _tDDLGEvent Move(int x, int y) { return Pointer(kDDLGMove, x, y); }
inline _tDDLGEvent Wheel(int x, int y, int notches) {
    _tDDLGEvent e = Pointer(kDDLGWheel, x, y);
    e.wheel = notches;
    return e;
}
inline _tDDLGEvent Key(int kind, int scanCode) {
    _tDDLGEvent e;
    e.kind = kind;
    e.key = scanCode;
    return e;
}

}  // namespace guitest
