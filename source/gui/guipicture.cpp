/*
 * Implements rectangles, the picture record and the 16-bit drawing primitives. Pictures either own
 * packed, zeroed rows (Create, CopyFrom, GUISaveRect) or borrow rows with a caller-given stride
 * (View). Every primitive addresses rows through the stride and first cuts its rectangle to the
 * picture's bounds, and also to the caller's clip where it takes one.
 */
#include "gui/guipicture.h"

#include <algorithm>
#include <cstring>

#include "molt/moltddrw.h"
#include "textures/picture.h"

namespace {

constexpr int kMaxSide = 8192;

// Clip and picture bounds together.
_tGUIRect Visible(const _tGUIPicture& target, const _tGUIRect& clip, const _tGUIRect& rect) {
    return rect.Intersect(clip).Intersect(target.Bounds());
}

// The highest bit of a channel, cleared by GUIDarken after its shift.
u16 TopBit(int shift, int length) { return length > 0 ? u16(1u << (shift + length - 1)) : 0; }

}  // namespace

_tGUIRect _tGUIRect::Intersect(const _tGUIRect& other) const {
    return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
}

bool _tGUIPicture::Create(int newWidth, int newHeight, int newBpp) {
    Free();
    if (newWidth < 1 || newHeight < 1 || newWidth > kMaxSide || newHeight > kMaxSide || (newBpp != 8 && newBpp != 16))
        return false;
    // Rows are packed without padding.
    stride = newWidth * (newBpp / 8);
    storage.assign(size_t(stride) * size_t(newHeight), 0);
    width = newWidth;
    height = newHeight;
    bpp = newBpp;
    size = stride * newHeight;
    pixels = storage.data();
    return true;
}

void _tGUIPicture::View(void* bits, int newWidth, int newHeight, int newBpp, int newStride) {
    Free();
    // Free runs first, so invalid arguments leave the picture empty. A stride shorter than a row
    // is refused.
    if (!bits || newWidth < 1 || newHeight < 1 || newStride < newWidth * (newBpp / 8)) return;
    pixels = static_cast<u8*>(bits);
    width = newWidth;
    height = newHeight;
    bpp = newBpp;
    stride = newStride;
    size = stride * newHeight;
}

bool _tGUIPicture::CopyFrom(const _tGUIPicture& source) {
    // A self-copy is refused because Create would free the source first.
    if (&source == this || !source.pixels || !Create(source.width, source.height, source.bpp)) return false;
    // Copies row by row because the source may be a view with a larger stride. Each copy moves the
    // new picture's packed row.
    for (int y = 0; y < height; y++) std::memcpy(Row8(y), source.Row8(y), size_t(stride));
    return true;
}

void _tGUIPicture::Free() {
    storage = {};
    pixels = nullptr;
    width = height = bpp = stride = size = 0;
}

u16 GUIColor(int r, int g, int b) { return u16(ScreenColor(u32(r), u32(g), u32(b))); }

void GUIFillRect(_tGUIPicture& target, const _tGUIRect& clip, const _tGUIRect& rect, u16 color) {
    if (!target.Is16()) return;
    const _tGUIRect r = Visible(target, clip, rect);
    if (r.Empty()) return;
    // The corners are inclusive, hence x1 + 1 as the end.
    for (int y = r.y0; y <= r.y1; y++) std::fill(target.Row16(y) + r.x0, target.Row16(y) + r.x1 + 1, color);
}

void GUIFrame(_tGUIPicture& target, const _tGUIRect& clip, const _tGUIRect& rect, int width, u16 color) {
    for (int i = 0; i < width; i++) {
        const _tGUIRect r = rect.Inset(i);
        // Stops once the rings meet: width 5 on a 6-wide square draws rings 0 to 2, because ring 3
        // is empty.
        if (r.Empty()) return;
        GUIFillRect(target, clip, {r.x0, r.y0, r.x1, r.y0}, color);
        GUIFillRect(target, clip, {r.x0, r.y1, r.x1, r.y1}, color);
        GUIFillRect(target, clip, {r.x0, r.y0, r.x0, r.y1}, color);
        GUIFillRect(target, clip, {r.x1, r.y0, r.x1, r.y1}, color);
    }
}

void GUIBevel(_tGUIPicture& target, const _tGUIRect& clip, const _tGUIRect& rect, int width, bool raised) {
    const u16 light = GUIColor(224, 224, 224), dark = GUIColor(64, 64, 64);
    const u16 topLeft = raised ? light : dark, bottomRight = raised ? dark : light;
    for (int i = 0; i < width; i++) {
        const _tGUIRect r = rect.Inset(i);
        if (r.Empty()) return;
        // The bottom and right edges run full length, while the top and left edges stop one short.
        // This way the top-right and bottom-left corner pixels take the bottom-right colour.
        GUIFillRect(target, clip, {r.x0, r.y1, r.x1, r.y1}, bottomRight);
        GUIFillRect(target, clip, {r.x1, r.y0, r.x1, r.y1}, bottomRight);
        GUIFillRect(target, clip, {r.x0, r.y0, r.x1 - 1, r.y0}, topLeft);
        GUIFillRect(target, clip, {r.x0, r.y0, r.x0, r.y1 - 1}, topLeft);
    }
}

void GUIWell(_tGUIPicture& target, const _tGUIRect& clip, const _tGUIRect& rect, int width) {
    GUIFillRect(target, clip, rect.Inset(width), GUIColor(kGUIWell));
    GUIBevel(target, clip, rect, width, false);
}

void GUICopyRect(_tGUIPicture& target, const _tGUIPicture& source, const _tGUIRect& rect) {
    if (!target.Is16() || !source.Is16()) return;
    const _tGUIRect r = rect.Intersect(target.Bounds()).Intersect(source.Bounds());
    if (r.Empty()) return;
    for (int y = r.y0; y <= r.y1; y++)
        std::memcpy(target.Row16(y) + r.x0, source.Row16(y) + r.x0, size_t(r.x1 - r.x0 + 1) * 2);
}

void GUISaveRect(_tGUIPicture& savedArea, const _tGUIPicture& source, const _tGUIRect& rect) {
    savedArea.Free();
    // Free runs first, so an empty rect, a non-16-bit source or a refused size leaves nothing
    // saved.
    if (!source.Is16() || rect.Empty() || !savedArea.Create(rect.x1 - rect.x0 + 1, rect.y1 - rect.y0 + 1, 16)) return;
    const _tGUIRect r = rect.Intersect(source.Bounds());
    if (r.Empty()) return;
    // Only the part inside the source is copied, shifted by the rect's corner. For example, rect
    // (-2, -2, 5, 5) makes an 8 x 8 area whose rows and columns 2..7 receive source 0..5.
    for (int y = r.y0; y <= r.y1; y++)
        std::memcpy(savedArea.Row16(y - rect.y0) + (r.x0 - rect.x0), source.Row16(y) + r.x0, size_t(r.x1 - r.x0 + 1) * 2);
}

void GUIRestoreRect(_tGUIPicture& target, const _tGUIPicture& savedArea, int x, int y) {
    if (!target.Is16() || !savedArea.Is16()) return;
    const _tGUIRect r = savedArea.Bounds().Offset(x, y).Intersect(target.Bounds());
    if (r.Empty()) return;
    // (x, y) is where the area's top-left lands, so passing the saved rect's x0 and y0 puts it
    // back where it was taken.
    for (int ty = r.y0; ty <= r.y1; ty++)
        std::memcpy(target.Row16(ty) + r.x0, savedArea.Row16(ty - y) + (r.x0 - x), size_t(r.x1 - r.x0 + 1) * 2);
}

u16 GUIDarken(u16 pixel) {
    const u16 tops = TopBit(vm_rshift, vm_rlen) | TopBit(vm_gshift, vm_glen) | TopBit(vm_bshift, vm_blen);
    // For a 5-6-5 layout the top bits are 0x8410, so white 0xFFFF becomes 0x7FFF & ~0x8410 =
    // 0x7BEF.
    return u16((pixel >> 1) & ~tops);
}

void GUIDrawPointer(_tGUIPicture& target, int x, int y, const _tGUIPicture& bitmap, const _tGUIPicture* mask) {
    if (!target.Is16()) return;
    // A mask of any depth but 8 is ignored. The mask is clipped separately from the bitmap.
    if (mask && mask->pixels && mask->bpp == 8) {
        const _tGUIRect r = mask->Bounds().Offset(x, y).Intersect(target.Bounds());
        for (int ty = r.y0; ty <= r.y1; ty++) {
            const u8* m = mask->Row8(ty - y);
            u16* row = target.Row16(ty);
            for (int tx = r.x0; tx <= r.x1; tx++)
                if (m[tx - x]) row[tx] = GUIDarken(row[tx]);
        }
    }
    if (!bitmap.Is16()) return;
    const _tGUIRect r = bitmap.Bounds().Offset(x, y).Intersect(target.Bounds());
    for (int ty = r.y0; ty <= r.y1; ty++) {
        const u16* b = bitmap.Row16(ty - y);
        u16* row = target.Row16(ty);
        // Colour 0 leaves the pixel as darkened or untouched.
        for (int tx = r.x0; tx <= r.x1; tx++)
            if (b[tx - x]) row[tx] = b[tx - x];
    }
}
