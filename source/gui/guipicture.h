// The dialog's 16-bit drawing: the GUI picture record (saved screen contents, the menu
// background, the pointer images, or a view of the locked screen surface) and the clipped
// primitives the elements draw with. Pixels follow the video mode's channel masks.
#pragma once
#include <cstddef>
#include <vector>

#include "base/types.h"

// A rectangle with inclusive corners; empty when x1 < x0 or y1 < y0.
struct _tGUIRect {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;

    bool Empty() const { return x1 < x0 || y1 < y0; }
    bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    _tGUIRect Offset(int dx, int dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
    _tGUIRect Inset(int d) const { return {x0 + d, y0 + d, x1 - d, y1 - d}; }
    _tGUIRect Intersect(const _tGUIRect& other) const;
};

struct _tGUIPicture {
    int width = 0, height = 0;
    int bpp = 0;     // bits per pixel: 16 for screen pictures, 8 for masks
    int stride = 0;  // bytes from one row to the next
    int size = 0;    // stride x height
    u8* pixels = nullptr;

    _tGUIPicture() = default;
    // The pixel pointer may point into the owned storage: no copies behind the owner's back.
    _tGUIPicture(const _tGUIPicture&) = delete;
    _tGUIPicture& operator=(const _tGUIPicture&) = delete;

    // Owned, zeroed pixels; false (and empty) for a size out of 1..8192 or a depth other
    // than 8 or 16.
    bool Create(int newWidth, int newHeight, int newBpp);
    // Borrowed pixels, such as a locked surface; the caller keeps them alive.
    void View(void* bits, int newWidth, int newHeight, int newBpp, int newStride);
    // An owned copy of source; false when the source is empty.
    bool CopyFrom(const _tGUIPicture& source);
    void Free();

    bool Is16() const { return pixels && bpp == 16; }
    _tGUIRect Bounds() const { return {0, 0, width - 1, height - 1}; }
    u16* Row16(int y) const { return reinterpret_cast<u16*>(pixels + std::size_t(y) * std::size_t(stride)); }
    u8* Row8(int y) const { return pixels + std::size_t(y) * std::size_t(stride); }

private:
    std::vector<u8> storage;
};

// An 8-bit colour in the video mode's pixel format.
u16 GUIColor(int r, int g, int b);

// The dialog's own colours. Text is added to what lies below, so faces stay dark.
struct _tGUIShade {
    u8 r, g, b;
};
inline constexpr _tGUIShade kGUIFace{40, 44, 60};         // buttons, tabs
inline constexpr _tGUIShade kGUIFacePressed{24, 26, 36};  // pressed buttons, active tabs' rows
inline constexpr _tGUIShade kGUIWell{12, 12, 20};         // lists, tracks, boxes
inline constexpr _tGUIShade kGUISelection{48, 64, 128};   // the selected row
inline constexpr _tGUIShade kGUIThumb{128, 128, 128};     // scroll bar thumbs
inline u16 GUIColor(const _tGUIShade& shade) { return GUIColor(shade.r, shade.g, shade.b); }

// Every primitive draws only inside clip and the picture, and only on 16-bit pictures.
void GUIFillRect(_tGUIPicture& target, const _tGUIRect& clip, const _tGUIRect& rect, u16 color);
// A frame `width` pixels wide just inside rect.
void GUIFrame(_tGUIPicture& target, const _tGUIRect& clip, const _tGUIRect& rect, int width, u16 color);
// A bevel `width` pixels wide just inside rect: light top and left edges when raised, dark
// ones when lowered.
void GUIBevel(_tGUIPicture& target, const _tGUIRect& clip, const _tGUIRect& rect, int width, bool raised);
// A sunken area: the well colour inside a lowered bevel `width` pixels wide.
void GUIWell(_tGUIPicture& target, const _tGUIRect& clip, const _tGUIRect& rect, int width);
// Copies the rect of source to the same place of target (both 16-bit).
void GUICopyRect(_tGUIPicture& target, const _tGUIPicture& source, const _tGUIRect& rect);
// Copies the rect of source into savedArea (owned, the rect's size; parts outside the source
// stay 0).
void GUISaveRect(_tGUIPicture& savedArea, const _tGUIPicture& source, const _tGUIRect& rect);
// Puts a saved area back at (x, y).
void GUIRestoreRect(_tGUIPicture& target, const _tGUIPicture& savedArea, int x, int y);

// The pixel at half brightness: shifted down one bit with the top bit of every channel
// cleared, so no channel's low bit spills into the next one.
u16 GUIDarken(u16 pixel);
// The mouse pointer with its top-left corner at (x, y): the pixels under mask value 1 are
// darkened, then the bitmap is copied with colour 0 transparent.
void GUIDrawPointer(_tGUIPicture& target, int x, int y, const _tGUIPicture& bitmap, const _tGUIPicture* mask);
