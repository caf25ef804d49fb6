/*
 * Tests for render::Surface: the size limits of Create, the bit masks of each format, Lock and
 * Unlock, clipped Fill, Blt with clipping, overlap and stretching, the lost state, and converting
 * pixels to 32-bit ARGB. The helpers At and Number reach pixels through Memory() and Pitch(), so
 * they fit only the 16-bit formats. Number gives each pixel a distinct, nonzero value, and a new
 * surface reads as 0 in these tests. So any 0 in a destination marks a pixel that was left
 * untouched.
 */
#include "render/display.h"

#include <gtest/gtest.h>

namespace {

using render::Rect;
using render::Surface;
using render::SurfaceFormat;

// Rows are stepped by Pitch() in bytes, not by width, so any padding at the end of a row is
// skipped.
u16 At(const Surface& s, int x, int y) { return reinterpret_cast<const u16*>(s.Memory() + y * s.Pitch())[x]; }

// Fills every pixel with a value naming its position.
void Number(Surface& s) {
    // Pixel (x, y) gets y*256 + x + 1, so (2, 1) becomes 259; the +1 keeps pixel (0, 0) apart from
    // a cleared 0.
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            reinterpret_cast<u16*>(s.Memory() + y * s.Pitch())[x] = u16(y * 256 + x + 1);
}

TEST(Surface, CreateRejectsBadSizes) {
    EXPECT_EQ(Surface::Create(0, 10, SurfaceFormat::Rgb565), nullptr);
    EXPECT_EQ(Surface::Create(10, -1, SurfaceFormat::Rgb565), nullptr);
    EXPECT_EQ(Surface::Create(Surface::kMaxSize + 1, 1, SurfaceFormat::Rgb565), nullptr);
    auto s = Surface::Create(3, 2, SurfaceFormat::Z24S8);
    ASSERT_NE(s, nullptr);
    // Three Z24S8 pixels of 4 bytes each give a row of 12 bytes.
    EXPECT_EQ(s->Pitch(), 12);
    EXPECT_TRUE(render::IsDepthFormat(s->Format()));
}

TEST(Surface, FormatsDescribeTheirMasks) {
    struct Case {
        SurfaceFormat format;
        u32 r, g, b, a;
    };
    const Case cases[] = {
        {SurfaceFormat::Rgb565, 0xF800, 0x07E0, 0x001F, 0},
        {SurfaceFormat::Xrgb1555, 0x7C00, 0x03E0, 0x001F, 0},
        {SurfaceFormat::Argb4444, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {SurfaceFormat::Argb1555, 0x7C00, 0x03E0, 0x001F, 0x8000},
    };
    for (const Case& c : cases) {
        const render::PixelFormat f = render::DescribeFormat(c.format);
        EXPECT_EQ(f.bitCount, 16);
        EXPECT_TRUE(f.rgb);
        EXPECT_EQ(f.redMask, c.r);
        EXPECT_EQ(f.greenMask, c.g);
        EXPECT_EQ(f.blueMask, c.b);
        EXPECT_EQ(f.alphaMask, c.a);
    }
    // The texture formats number five, and Pal8 comes first.
    ASSERT_EQ(render::TextureFormats().size(), 5u);
    EXPECT_EQ(render::TextureFormats()[0], SurfaceFormat::Pal8);
    EXPECT_TRUE(render::DescribeFormat(SurfaceFormat::Pal8).palettized);
    EXPECT_EQ(render::DescribeFormat(SurfaceFormat::Z24S8).stencilBits, 8);
}

TEST(Surface, LockGivesRectangleAndPitch) {
    auto s = Surface::Create(8, 4, SurfaceFormat::Rgb565);
    void* bits;
    int pitch;
    const Rect r{2, 1, 5, 3};
    // bits points at the rectangle's top-left pixel (2, 1), and the pitch is still a whole 8-pixel
    // row of 16 bytes.
    ASSERT_EQ(s->Lock(&r, &bits, &pitch), DD_OK);
    EXPECT_EQ(pitch, 16);
    static_cast<u16*>(bits)[0] = 0x1234;
    EXPECT_EQ(s->Unlock(), DD_OK);
    EXPECT_EQ(At(*s, 2, 1), 0x1234);
    // A second Unlock with no Lock in between is an error.
    EXPECT_EQ(s->Unlock(), DDERR_NOTLOCKED);
    const Rect outside{6, 0, 9, 1};
    // Lock rejects a rectangle that passes the right edge (9 > 8) instead of clipping it, unlike
    // Fill.
    EXPECT_EQ(s->Lock(&outside, &bits, &pitch), DDERR_INVALIDRECT);
}

TEST(Surface, FillIsClippedToTheSurface) {
    auto s = Surface::Create(6, 5, SurfaceFormat::Rgb565);
    const Rect r{-3, 3, 2, 99};
    // {-3, 3, 2, 99} is clipped to the 6x5 surface: columns 0 and 1 of rows 3 and 4.
    ASSERT_EQ(s->Fill(&r, 0xABCD), DD_OK);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(At(*s, x, y), (x < 2 && y >= 3) ? 0xABCD : 0) << x << "," << y;
    auto z = Surface::Create(2, 2, SurfaceFormat::Z32);
    ASSERT_EQ(z->Fill(nullptr, 0x89ABCDEFu), DD_OK);
    // A Z32 fill stores the full 32-bit value; index 3 is the last pixel of the 2x2 surface.
    EXPECT_EQ(reinterpret_cast<const u32*>(z->Memory())[3], 0x89ABCDEFu);
}

TEST(Surface, BltCopiesWithClipping) {
    struct Case {
        const char* name;
        Rect dest, src;
    };
    // Each dest and source rectangle has the same size, so only clipping is tested, with no
    // stretching.
    const Case cases[] = {
        {"inside", {1, 1, 4, 3}, {0, 0, 3, 2}},
        {"dest off left and top", {-2, -1, 3, 3}, {1, 1, 6, 5}},
        {"dest off right and bottom", {6, 5, 10, 9}, {0, 0, 4, 4}},
        {"source off its edges", {0, 0, 5, 4}, {-2, -1, 3, 3}},
    };
    for (const Case& c : cases) {
        auto src = Surface::Create(8, 6, SurfaceFormat::Rgb565);
        auto dst = Surface::Create(8, 6, SurfaceFormat::Rgb565);
        Number(*src);
        ASSERT_EQ(dst->Blt(&c.dest, *src, &c.src), DD_OK) << c.name;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                // Each dest pixel reads the source at the same offset. With "dest off left and
                // top", dst (0, 0) maps to src (3, 2), which holds 2*256 + 3 + 1 = 516.
                const int sx = x - c.dest.left + c.src.left, sy = y - c.dest.top + c.src.top;
                const bool inDest = x >= c.dest.left && x < c.dest.right && y >= c.dest.top && y < c.dest.bottom;
                const bool inSrc = sx >= 0 && sx < 8 && sy >= 0 && sy < 6;
                const u16 expected = inDest && inSrc ? u16(sy * 256 + sx + 1) : 0;
                EXPECT_EQ(At(*dst, x, y), expected) << c.name << " at " << x << "," << y;
            }
    }
}

TEST(Surface, BltWithinOneSurfaceHandlesOverlap) {
    auto s = Surface::Create(4, 6, SurfaceFormat::Rgb565);
    Number(*s);
    const Rect src{0, 0, 4, 4}, dest{0, 2, 4, 6};
    // Source rows 0 to 3 move to rows 2 to 5. Copying from the top down would overwrite source
    // rows 2 and 3 before they were read.
    ASSERT_EQ(s->Blt(&dest, *s, &src), DD_OK);
    for (int y = 2; y < 6; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(*s, x, y), u16((y - 2) * 256 + x + 1));
}

TEST(Surface, BltStretchesByNearestPixel) {
    auto src = Surface::Create(2, 2, SurfaceFormat::Rgb565);
    auto dst = Surface::Create(4, 4, SurfaceFormat::Rgb565);
    Number(*src);
    // Null rectangles mean whole surfaces. Each source pixel fills a 2x2 block, so dst (3, 1)
    // takes src (1, 0), which is 2.
    ASSERT_EQ(dst->Blt(nullptr, *src, nullptr), DD_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(*dst, x, y), u16((y / 2) * 256 + x / 2 + 1));
}

TEST(Surface, BltNeedsTheSameFormat) {
    auto a = Surface::Create(2, 2, SurfaceFormat::Rgb565);
    auto b = Surface::Create(2, 2, SurfaceFormat::Xrgb1555);
    EXPECT_EQ(a->Blt(nullptr, *b, nullptr), DDERR_INVALIDPIXELFORMAT);
}

TEST(Surface, LostSurfaceFailsUntilRestoredAndComesBackCleared) {
    auto s = Surface::Create(4, 4, SurfaceFormat::Rgb565);
    auto other = Surface::Create(4, 4, SurfaceFormat::Rgb565);
    Number(*s);
    s->MarkLost();
    void* bits;
    int pitch;
    EXPECT_EQ(s->Lock(nullptr, &bits, &pitch), DDERR_SURFACELOST);
    EXPECT_EQ(s->Fill(nullptr, 1), DDERR_SURFACELOST);
    // A lost surface fails both as a Blt source and as a destination.
    EXPECT_EQ(other->Blt(nullptr, *s, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(s->Blt(nullptr, *other, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(s->Restore(), DD_OK);
    EXPECT_FALSE(s->IsLost());
    EXPECT_EQ(s->Lock(nullptr, &bits, &pitch), DD_OK);
    // Restore drops the numbered contents, so all 16 pixels come back as 0.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<u16*>(bits)[i], 0);
    s->Unlock();
}

TEST(Surface, TexelsExpandEachFormatToEightBits) {
    struct Case {
        SurfaceFormat format;
        u16 pixel;
        u32 argb;
    };
    // Channels are widened to 8 bits. In 0x8F1E, each 4-bit nibble becomes a doubled byte: 8, F,
    // 1, E give 88, FF, 11, EE. In 0x0841, the 565 channels 1, 2, 1 each give 0x08.
    const Case cases[] = {
        {SurfaceFormat::Rgb565, 0xF800, 0xFFFF0000u},
        {SurfaceFormat::Rgb565, 0x0841, 0xFF080808u},  // 1, 2, 1 -> 8, 8, 8
        {SurfaceFormat::Xrgb1555, 0x8000 | 0x7FFF, 0xFFFFFFFFu},
        {SurfaceFormat::Xrgb1555, 0x0000, 0xFF000000u},  // no alpha: opaque
        {SurfaceFormat::Argb4444, 0x8F1E, 0x88FF11EEu},
        {SurfaceFormat::Argb1555, 0x0421, 0x00080808u},
        {SurfaceFormat::Argb1555, 0x8000, 0xFF000000u},
    };
    for (const Case& c : cases) {
        auto s = Surface::Create(1, 1, c.format);
        void* bits;
        int pitch;
        ASSERT_EQ(s->Lock(nullptr, &bits, &pitch), DD_OK);
        *static_cast<u16*>(bits) = c.pixel;
        s->Unlock();
        ASSERT_EQ(s->TexelsArgb().size(), 1u);
        EXPECT_EQ(s->TexelsArgb()[0], c.argb) << std::hex << c.pixel;
        // A later write is seen.
        s->Fill(nullptr, 0);
        // The alpha byte is masked off because it depends on the format. Only the cleared colour
        // shows that TexelsArgb reads the pixels as they are now.
        EXPECT_EQ(s->TexelsArgb()[0] & 0xFFFFFF, 0u);
    }
}

}  // namespace
