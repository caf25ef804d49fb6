/*
 * Loads a font from a PCX whose first row splits it into glyphs, rescales fonts by area averaging,
 * and draws text by adding colour values to 16-bit pixels. A font is filled by LoadGUIFont or
 * ScaleGUIFont, and a _tGUITextColor table is built once per colour. DrawGUIText then looks each
 * glyph up by byte value and saturates every channel separately, using masks built from the video
 * mode's shifts and lengths.
 */
#include "gui/guifont.h"

#include <algorithm>

#include "molt/moltddrw.h"
#include "textures/pcx.h"

namespace {

constexpr int kPcxHeaderSize = 128;
constexpr u8 kSeparator = 255;
constexpr int kMaxScaledHeight = 1024;

// The dialog font's characters, in the order of its picture (Latin-1 bytes).
const char kGUICharset[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC4\xD6\xDC"
    "abcdefghijklmnopqrstuvwxyz\xE4\xF6\xFC\xDF"
    "1234567890,;.:-_#'+*~\xB4`?=()[]{}/\\&%$\xA7\"!^\xB0<>| @";

// Only 8-bit, single-plane, run-length coded ZSoft pictures are fonts.
bool IsFontPicture(const char* fileName) {
    u8 header[kPcxHeaderSize];
    std::vector<u8> rest;
    if (!ReadPictureFile(fileName, header, kPcxHeaderSize, rest)) return false;
    return header[0] == 10 && header[1] > 4 && header[2] == 1 && header[3] == 8 && header[65] == 1;
}

// Length of the overlap of [a0, a1) and [b0, b1).
long long Overlap(long long a0, long long a1, long long b0, long long b1) {
    return std::max(0LL, std::min(a1, b1) - std::max(a0, b0));
}

// A run of length one-bits starting at shift: shift 11 and length 5 give 0xF800. An absent channel
// gives 0.
u16 ChannelMask(int shift, int length) { return length > 0 ? u16(((1u << length) - 1) << shift) : 0; }

}  // namespace

void _tGUIFont::Free() {
    height = 0;
    for (auto& glyph : glyphs) glyph.reset();
}

bool LoadGUIFont(const char* fileName, std::string_view charset, _tGUIFont& font) {
    font.Free();
    _tBitmap picture;
    if (!IsFontPicture(fileName) || !ReadIndexPCX(fileName, picture)) return false;
    const int width = picture.width, height = picture.height;
    const u8* pixels = picture.data.data();
    int x = 0;
    for (char c : charset) {
        int run = 0;
        while (x + run < width && pixels[x + run] != kSeparator) run++;
        if (run > 0) {
            auto glyph = std::make_unique<_tGUIGlyph>();
            glyph->width = run;
            glyph->bitmap.assign(size_t(run) * size_t(height), 0);
            // Starts at row 1, so each glyph's top row stays 0, which is transparent.
            for (int y = 1; y < height; y++)
                std::copy_n(pixels + size_t(y) * size_t(width) + size_t(x), run, glyph->bitmap.data() + size_t(y) * size_t(run));
            font.glyphs[u8(c)] = std::move(glyph);
        }
        // Skips the separator. A character whose run is 0 (two separators in a row, or the row
        // used up) gets no glyph, and the clamp keeps later characters at the edge.
        x = std::min(width, x + run + 1);
    }
    font.height = height;
    return true;
}

bool LoadDialogFont(_tGUIFont& font) {
    return LoadGUIFont("fonts\\arial.pcx", kGUICharset, font) && font.height >= 2;
}

bool ScaleGUIFont(const _tGUIFont& source, int newHeight, _tGUIFont& scaled) {
    // Writing into the source would free it before it is read.
    if (&source == &scaled) return false;
    scaled.Free();
    const int h = source.height;
    if (h < 1 || newHeight < 1 || newHeight > kMaxScaledHeight) return false;
    for (int c = 0; c < _tGUIFont::kGlyphCount; c++) {
        const _tGUIGlyph* glyph = source.glyphs[size_t(c)].get();
        if (!glyph) continue;
        const int w = glyph->width;
        // A 10-wide glyph of a 16-high font becomes (80 + 8) / 16 = 5 wide at height 8.
        const int newWidth = std::max(1, (w * newHeight + h / 2) / h);
        auto out = std::make_unique<_tGUIGlyph>();
        out->width = newWidth;
        out->bitmap.assign(size_t(newWidth) * size_t(newHeight), 0);
        // In units where a source pixel is newWidth x newHeight and a destination pixel w x h.
        const long long area = (long long)w * h;
        for (int dy = 0; dy < newHeight; dy++) {
            const long long top = (long long)dy * h, bottom = top + h;
            for (int dx = 0; dx < newWidth; dx++) {
                const long long left = (long long)dx * w, right = left + w;
                long long sum = 0;
                // Visits only the source pixels whose span meets this one. With w 10, h 16 and a 5
                // x 8 output, pixel (0, 0) spans [0, 10) x [0, 16) and meets source pixels 0..1 by
                // 0..1, each overlapping 5 x 8 = 40 units, which sum to the area of 160.
                for (long long sy = top / newHeight; sy * newHeight < bottom && sy < h; sy++) {
                    const long long oy = Overlap(top, bottom, sy * newHeight, (sy + 1) * newHeight);
                    for (long long sx = left / newWidth; sx * newWidth < right && sx < w; sx++) {
                        const long long ox = Overlap(left, right, sx * newWidth, (sx + 1) * newWidth);
                        sum += glyph->bitmap[size_t(sy * w + sx)] * ox * oy;
                    }
                }
                // Dividing by the area gives the average, rounded to nearest.
                out->bitmap[size_t(dy) * size_t(newWidth) + size_t(dx)] = u8((sum + area / 2) / area);
            }
        }
        scaled.glyphs[size_t(c)] = std::move(out);
    }
    scaled.height = newHeight;
    return true;
}

int GUITextWidth(const _tGUIFont* font, std::string_view text) {
    if (!font) return 0;
    int width = 0;
    for (char c : text)
        if (const _tGUIGlyph* glyph = font->Glyph(c)) width += glyph->width;
    return width;
}

namespace {

// The table for a colour whose intensity i adds (c * i) >> halving before the cut to the
// channel's length.
void BuildTable(std::array<u16, 256>& entry, u8 r, u8 g, u8 b, int halving) {
    auto channel = [halving](int c, int i, int shift, int length) {
        // For a 5-bit channel and Build, c = i = 255 gives (65025 >> 9) >> 3 = 15 of 31.
        // BuildFull's >> 8 gives 254 >> 3 = 31.
        return length > 0 ? u32(((c * i) >> halving) >> (8 - length) << shift) : 0u;
    };
    for (int i = 0; i < 256; i++)
        entry[size_t(i)] = u16(channel(r, i, vm_rshift, vm_rlen) | channel(g, i, vm_gshift, vm_glen) |
                               channel(b, i, vm_bshift, vm_blen));
}

}  // namespace

void _tGUITextColor::Build(u8 r, u8 g, u8 b) { BuildTable(entry, r, g, b, 9); }

void _tGUITextColor::BuildFull(u8 r, u8 g, u8 b) { BuildTable(entry, r, g, b, 8); }

void DrawGUIText(_tGUIPicture& target, const _tGUIRect& clip, int x, int y, const _tGUIFont* font,
                 std::string_view text, const _tGUITextColor& color) {
    if (!font || !target.Is16()) return;
    const _tGUIRect visible = clip.Intersect(target.Bounds());
    if (visible.Empty()) return;
    const u16 masks[3] = {ChannelMask(vm_rshift, vm_rlen), ChannelMask(vm_gshift, vm_glen), ChannelMask(vm_bshift, vm_blen)};
    const int y0 = std::max(y, visible.y0), y1 = std::min(y + font->height - 1, visible.y1);
    for (char c : text) {
        const _tGUIGlyph* glyph = font->Glyph(c);
        if (!glyph) continue;
        const int x0 = std::max(x, visible.x0), x1 = std::min(x + glyph->width - 1, visible.x1);
        for (int ty = y0; ty <= y1; ty++) {
            const u8* source = glyph->bitmap.data() + size_t(ty - y) * size_t(glyph->width);
            u16* row = target.Row16(ty);
            for (int tx = x0; tx <= x1; tx++) {
                const u8 intensity = source[tx - x];
                if (!intensity) continue;
                const u32 add = color.entry[intensity];
                u32 sum = 0;
                // An add can carry past a channel, so the sum is capped at the mask: with red at
                // 0xF800, 0xF000 plus 0x1000 gives 0x10000, which is cut to 0xF800.
                for (u16 mask : masks) sum |= std::min<u32>((row[tx] & mask) + (add & mask), mask);
                row[tx] = u16(sum);
            }
        }
        x += glyph->width;
        // Once the pen passes the clip's right edge, no later glyph can show.
        if (x > visible.x1) break;
    }
}
