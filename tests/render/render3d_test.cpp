/*
 * Exercises the software 3D device through its public calls. Each test builds a 16-bit render
 * target and a depth surface, sets render states, draws pre-transformed vertices inside a scene
 * and reads the raw target or depth words back. Coverage tests draw with additive blending of a
 * small red, so the 5-bit red field of each pixel counts how many times it was drawn.
 * LimitLoopFamily takes no device, so tests that narrow the pixel loop family put it back to
 * Avx512 before they finish. Threaded tests compare one-thread and two-thread output byte for
 * byte, and the WideLoops suite compares every wider loop family with the pair loops over many
 * state combinations.
 */
#include "render/render3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

#include "render/display.h"
#include "render/rasterizer.h"

namespace render {
// Google Test finds this printer by argument-dependent lookup, so it must sit in the enum's
// namespace; failure messages and the WideLoops parameter names use it. Any value other than Pairs
// or Avx2 prints as "AVX-512", and the instantiation's name generator depends on the exact text
// "AVX2".
void PrintTo(LoopFamily family, std::ostream* out) {
    *out << (family == LoopFamily::Pairs ? "pairs" : family == LoopFamily::Avx2 ? "AVX2" : "AVX-512");
}
}  // namespace render

namespace {

using namespace render;

// Builds a vertex from screen position and optional attributes. The defaults are opaque white
// diffuse, texture coordinates 0, depth 0.5, rhw 1 and a specular colour whose alpha is 0xFF,
// which the fog test shows means no fog.
TLVertex V(float x, float y, u32 diffuse = 0xFFFFFFFF, float u = 0, float v = 0, float z = 0.5f,
           float rhw = 1.0f, u32 specular = 0xFF000000) {
    // Value-initialised, so every field not assigned below starts at zero.
    TLVertex t{};
    t.sx = x, t.sy = y, t.sz = z, t.rhw = rhw, t.diffuse = diffuse, t.specular = specular, t.tu = u, t.tv = v;
    return t;
}

// The pixel loop families this processor runs, narrowest first.
std::vector<LoopFamily> Families() {
    // Collects the families in the order of the list, keeping those not above WidestLoopFamily();
    // the filter compares enum values, so it depends on Pairs < Avx2 < Avx512 in the enum's order.
    std::vector<LoopFamily> families;
    for (LoopFamily f : {LoopFamily::Pairs, LoopFamily::Avx2, LoopFamily::Avx512})
        if (f <= WidestLoopFamily()) families.push_back(f);
    return families;
}

// Fixture owning a device, its colour target and its depth surface; tests may call Make again to
// rebuild all three at another size or format.
class Raster : public ::testing::Test {
protected:
    // Default target: 32 x 32 pixels of 5-6-5 colour with a 16-bit depth surface.
    void SetUp() override { Make(32, 32, SurfaceFormat::Rgb565, SurfaceFormat::Z16); }

    // The device is replaced first, so the old device is destroyed before the surfaces it was
    // bound to are freed. Culling is off so winding never hides a test triangle, and depth testing
    // is off so tests that are not about depth draw regardless of depth contents. A failing ASSERT
    // only returns from Make; the calling test keeps running.
    void Make(int w, int h, SurfaceFormat format, SurfaceFormat depthFormat) {
        device = CreateSoftwareDevice3D(1);
        target = Surface::Create(w, h, format);
        zbuffer = Surface::Create(w, h, depthFormat);
        ASSERT_EQ(device->SetRenderTarget(target.get(), zbuffer.get()), D3D_OK);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    }

    // A texture whose raw 16-bit texels are given row by row.
    std::unique_ptr<Surface> Texture(int w, int h, const std::vector<u16>& texels,
                                     SurfaceFormat format = SurfaceFormat::Rgb565) {
        // Rows are copied one by one at pitch offsets because the surface pitch may be wider than
        // w * 2 bytes; texels must hold at least w * h entries.
        auto t = Surface::Create(w, h, format);
        void* bits;
        int pitch;
        t->Lock(nullptr, &bits, &pitch);
        for (int y = 0; y < h; ++y) std::memcpy(static_cast<u8*>(bits) + y * pitch, &texels[y * w], w * 2);
        t->Unlock();
        return t;
    }

    // Every draw gets its own scene, so a test's pixels are readable as soon as Draw returns.
    // Vertices are always passed in the kVertexFormatTL2 layout.
    void Draw(PrimitiveType type, const std::vector<TLVertex>& v) {
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->DrawPrimitive(type, kVertexFormatTL2, v.data(), u32(v.size())), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }
    // Screen-aligned quad over [x0,x1) x [y0,y1) as a fan; all corners alike but position.
    void Quad(float x0, float y0, float x1, float y1, TLVertex proto = V(0, 0)) {
        // Corners run top-left, top-right, bottom-right, bottom-left, so the fan gives two
        // clockwise triangles sharing the a-c diagonal.
        TLVertex a = proto, b = proto, c = proto, d = proto;
        a.sx = x0, a.sy = y0, b.sx = x1, b.sy = y0, c.sx = x1, c.sy = y1, d.sx = x0, d.sy = y1;
        Draw(D3DPT_TRIANGLEFAN, {a, b, c, d});
    }
    // Reads the raw 16-bit word; row offsets use the pitch in bytes, so this works only for 16-bit
    // targets.
    u16 Pixel(int x, int y) const { return reinterpret_cast<const u16*>(target->Memory() + y * target->Pitch())[x]; }
    void SetPixel(int x, int y, u16 p) { reinterpret_cast<u16*>(target->Memory() + y * target->Pitch())[x] = p; }
    int Width() const { return target->Width(); }
    int Height() const { return target->Height(); }
    // Additive drawing of red 8: every draw of a pixel adds 1 to its 5-bit red.
    void CountCoverage() {
        target->Fill(nullptr, 0);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    }
    // The top 5 bits of a 5-6-5 word are red, which is the coverage count.
    int Count(int x, int y) const { return Pixel(x, y) >> 11; }

    std::unique_ptr<Device3D> device;
    std::unique_ptr<Surface> target, zbuffer;
};

// Opaque red 8 of 255 with no green or blue: 8 >> 3 = 1, exactly one step of 5-bit red.
constexpr u32 kRed8 = 0xFF080000;

// Two triangles sharing the quad's diagonal. Every pixel whose sample point falls inside the quad
// must be drawn exactly once, so the shared edge may neither skip nor double pixels.
TEST_F(Raster, SharedEdgesDrawEveryPixelOnce) {
    struct Case {
        const char* name;
        float x0, y0, x1, y1;  // quad corners; split along its diagonal
    };
    // Pixel sample points lie on integer coordinates: integer corners 2..20 cover pixels 2..19,
    // half-pixel corners 2.5..20.5 cover 3..20, and 1.3..25.9 covers 2..25.
    const Case cases[] = {
        {"integer corners", 2, 3, 20, 17},
        {"half-pixel corners", 2.5f, 3.5f, 20.5f, 17.5f},
        {"fractional corners", 1.3f, 2.7f, 25.9f, 19.1f},
        {"sixteenths", 4.0625f, 1.9375f, 11.5625f, 29.0625f},
    };
    for (const Case& c : cases) {
        CountCoverage();
        Draw(D3DPT_TRIANGLELIST, {V(c.x0, c.y0, kRed8), V(c.x1, c.y0, kRed8), V(c.x1, c.y1, kRed8),
                                  V(c.x0, c.y0, kRed8), V(c.x1, c.y1, kRed8), V(c.x0, c.y1, kRed8)});
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x) {
                // A sample on the left or top edge counts as inside, one on the right or bottom
                // edge as outside, matching the >= and < comparisons.
                const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                ASSERT_EQ(Count(x, y), inside ? 1 : 0) << c.name << " at " << x << "," << y;
            }
    }
}

// A 7 x 7 grid of quads spanning -2..34 on both axes, larger than the 32 x 32 target, with every
// inner grid point jittered. Each target pixel must be drawn exactly once, which checks shared
// edges at arbitrary slopes and points where six triangles meet.
TEST_F(Raster, JitteredMeshCoversTheTargetExactlyOnce) {
    CountCoverage();
    constexpr int n = 7;
    float px[n + 1][n + 1], py[n + 1][n + 1];
    // Fixed seed, so the mesh is the same on every run.
    u32 seed = 99;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        // Takes 15 bits of the state and scales them to [0, 1).
        return float(seed >> 16 & 0x7FFF) / 32768.0f;
    };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            // Spacing is 36 / 7, about 5.14 pixels. Points with i % n == 0 (the first and last
            // columns) keep their place, so the outer border stays straight outside the target.
            // Inner points move by up to 1.5 in each axis.
            px[j][i] = -2.0f + i * 36.0f / n + ((i % n) ? (rnd() - 0.5f) * 3.0f : 0.0f);
            py[j][i] = -2.0f + j * 36.0f / n + ((j % n) ? (rnd() - 0.5f) * 3.0f : 0.0f);
        }
    std::vector<TLVertex> list;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const TLVertex a = V(px[j][i], py[j][i], kRed8), b = V(px[j][i + 1], py[j][i + 1], kRed8),
                           c = V(px[j + 1][i], py[j + 1][i], kRed8), d = V(px[j + 1][i + 1], py[j + 1][i + 1], kRed8);
            // a is the top-left, b top-right, c bottom-left and d bottom-right corner; each cell
            // is split along the a-d diagonal.
            list.insert(list.end(), {a, b, d, a, d, c});
        }
    Draw(D3DPT_TRIANGLELIST, list);
    for (int y = 0; y < Height(); ++y)
        for (int x = 0; x < Width(); ++x) ASSERT_EQ(Count(x, y), 1) << x << "," << y;
}

// Twelve triangles fanned around a hub that is not on a pixel sample point. None may be drawn
// twice, and together they must cover about the 12-gon's area.
TEST_F(Raster, FanAroundAPointDrawsEveryPixelOnce) {
    CountCoverage();
    std::vector<TLVertex> fan{V(15.5f, 14.25f, kRed8)};
    // k runs to 12 inclusive, so the last rim point repeats the first at angle 2 pi and closes the
    // fan.
    for (int k = 0; k <= 12; ++k) {
        const float a = k * 6.2831853f / 12;
        fan.push_back(V(15.5f + 11.3f * std::cos(a), 14.25f + 11.3f * std::sin(a), kRed8));
    }
    Draw(D3DPT_TRIANGLEFAN, fan);
    int covered = 0;
    for (int y = 0; y < Height(); ++y)
        for (int x = 0; x < Width(); ++x) {
            ASSERT_LE(Count(x, y), 1) << x << "," << y;
            covered += Count(x, y);
        }
    // The 12-gon of radius 11.3 has area 3 * 11.3 * 11.3, about 383, so more than 300 pixels must
    // be drawn.
    EXPECT_GT(covered, 300);
    // Sample (15, 14) is 0.5 left of and 0.25 above the hub, so exactly one wedge owns it.
    EXPECT_EQ(Count(15, 14), 1);
}

// Each case lists exactly the pixels expected, in row-major order, because the scan below pushes
// them y first, then x.
TEST_F(Raster, SmallTrianglesCoverPixelCentresByTheTopLeftRule) {
    struct Case {
        const char* name;
        TLVertex a, b, c;
        std::vector<std::pair<int, int>> pixels;
    };
    // In the first case (0,0), (1,0) and (0,1) lie on the top or left edge and count as inside;
    // (1,1) lies on the hypotenuse x + y = 2 and does not.
    const Case cases[] = {
        {"right triangle: centres on top and left edges in, on the hypotenuse out",
         V(0, 0, kRed8), V(2, 0, kRed8), V(0, 2, kRed8), {{0, 0}, {1, 0}, {0, 1}}},
        {"no centre inside", V(0.1f, 0.1f, kRed8), V(0.4f, 0.1f, kRed8), V(0.1f, 0.4f, kRed8), {}},
        {"one centre", V(4.6f, 4.6f, kRed8), V(5.6f, 4.9f, kRed8), V(4.8f, 5.5f, kRed8), {{5, 5}}},
        {"sliver along a row", V(1, 3, kRed8), V(6, 3, kRed8), V(1, 3.0625f, kRed8), {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        {"counter-clockwise order changes nothing", V(0, 2, kRed8), V(2, 0, kRed8), V(0, 0, kRed8), {{0, 0}, {1, 0}, {0, 1}}},
    };
    // The target is cleared for every case, so only that case's triangle is counted.
    for (const Case& c : cases) {
        CountCoverage();
        Draw(D3DPT_TRIANGLELIST, {c.a, c.b, c.c});
        std::vector<std::pair<int, int>> got;
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                if (Count(x, y)) got.push_back({x, y});
        EXPECT_EQ(got, c.pixels) << c.name;
    }
}

// Draws each triangle in all six vertex orders and requires identical coverage, so setup must not
// depend on which vertex comes first or which side the middle vertex lies on. Culling is off, so
// clockwise and counter-clockwise orders both draw.
TEST_F(Raster, EveryOrderOfTheCornersCoversTheSamePixels) {
    struct Case {
        const char* name;
        TLVertex a, b, c;
    };
    const Case cases[] = {
        {"middle corner on the left", V(12.3f, 1.2f, kRed8), V(2.6f, 9.1f, kRed8), V(20.7f, 27.4f, kRed8)},
        {"middle corner on the right", V(3.1f, 2.2f, kRed8), V(28.6f, 14.9f, kRed8), V(9.4f, 25.3f, kRed8)},
        {"flat top", V(2.5f, 4, kRed8), V(26.25f, 4, kRed8), V(11.7f, 22.6f, kRed8)},
        {"flat bottom", V(17.2f, 3.3f, kRed8), V(4, 21.5f, kRed8), V(29.5f, 21.5f, kRed8)},
    };
    auto coverage = [&] {
        std::vector<int> counts;
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x) counts.push_back(Count(x, y));
        return counts;
    };
    for (const Case& c : cases) {
        std::vector<TLVertex> corners = {c.a, c.b, c.c};
        // next_permutation visits every order only when started from the smallest arrangement
        // under its comparator, so the corners are first sorted by x with that same comparator.
        // The x values of each case are distinct, so there are six orders.
        std::sort(corners.begin(), corners.end(), [](const TLVertex& l, const TLVertex& r) { return l.sx < r.sx; });
        CountCoverage();
        Draw(D3DPT_TRIANGLELIST, corners);
        const std::vector<int> first = coverage();
        // A maximum of exactly 1 shows both that something was drawn and that no pixel was drawn
        // twice, before the other orders are compared with this one.
        ASSERT_EQ(*std::max_element(first.begin(), first.end()), 1) << c.name;  // drawn, and each pixel once
        while (std::next_permutation(corners.begin(), corners.end(), [](const TLVertex& l, const TLVertex& r) { return l.sx < r.sx; })) {
            CountCoverage();
            Draw(D3DPT_TRIANGLELIST, corners);
            EXPECT_EQ(coverage(), first) << c.name << ", first corner at x " << corners[0].sx << ", second at x " << corners[1].sx;
        }
    }
}

// Each case pairs a cull mode and a winding with whether the triangle should appear; CW removes
// clockwise triangles, CCW removes counter-clockwise ones, NONE removes neither.
TEST_F(Raster, CullModes) {
    struct Case {
        u32 cull;
        bool clockwise;
        bool drawn;
    };
    const Case cases[] = {{D3DCULL_NONE, true, true},  {D3DCULL_NONE, false, true}, {D3DCULL_CW, true, false},
                          {D3DCULL_CW, false, true},   {D3DCULL_CCW, true, true},   {D3DCULL_CCW, false, false}};
    for (const Case& c : cases) {
        target->Fill(nullptr, 0);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, c.cull);
        // On the screen (y down) (0,0) -> (20,0) -> (0,20) runs clockwise.
        if (c.clockwise)
            Draw(D3DPT_TRIANGLELIST, {V(0, 0), V(20, 0), V(0, 20)});
        else
            Draw(D3DPT_TRIANGLELIST, {V(0, 0), V(0, 20), V(20, 0)});
        // Pixel (3, 3) lies inside both windings; the default white diffuse makes a drawn pixel
        // nonzero.
        EXPECT_EQ(Pixel(3, 3) != 0, c.drawn) << c.cull << " " << c.clockwise;
    }
}

// With flat shading the first vertex's red must fill the triangle; with Gouraud the colour is
// interpolated between corners. The second draw covers the same area and replaces the flat result.
TEST_F(Raster, FlatShadingTakesTheFirstVertexGouraudInterpolates) {
    const u32 red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    Draw(D3DPT_TRIANGLELIST, {V(0, 0, red), V(32, 0, green), V(0, 32, blue)});
    // 0xF800 is full 5-bit red with no green or blue.
    for (auto [x, y] : {std::pair{0, 0}, {20, 1}, {1, 20}, {10, 10}}) EXPECT_EQ(Pixel(x, y), 0xF800) << x << "," << y;
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    Draw(D3DPT_TRIANGLELIST, {V(0, 0, red), V(32, 0, green), V(0, 32, blue)});
    EXPECT_EQ(Pixel(0, 0), 0xF800);
    // At (16, 0): half red, half green.
    const u16 mid = Pixel(16, 0);
    // At (16, 0) red and green weigh half each: about 127 red gives 15 of 31 and 127 green gives
    // 31 of 63. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(mid >> 11, 15, 1);
    EXPECT_NEAR(mid >> 5 & 63, 31, 1);
    EXPECT_EQ(mid & 31, 0);
    const u16 lower = Pixel(0, 24);  // a quarter red, three quarters blue
    // At (0, 24) blue weighs 24 / 32 and red 8 / 32: about 64 red gives level 7 or 8, about 191
    // blue gives level 23.
    EXPECT_NEAR(lower >> 11, 7, 1);
    EXPECT_NEAR(lower & 31, 23, 1);
}

// With nearest filtering u * width is truncated, so u below 0.5 reads texel 0 and u from 0.5 reads
// texel 1. Linear filtering places texel centres at u = 0.25 and 0.75.
TEST_F(Raster, TexelSelectionNearestAndLinear) {
    // 2 x 1 texture: black, white (raw 5-6-5). Constant u over the quad samples one place.
    auto tex = Texture(2, 1, {0x0000, 0xFFFF});
    // The texture stays set while only the magnification filter changes between cases.
    device->SetTexture(tex.get());
    device->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP);
    struct Case {
        u32 filter;
        float u;
        u16 pixel;
    };
    // 0x7BEF is 127 cut to 5-6-5 (15, 31, 15); 0x39E7 is 63 cut to (7, 15, 7). At u = 0 the linear
    // sample sits half a texel left of texel 0 and clamping makes it read texel 0 only.
    const Case cases[] = {
        {D3DFILTER_NEAREST, 0.0f, 0x0000},  {D3DFILTER_NEAREST, 0.49f, 0x0000},
        {D3DFILTER_NEAREST, 0.5f, 0xFFFF},  {D3DFILTER_NEAREST, 0.99f, 0xFFFF},
        {D3DFILTER_LINEAR, 0.25f, 0x0000},  // texel 0's centre
        {D3DFILTER_LINEAR, 0.75f, 0xFFFF},  // texel 1's centre
        {D3DFILTER_LINEAR, 0.5f, 0x7BEF},   // halfway: 255 * 128 >> 8 = 127
        {D3DFILTER_LINEAR, 0.375f, 0x39E7}, // a quarter: 255 * 64 >> 8 = 63
        {D3DFILTER_LINEAR, 0.0f, 0x0000},   // clamped at the edge
    };
    for (const Case& c : cases) {
        device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, c.filter);
        // The whole quad carries the same u and v = 0.5, so every pixel samples one point of the
        // single row.
        Quad(0, 0, 4, 4, V(0, 0, 0xFFFFFFFF, c.u, 0.5f));
        EXPECT_EQ(Pixel(1, 1), c.pixel) << c.filter << " u=" << c.u;
    }
}

// Nearest filtering with raw texels 1..4, so the written pixel is the raw texel word and shows
// which texel was chosen. For the 4-wide texture: wrap 1.1 gives 4.4, reduced to 0.4, texel 0;
// wrap -0.1 gives -0.4, that is 3.6, texel 3.
TEST_F(Raster, TextureAddressModesPerCoordinate) {
    // 4 x 1 texture whose raw texels are 1..4; border colour green.
    auto tex = Texture(4, 1, {1, 2, 3, 4});
    auto tex3 = Texture(3, 1, {1, 2, 3});  // not a power of two
    device->SetRenderState(D3DRENDERSTATE_BORDERCOLOR, 0xFF00FF00);
    const u16 border = 0x07E0;
    struct Case {
        const Surface* texture;
        u32 mode;
        float u;
        u16 pixel;
    };
    // Mirror 1.1 gives 4.4, which in the reversed second copy is 3.6, texel 3; mirror 1.9 gives
    // 7.6, that is 0.4, texel 0. For the 3-wide texture wrap 1.5 gives 4.5, reduced to 1.5, texel
    // 1, and mirror 1.2 gives 3.6, reversed to 2.4, texel 2.
    const Case cases[] = {
        {tex.get(), D3DTADDRESS_WRAP, 0.1f, 1},     {tex.get(), D3DTADDRESS_WRAP, 1.1f, 1},
        {tex.get(), D3DTADDRESS_WRAP, -0.1f, 4},    {tex.get(), D3DTADDRESS_WRAP, 2.6f, 3},
        {tex.get(), D3DTADDRESS_MIRROR, 1.1f, 4},   {tex.get(), D3DTADDRESS_MIRROR, -0.1f, 1},
        {tex.get(), D3DTADDRESS_MIRROR, 1.9f, 1},   {tex.get(), D3DTADDRESS_MIRROR, 2.1f, 1},
        {tex.get(), D3DTADDRESS_CLAMP, 1.1f, 4},    {tex.get(), D3DTADDRESS_CLAMP, -3.0f, 1},
        {tex.get(), D3DTADDRESS_BORDER, 1.1f, border}, {tex.get(), D3DTADDRESS_BORDER, -0.1f, border},
        {tex.get(), D3DTADDRESS_BORDER, 0.6f, 3},   {tex3.get(), D3DTADDRESS_WRAP, 1.5f, 2},
        {tex3.get(), D3DTADDRESS_WRAP, -0.2f, 3},   {tex3.get(), D3DTADDRESS_MIRROR, 1.2f, 3},
    };
    device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST);
    for (const Case& c : cases) {
        device->SetTexture(c.texture);
        device->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESSU, c.mode);
        // V stays on wrap here; with v = 0.5 it reads row 0 under any mode.
        device->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESSV, D3DTADDRESS_WRAP);
        Quad(0, 0, 4, 4, V(0, 0, 0xFFFFFFFF, c.u, 0.5f));
        EXPECT_EQ(Pixel(1, 1), c.pixel) << c.texture->Width() << " mode " << c.mode << " u=" << c.u;
    }
    // V is addressed on its own: u inside, v outside with border on V only.
    device->SetTexture(tex.get());
    device->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESSU, D3DTADDRESS_WRAP);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESSV, D3DTADDRESS_BORDER);
    // u 1.3 wraps to 0.3, that is 1.2, texel 1 with raw value 2; v 1.5 lies outside [0, 1), so
    // border on V alone must give the border colour, while clamp on V reads row 0 and gives 2.
    Quad(0, 0, 4, 4, V(0, 0, 0xFFFFFFFF, 1.3f, 1.5f));
    EXPECT_EQ(Pixel(1, 1), border);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESSV, D3DTADDRESS_CLAMP);
    Quad(0, 0, 4, 4, V(0, 0, 0xFFFFFFFF, 1.3f, 1.5f));
    EXPECT_EQ(Pixel(1, 1), 2);
}

// With a zero border colour, linear filtering at u = 0 weighs the black border texel to the left
// and white texel 0 equally, giving 127 in each channel.
TEST_F(Raster, LinearFilterAcrossTheBorder) {
    auto tex = Texture(2, 1, {0xFFFF, 0xFFFF});
    device->SetTexture(tex.get());
    device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_BORDER);
    device->SetRenderState(D3DRENDERSTATE_BORDERCOLOR, 0);
    // u = 0: halfway between border texel -1 and texel 0; v at a texel centre.
    Quad(0, 0, 4, 4, V(0, 0, 0xFFFFFFFF, 0.0f, 0.5f));
    EXPECT_EQ(Pixel(1, 1), 0x7BEF);
}

// Across the quad rhw falls from 1 on the left to 0.25 on the right, so u must be interpolated as
// u * rhw over rhw. The first draw relies on perspective correction being on without setting it.
TEST_F(Raster, PerspectiveCorrectTextureCoordinates) {
    // 64 x 1 texture with raw texel i = i: a nearest sample shows the texel index.
    std::vector<u16> texels(64);
    for (int i = 0; i < 64; ++i) texels[i] = u16(i);
    auto tex = Texture(64, 1, texels);
    device->SetTexture(tex.get());
    device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST);
    const float q0 = 1.0f, q1 = 0.25f;
    std::vector<TLVertex> quad{V(0, 0, 0xFFFFFFFF, 0, 0.5f, 0.5f, q0), V(32, 0, 0xFFFFFFFF, 1, 0.5f, 0.5f, q1),
                               V(32, 32, 0xFFFFFFFF, 1, 0.5f, 0.5f, q1), V(0, 32, 0xFFFFFFFF, 0, 0.5f, 0.5f, q0)};
    Draw(D3DPT_TRIANGLEFAN, quad);
    int checked = 0;
    for (int x = 0; x < 32; ++x) {
        const double t = x / 32.0;
        // The expected u at sample x: x = 16 gives t = 0.5, u = 0.125 / 0.625 = 0.2, texel 12.8,
        // so the pixel must read 12.
        const double u = (t * 1.0 * q1) / (t * q1 + (1 - t) * q0);
        const double texel = u * 64;
        // Texel positions within 0.01 of a boundary are skipped, since rounding could pick either
        // neighbour.
        if (std::fabs(texel - std::round(texel)) < 0.01) continue;  // too close to call
        EXPECT_EQ(Pixel(x, 16), u16(std::floor(texel))) << "x=" << x;
        ++checked;
    }
    // Of the 32 columns, more than 25 must be checked, so the skip cannot quietly drop most of
    // them.
    EXPECT_GT(checked, 25);
    // Without perspective correction u is linear on the screen.
    device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 0);
    Draw(D3DPT_TRIANGLEFAN, quad);
    // Affine mapping puts u = 0.5 at x = 16, which is texel 32.
    EXPECT_EQ(Pixel(16, 16), 32);
}

// SRCALPHA with ZERO writes colour * alpha; white makes red equal the source alpha, so the red
// field reads alpha >> 3. The 4-bit alpha 8 expands to 0x88 and 0x88 >> 3 = 17.
TEST_F(Raster, TextureBlendAlphaRules) {
    // 4-4-4-4 texel: alpha 8 of 15 (0x88), white. 5-6-5 texel: no alpha.
    auto withAlpha = Texture(1, 1, {0x8FFF}, SurfaceFormat::Argb4444);
    auto opaque = Texture(1, 1, {0xFFFF});
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
    struct Case {
        const Surface* texture;
        u32 blend;
        u32 diffuseAlpha;
        u32 alpha;  // the alpha the source got, read back as red = 255 * alpha / 255
    };
    // MODULATE takes alpha from the texture when it has one and from the diffuse colour otherwise;
    // MODULATEALPHA multiplies the two, 136 * 129 = 17544, >> 8 = 68 = 0x44.
    const Case cases[] = {
        {withAlpha.get(), D3DTBLEND_MODULATE, 0x40, 0x88},       // from the texture
        {opaque.get(), D3DTBLEND_MODULATE, 0x40, 0x40},          // from the diffuse colour
        {withAlpha.get(), D3DTBLEND_MODULATEALPHA, 0x80, 0x44},  // 0x88 * 0x81 >> 8
        {opaque.get(), D3DTBLEND_MODULATEALPHA, 0x80, 0x80},
    };
    for (const Case& c : cases) {
        device->SetTexture(c.texture);
        device->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, c.blend);
        // The diffuse colour is white with the case's alpha in the top byte, and u = v = 0.5
        // samples the single texel.
        Quad(0, 0, 4, 4, V(0, 0, c.diffuseAlpha << 24 | 0xFFFFFF, 0.5f, 0.5f));
        EXPECT_EQ(Pixel(1, 1) >> 11, c.alpha >> 3) << c.blend << " " << c.diffuseAlpha;
    }
}

// The target is filled with before, one quad is blended over it and the result compared with
// after. Source and destination channels are combined at 8 bits and the sum is then cut back to
// 5-6-5.
TEST_F(Raster, BlendFactorsOnExpandedTargetChannels) {
    struct Case {
        u32 src, dest;
        u32 colour;
        u16 before, after;
    };
    // A 5-6-5 target has no alpha, so DESTALPHA acts as 1 and INVDESTALPHA as 0; 0x12, 0x34, 0x56
    // land unchanged as levels 2, 13, 10 (0x11AA). In the ONE, ONE case 200 plus the destination's
    // red passes 255 and saturates at 0xF800.
    const Case cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80000000, 0xFFFF, 0x7BEF},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x40C08020, 0x8410, 0x940D},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0x80FF4010, 0x4208, 0xC309},
        {D3DBLEND_ONE, D3DBLEND_ONE, 0xFFC80000, 0x8000, 0xF800},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0xFF808080, 0x8410, 0x4208},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0xFF808080, 0x8410, 0x4208},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, 0xFFFFFFFF, 0x07E0, 0xF81F},
        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0xFF4080C0, 0xFFFF, 0xBBE7},
        {D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, 0x00123456, 0xFFFF, 0x11AA},
        {D3DBLEND_ONE, D3DBLEND_ZERO, 0x00A0B0C0, 0x1234, 0xA598},
        {D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 0x40FFFFFF, 0x0000, 0xBDF7},
        {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, 0x80000000, 0xFFFF, 0x7BEF},
    };
    // Blending is enabled once; each case sets only the two factors.
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    for (const Case& c : cases) {
        target->Fill(nullptr, c.before);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, c.src);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, c.dest);
        Quad(0, 0, 4, 4, V(0, 0, c.colour));
        EXPECT_EQ(Pixel(1, 1), c.after) << "src " << c.src << " dest " << c.dest << " colour " << std::hex << c.colour;
    }
}

// Make replaces the fixture's 5-6-5 target with an 8 x 8 1-5-5-5 one, so the same 127 must be cut
// to 5 bits per channel and the unused top bit stays 0.
TEST_F(Raster, BlendingOnA555Target) {
    Make(8, 8, SurfaceFormat::Xrgb1555, SurfaceFormat::Z16);
    target->Fill(nullptr, 0x7FFF);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Quad(0, 0, 4, 4, V(0, 0, 0x80000000));
    EXPECT_EQ(Pixel(1, 1), 0x3DEF);  // 127 >> 3 = 15 in each channel
}

// Expanding each 5- or 6-bit level to 8 bits and quantizing it back, with or without dither and at
// every position of a 4 x 4 pattern, must return the same level, so dither only changes colours
// that lie between two levels.
TEST(Dither, ColoursOfTheTargetFormatStayUnchanged) {
    for (int bits : {5, 6})
        for (u32 v = 0; v < (1u << bits); ++v)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    ASSERT_EQ(QuantizeChannel(ExpandChannel(v, bits), bits, true, x, y), v) << bits << " " << v;
                    ASSERT_EQ(QuantizeChannel(ExpandChannel(v, bits), bits, false, x, y), v);
                }
}

// Red 4 of 255 lies between levels 0 and 1 of 5-bit red. Dithered, each pixel must take the level
// QuantizeChannel gives for its position, the pattern must repeat every 4 pixels, and 6 to 10 of
// the 16 pixels must get level 1.
TEST_F(Raster, DitherSpreadsAColourBetweenTwoLevels) {
    // Red 4 lies between the 5-bit levels 0 (0) and 1 (8): about half the pixels get 1.
    device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 1);
    Quad(0, 0, 8, 8, V(0, 0, 0xFF040000));
    int ones = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int level = Pixel(x, y) >> 11;
            ASSERT_LE(level, 1);
            EXPECT_EQ(u32(level), QuantizeChannel(4, 5, true, x, y));
            EXPECT_EQ(Pixel(x + 4, y + 4), Pixel(x, y));  // the pattern repeats every 4 pixels
            ones += level;
        }
    EXPECT_GE(ones, 6);
    EXPECT_LE(ones, 10);
    device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 0);
    // Without dither 4 is truncated to level 0 everywhere.
    Quad(0, 0, 8, 8, V(0, 0, 0xFF040000));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(x, y), 0);
}

// c = (c * f + fog * (255 - f)) / 255, rounded once, then cut to 5-6-5, by every family of
// loops, in triangles, lines and points.
TEST_F(Raster, FogFromTheSpecularAlpha) {
    // The fog factor travels in the specular alpha: 255 means no fog and 0 means all fog colour.
    // With factor 128 green is (100 * 128 + 255 * 127) / 255 = 177.2, which gives 177 and then 44
    // of 63.
    struct Case {
        u32 diffuse, fog, factor;
        u16 pixel;
    };
    const Case cases[] = {
        {0xFFC86432, 0xFF00FF80, 255, 0xCB26},  // no fog: (200, 100, 50)
        {0xFFC86432, 0xFF00FF80, 0, 0x07F0},    // all fog: (0, 255, 128)
        {0xFFC86432, 0xFF00FF80, 128, 0x658B},  // (100, 177, 89)
        {0xFFC86432, 0xFF00FF80, 64, 0x36CD},   // (50, 216, 108)
        // 15 * 128 + 32 * 127 = 5984, / 255 = 23.47: 23 (rounding each term would give 8 + 16).
        {0xFF0F0F0F, 0xFF202020, 128, 0x10A2},
        {0x80FFFFFF, 0x00000000, 51, 0x3186},   // (51, 51, 51); alpha and fog alpha play no part
    };
    device->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
    // Each family that runs on this processor is checked against the same table.
    for (LoopFamily family : Families()) {
        LimitLoopFamily(family);
        for (const Case& c : cases) {
            device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, c.fog);
            // The factor is shifted into the top byte of the specular colour.
            const TLVertex v = V(0, 0, c.diffuse, 0, 0, 0.5f, 1.0f, c.factor << 24);
            Quad(0, 0, 4, 4, v);
            EXPECT_EQ(Pixel(1, 1), c.pixel) << c.factor << " family " << ::testing::PrintToString(family);
            TLVertex a = v, b = v, point = v;
            // The line at y = 6 and the point at (10, 10) lie outside the 4 x 4 quad, so each
            // result is read from its own primitive.
            a.sx = 0, a.sy = 6, b.sx = 8, b.sy = 6, point.sx = 10, point.sy = 10;
            Draw(D3DPT_LINELIST, {a, b});
            Draw(D3DPT_POINTLIST, {point});
            EXPECT_EQ(Pixel(5, 6), c.pixel) << "line, " << c.factor << " family " << ::testing::PrintToString(family);
            EXPECT_EQ(Pixel(10, 10), c.pixel) << "point, " << c.factor << " family " << ::testing::PrintToString(family);
        }
    }
    // The loop-family limit is put back before the final check, which shows that a fog factor of 0
    // has no effect once fog is disabled.
    LimitLoopFamily(LoopFamily::Avx512);
    device->SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
    Quad(0, 0, 4, 4, V(0, 0, 0xFFC86432, 0, 0, 0.5f, 1.0f, 0));
    EXPECT_EQ(Pixel(1, 1), 0xCB26);
}

// Depth tests run once per depth format; Make in each test rebuilds the fixture with that format.
class DepthTest : public Raster, public ::testing::WithParamInterface<SurfaceFormat> {};

// A full-target red quad at depth first, then a blue quad at depth second inside it under the
// case's compare function. The first quad is always drawn with LESSEQUAL over a depth cleared to
// 1.0, so only the second compare decides which colour shows.
TEST_P(DepthTest, NearerWinsWhateverTheOrder) {
    Make(16, 16, SurfaceFormat::Rgb565, GetParam());
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    struct Case {
        u32 func;
        bool write;
        float first, second;
        bool secondShows;
    };
    // In the last case depth writes are off, so the first quad leaves 1.0 behind and the second at
    // 0.7 still passes LESSEQUAL.
    const Case cases[] = {
        {D3DCMP_LESSEQUAL, true, 0.6f, 0.3f, true},  {D3DCMP_LESSEQUAL, true, 0.3f, 0.6f, false},
        {D3DCMP_LESSEQUAL, true, 0.4f, 0.4f, true},  {D3DCMP_LESS, true, 0.4f, 0.4f, false},
        {D3DCMP_GREATER, true, 0.3f, 0.6f, true},    {D3DCMP_ALWAYS, true, 0.3f, 0.6f, true},
        {D3DCMP_NEVER, true, 0.6f, 0.3f, false},     {D3DCMP_LESSEQUAL, false, 0.6f, 0.7f, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(device->Clear2(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
        device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
        // The write flag applies to both quads of the case.
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, c.write);
        Quad(0, 0, 16, 16, V(0, 0, 0xFFFF0000, 0, 0, c.first));
        device->SetRenderState(D3DRENDERSTATE_ZFUNC, c.func);
        Quad(4, 4, 12, 12, V(0, 0, 0xFF0000FF, 0, 0, c.second));
        EXPECT_EQ(Pixel(6, 6), c.secondShows ? 0x001F : 0xF800) << c.func << " " << c.first << " " << c.second;
    }
}

// With w-buffering the compared value is 1 / rhw over wFar: the red quad has w 50, the blue one w
// 10 and is nearer even though its z is larger. The green one at w 80 is farther despite z 0, so
// blue remains.
TEST_P(DepthTest, WBufferingComparesOneOverRhw) {
    Make(16, 16, SurfaceFormat::Rgb565, GetParam());
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
    device->SetWFar(100.0f);
    device->Clear2(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // z says the opposite of w: w decides.
    Quad(0, 0, 16, 16, V(0, 0, 0xFFFF0000, 0, 0, 0.1f, 1.0f / 50));
    Quad(4, 4, 12, 12, V(0, 0, 0xFF0000FF, 0, 0, 0.9f, 1.0f / 10));
    EXPECT_EQ(Pixel(6, 6), 0x001F);
    Quad(4, 4, 12, 12, V(0, 0, 0xFF00FF00, 0, 0, 0.0f, 1.0f / 80));
    EXPECT_EQ(Pixel(6, 6), 0x001F);
}

// The stored depth: z, or (1 / rhw) / wFar with w-buffering, limited to 0..1, times the largest
// value of the format's z bits and truncated; Z24S8 keeps the stencil byte. Pixels that pass
// draw whether or not they write their depth. Every family of loops, triangles, lines and points.
TEST_P(DepthTest, StoredDepthAndWriteRules) {
    const SurfaceFormat format = GetParam();
    // Stored words for depths 0.25, 0.5, 0.75 and 1 (truncated: 0.25 * 65535 = 16383.75).
    auto word = [&](int quarters) -> u32 {
        // 0.25 * 65535 = 16383.75 truncates to 0x3FFF. In Z24S8 the depth takes the top 24 bits
        // and the low byte keeps the stencil 0x5A from the clear.
        static const u32 z16[] = {0x3FFF, 0x7FFF, 0xBFFF, 0xFFFF};
        static const u32 z24[] = {0x3FFFFF5A, 0x7FFFFF5A, 0xBFFFFF5A, 0xFFFFFF5A};
        static const u32 z32[] = {0x3FFFFFFF, 0x7FFFFFFF, 0xBFFFFFFF, 0xFFFFFFFF};
        // Formats other than Z16 and Z24S8 take the Z32 words.
        const u32* words = format == SurfaceFormat::Z16 ? z16 : format == SurfaceFormat::Z24S8 ? z24 : z32;
        return words[quarters - 1];
    };
    struct Step {
        PrimitiveType type;
        u32 zEnable;
        bool write;
        float z, rhw;  // w = 1 / rhw, over wFar = 64
        bool shows;
        int stored;    // the depth afterwards, in quarters
    };
    // Steps run in order on one target, each against the depth left by the steps before. The point
    // at w 32 gives 0.5, behind the stored 0.25; the last point at w 16 gives 0.25, equal, so it
    // draws and writes 0.25 again.
    const Step steps[] = {
        {D3DPT_TRIANGLEFAN, D3DZB_TRUE, true, 0.75f, 1.0f, true, 3},
        {D3DPT_TRIANGLEFAN, D3DZB_TRUE, true, 0.5f, 1.0f, true, 2},
        {D3DPT_TRIANGLEFAN, D3DZB_TRUE, false, 0.25f, 1.0f, true, 2},   // tested, not written
        {D3DPT_TRIANGLEFAN, D3DZB_TRUE, true, 0.75f, 1.0f, false, 2},   // behind
        {D3DPT_TRIANGLEFAN, D3DZB_TRUE, true, 0.5f, 1.0f, true, 2},     // equal passes
        {D3DPT_TRIANGLEFAN, D3DZB_USEW, true, 0.9f, 1.0f / 16, true, 1},  // w 16 of 64
        {D3DPT_TRIANGLEFAN, D3DZB_USEW, false, 0.0f, 1.0f / 64, false, 1},
        {D3DPT_TRIANGLEFAN, D3DZB_USEW, true, 0.0f, 1.0f / 128, false, 1},  // beyond wFar: 1
        {D3DPT_LINELIST, D3DZB_TRUE, true, 0.5f, 1.0f, false, 1},
        {D3DPT_POINTLIST, D3DZB_USEW, true, 0.9f, 1.0f / 32, false, 1},
        {D3DPT_LINELIST, D3DZB_TRUE, false, 0.25f, 1.0f, true, 1},
        {D3DPT_POINTLIST, D3DZB_USEW, true, 0.0f, 1.0f / 16, true, 1},
    };
    for (LoopFamily family : Families()) {
        LimitLoopFamily(family);
        // Make runs again for each family, so every family starts from a fresh device, target and
        // depth surface.
        Make(8, 8, SurfaceFormat::Rgb565, format);
        device->SetWFar(64.0f);
        // Depth is cleared to 1.0 and stencil to 0x5A, the low byte expected in Z24S8 words.
        ASSERT_EQ(device->Clear2(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0x5A), D3D_OK);
        u16 expected = 0;
        for (size_t i = 0; i < std::size(steps); ++i) {
            const Step& s = steps[i];
            device->SetRenderState(D3DRENDERSTATE_ZENABLE, s.zEnable);
            device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, s.write);
            // 0x0841 holds red 1, green 2, blue 1 in 5-6-5; the vertex's 8-bit levels (i + 1) * 8
            // cut to red and blue i + 1 and to 6-bit green 2 * (i + 1), which is 0x0841 * (i + 1).
            const u16 colour = u16(0x0841 * (i + 1));  // red, green, blue levels i + 1
            const TLVertex v = V(0, 0, (u32(i + 1) << 19) | (u32(i + 1) << 11) | (u32(i + 1) << 3), 0, 0, s.z, s.rhw);
            TLVertex a = v, b = v, c = v, d = v;
            // The primitives start at (0, 1): the quad's top-left corner, the line's first pixel
            // and the point all land on the pixel that is checked.
            a.sx = 0, a.sy = 1, b.sx = 8, b.sy = 1, c.sx = 8, c.sy = 8, d.sx = 0, d.sy = 8;
            if (s.type == D3DPT_TRIANGLEFAN)
                Draw(s.type, {a, b, c, d});
            else if (s.type == D3DPT_LINELIST)
                Draw(s.type, {a, b});
            else
                Draw(s.type, {a});
            // A hidden step leaves the colour of the last step that showed.
            if (s.shows) expected = colour;
            EXPECT_EQ(Pixel(0, 1), expected) << "step " << i << " family " << ::testing::PrintToString(family);
            // Row 1 starts one pitch into the depth surface; its first word belongs to pixel (0,
            // 1).
            const u8* row = zbuffer->Memory() + zbuffer->Pitch();
            const u32 stored = format == SurfaceFormat::Z16 ? *reinterpret_cast<const u16*>(row) : *reinterpret_cast<const u32*>(row);
            EXPECT_EQ(stored, word(s.stored)) << std::hex << "step " << i << " family " << ::testing::PrintToString(family);
        }
    }
    LimitLoopFamily(LoopFamily::Avx512);
}

INSTANTIATE_TEST_SUITE_P(Formats, DepthTest,
                         ::testing::Values(SurfaceFormat::Z16, SurfaceFormat::Z24S8, SurfaceFormat::Z32));

// The cleared area is the rectangle cut to the viewport: (0..4) meets (2..6) in pixels 2 and 3 of
// each axis. Without the stencil flag a Z24S8 clear replaces only the depth bits and keeps stencil
// 0xAB.
TEST_F(Raster, ClearKeepsToTheViewportAndStencil) {
    Make(8, 8, SurfaceFormat::Rgb565, SurfaceFormat::Z24S8);
    zbuffer->Fill(nullptr, 0x000000AB);
    Viewport vp;
    vp.x = 2, vp.y = 2, vp.width = 4, vp.height = 4;
    ASSERT_EQ(device->SetViewport(vp), D3D_OK);
    const Rect r{0, 0, 4, 4};
    ASSERT_EQ(device->Clear2(1, &r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Pixel(1, 1), 0);
    EXPECT_EQ(Pixel(2, 2), 0xFFFF);
    EXPECT_EQ(Pixel(4, 4), 0);
    const u32* z = reinterpret_cast<const u32*>(zbuffer->Memory());
    // Row 2, column 3 of an 8-wide 32-bit surface lies inside both; the index assumes a pitch of 8
    // words.
    EXPECT_EQ(z[2 * 8 + 3], 0xFFFFFFABu);
    EXPECT_EQ(z[0], 0xABu);
    vp.width = 7;
    // A viewport from x 2 with width 7 ends at 9, past the 8-pixel target, and is refused.
    EXPECT_EQ(device->SetViewport(vp), DDERR_INVALIDPARAMS);
}

// Large clears are cut into bands of rows for the two threads: every word of the rectangle
// inside the viewport changes, as one thread changes it, and only the part asked for.
TEST_F(Raster, LargeClearsChangeTheSameWordsOnOneThreadAndOnTwo) {
    // Large enough for the device to split clears into bands of rows. The viewport spans x 4..284
    // and y 3..183, so the cleared part of the rectangle is x 10..284 and y 5..183.
    constexpr int kW = 300, kH = 200;
    const Rect rect{10, 5, 290, 190};
    struct Case {
        u32 flags;
        // Given the word already there, returns what a word inside the cleared area must hold
        // afterwards.
        u32 (*expected)(u32 old);  // a word inside the rectangle and the viewport
    } cases[] = {
        {D3DCLEAR_ZBUFFER, [](u32 old) { return 0xFFFFFF00u | (old & 0xFF); }},
        {D3DCLEAR_STENCIL, [](u32 old) { return (old & 0xFFFFFF00u) | 0x5A; }},
        {D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, [](u32) { return 0xFFFFFF5Au; }},
    };
    for (const Case& c : cases)
        for (int threads : {1, 2}) {
            // The fixture's device and surfaces are replaced for every case and thread count.
            device = CreateSoftwareDevice3D(threads);
            target = Surface::Create(kW, kH, SurfaceFormat::Rgb565);
            zbuffer = Surface::Create(kW, kH, SurfaceFormat::Z24S8);
            ASSERT_EQ(device->SetRenderTarget(target.get(), zbuffer.get()), D3D_OK);
            Viewport vp;
            vp.x = 4, vp.y = 3, vp.width = 280, vp.height = 180;
            ASSERT_EQ(device->SetViewport(vp), D3D_OK);
            u32* z = reinterpret_cast<u32*>(zbuffer->Memory());
            // Every word gets a different low byte, so a word changed at the wrong place, or one
            // whose stencil byte was not kept, is caught.
            for (int i = 0; i < kW * kH; i++) z[i] = 0x12345600u | u32(i & 0xFF);
            ASSERT_EQ(device->Clear2(1, &rect, c.flags, 0xFFFFFFFF, 1.0f, 0x5A), D3D_OK);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const bool inside = x >= 10 && x < 284 && y >= 5 && y < 183;
                    const u32 old = 0x12345600u | u32((y * kW + x) & 0xFF);
                    ASSERT_EQ(z[y * kW + x], inside ? c.expected(old) : old) << c.flags << " " << threads << " threads at " << x << "," << y;
                    // The target changes only when the flag asks for it; the clear colour
                    // 0xFFFFFFFF becomes 0xFFFF.
                    ASSERT_EQ(Pixel(x, y), inside && (c.flags & D3DCLEAR_TARGET) ? 0xFFFF : 0) << x << "," << y;
                }
        }
}

// Rows are cleared in blocks of words with the rest one by one: rectangles starting at any
// word and narrower, as wide as, and wider than a block change exactly their own words.
TEST_F(Raster, ClearsChangeExactlyTheRectangleInEveryDepthFormat) {
    // One cleared row between two rows that must stay untouched. The spans start at various words
    // and are narrower than, as wide as and wider than a block, including the full 40-word row.
    constexpr int kW = 40, kH = 3;
    const struct {
        int left, right;
    } spans[] = {{0, 1}, {3, 4}, {1, 8}, {0, 8}, {5, 13}, {7, 16}, {1, 18}, {3, 37}, {0, 40}};
    for (SurfaceFormat depthFormat : {SurfaceFormat::Z16, SurfaceFormat::Z24S8, SurfaceFormat::Z32})
        for (const auto& span : spans) {
            Make(kW, kH, SurfaceFormat::Rgb565, depthFormat);
            const int depthBytes = depthFormat == SurfaceFormat::Z16 ? 2 : 4;
            // Filling target and depth with known bytes means any word written outside the span
            // differs from 0x1111 or 0x2222.
            std::memset(target->Memory(), 0x11, size_t(target->Pitch()) * kH);
            std::memset(zbuffer->Memory(), 0x22, size_t(zbuffer->Pitch()) * kH);
            const Rect rect{span.left, 1, span.right, 2};
            ASSERT_EQ(device->Clear2(1, &rect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF00FF00, 0.5f, 0x5A),
                      D3D_OK);
            // Depth 0.5 truncated: 0.5 * 65535 = 32767.5 gives 0x7FFF; Z24S8 adds the stencil 0x5A
            // in the low byte.
            const u32 cleared = depthFormat == SurfaceFormat::Z16     ? 0x7FFFu
                                : depthFormat == SurfaceFormat::Z24S8 ? 0x7FFFFF5Au
                                                                      : 0x7FFFFFFFu;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const bool inside = y == 1 && x >= span.left && x < span.right;
                    u32 z = 0;
                    std::memcpy(&z, zbuffer->Memory() + y * zbuffer->Pitch() + x * depthBytes, size_t(depthBytes));
                    ASSERT_EQ(z, inside ? cleared : depthFormat == SurfaceFormat::Z16 ? 0x2222u : 0x22222222u)
                        << ::testing::PrintToString(depthFormat) << " " << span.left << ".." << span.right << " at " << x << "," << y;
                    // The clear colour 0xFF00FF00 is full green, 0x07E0 in 5-6-5.
                    ASSERT_EQ(Pixel(x, y), inside ? 0x07E0 : 0x1111) << span.left << ".." << span.right << " at " << x << "," << y;
                }
        }
}

TEST_F(Raster, ViewportClipsTriangles) {
    Viewport vp;
    vp.x = 4, vp.y = 5, vp.width = 10, vp.height = 6;
    ASSERT_EQ(device->SetViewport(vp), D3D_OK);
    // The quad reaches far past the target on every side; only the viewport 4..14 by 5..11 may be
    // drawn, in the default white.
    Quad(-100, -100, 200, 200);
    for (int y = 0; y < Height(); ++y)
        for (int x = 0; x < Width(); ++x) {
            const bool inside = x >= 4 && x < 14 && y >= 5 && y < 11;
            ASSERT_EQ(Pixel(x, y), inside ? 0xFFFF : 0) << x << "," << y;
        }
}

TEST_F(Raster, LinesAndPoints) {
    struct Case {
        const char* name;
        PrimitiveType type;
        std::vector<TLVertex> vertices;
        std::vector<std::pair<int, int>> pixels;
    };
    // A line draws from its first vertex and leaves out its last pixel, so reversing a line moves
    // which end is missing. The steep line steps along y and rounds x: at y = 3, x = 3.5 goes to
    // 4. Points go to the nearest pixel, with 6.5 going to 7.
    const Case cases[] = {
        {"horizontal, last pixel left out", D3DPT_LINELIST, {V(1, 2), V(5, 2)}, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"right to left", D3DPT_LINELIST, {V(5, 2), V(1, 2)}, {{2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        {"steep", D3DPT_LINELIST, {V(3, 1), V(4, 5)}, {{3, 1}, {3, 2}, {4, 3}, {4, 4}}},
        {"strip shares its joints", D3DPT_LINESTRIP, {V(1, 1), V(4, 1), V(4, 4)}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}}},
        {"points round to the nearest centre", D3DPT_POINTLIST, {V(2.4f, 3.6f), V(6.5f, 1.2f)}, {{7, 1}, {2, 4}}},
        {"from far away, clipped", D3DPT_LINELIST, {V(-16000000.0f, 2), V(3, 2)}, {{0, 2}, {1, 2}, {2, 2}}},
        {"to far away, clipped", D3DPT_LINELIST, {V(2, 16000000.0f), V(2, 29)}, {{2, 30}, {2, 31}}},
    };
    // Each case starts from a cleared target with additive blending, and its vertices are given
    // the red 8 colour.
    for (const Case& c : cases) {
        CountCoverage();
        std::vector<TLVertex> v = c.vertices;
        for (TLVertex& t : v) t.diffuse = kRed8;
        Draw(c.type, v);
        std::vector<std::pair<int, int>> got;
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x) {
                // A pixel drawn twice, such as a strip's shared joint, would fail here.
                ASSERT_LE(Count(x, y), 1) << c.name;
                if (Count(x, y)) got.push_back({x, y});
            }
        // Sorted row-major, the order of the expected lists.
        std::sort(got.begin(), got.end(), [](auto a, auto b) { return a.second < b.second || (a.second == b.second && a.first < b.first); });
        EXPECT_EQ(got, c.pixels) << c.name;
    }
}

// Wireframe draws each edge without its last pixel, so every corner and every edge pixel is drawn
// once and the interior stays empty. (6, 6) lies on the hypotenuse x + y = 12.
TEST_F(Raster, WireframeDrawsTheOutlineOnce) {
    CountCoverage();
    device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    Draw(D3DPT_TRIANGLEFAN, {V(2, 2, kRed8), V(10, 2, kRed8), V(2, 10, kRed8)});
    EXPECT_EQ(Count(2, 2), 1);
    EXPECT_EQ(Count(6, 2), 1);
    EXPECT_EQ(Count(2, 6), 1);
    EXPECT_EQ(Count(6, 6), 1);  // on the diagonal
    EXPECT_EQ(Count(4, 4), 0);  // inside stays empty
    // Point fill draws only the three vertices.
    device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_POINT);
    CountCoverage();
    Draw(D3DPT_TRIANGLEFAN, {V(2, 2, kRed8), V(10, 2, kRed8), V(2, 10, kRed8)});
    EXPECT_EQ(Count(2, 2) + Count(10, 2) + Count(2, 10), 3);
    EXPECT_EQ(Count(6, 2), 0);
}

TEST_F(Raster, StripsAndIndexedFans) {
    CountCoverage();
    // A strip of four vertices is a quad; its odd triangle keeps the winding so culling
    // treats both alike.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    // The strip makes (0,0)-(8,0)-(0,8) and (8,0)-(0,8)-(8,8); the second order, taken as given,
    // would run the other way and be culled under CCW, so covering the whole 8 x 8 square once
    // shows its winding is flipped.
    Draw(D3DPT_TRIANGLESTRIP, {V(0, 0, kRed8), V(8, 0, kRed8), V(0, 8, kRed8), V(8, 8, kRed8)});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(Count(x, y), 1) << x << "," << y;
    CountCoverage();
    const TLVertex v[4] = {V(0, 0, kRed8), V(8, 0, kRed8), V(8, 8, kRed8), V(0, 8, kRed8)};
    const u16 fan[4] = {0, 1, 2, 3};
    // The scene is opened by hand so that calls which fail can be checked inside it.
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLEFAN, kVertexFormatTL2, v, 4, fan, 4), D3D_OK);
    const u16 bad[3] = {0, 1, 4};
    // Index 4 is out of range for four vertices and the whole call is refused.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kVertexFormatTL2, v, 4, bad, 3), DDERR_INVALIDPARAMS);
    // An unknown vertex format is refused.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x999, v, 3), DDERR_INVALIDPARAMS);
    device->EndScene();
    // Only the valid indexed fan was drawn, so the centre counts 1.
    EXPECT_EQ(Count(4, 4), 1);
}

// A single call of 40000 points must draw each pixel of the 200 x 200 target exactly once.
TEST_F(Raster, LongScenesAreDrawnInPartsWithTheSameResult) {
    Make(200, 200, SurfaceFormat::Rgb565, SurfaceFormat::Z16);
    CountCoverage();
    std::vector<TLVertex> points;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) points.push_back(V(float(x), float(y), kRed8));
    Draw(D3DPT_POINTLIST, points);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_EQ(Count(x, y), 1) << x << "," << y;
}

TEST_F(Raster, SceneRulesAndBadVertices) {
    const TLVertex v[3] = {V(0, 0), V(8, 0), V(0, 8)};
    // Drawing outside a scene fails, and so does ending a scene that was never begun.
    EXPECT_NE(device->DrawPrimitive(D3DPT_TRIANGLELIST, kVertexFormatTL2, v, 3), D3D_OK);  // no scene
    EXPECT_NE(device->EndScene(), D3D_OK);
    const float nan = std::nanf("");
    // Three triangles with a NaN position, a 1e30 position and NaN in every field; Draw still
    // requires success, and (20, 20) lies outside all three as given, so it must stay clear.
    Draw(D3DPT_TRIANGLELIST, {V(nan, 0), V(8, 0), V(0, 8), V(0, 0), V(1e30f, 0), V(0, 8),
                              V(0, 0, 0xFFFFFFFF, nan, nan, nan, nan), V(8, 0), V(0, 8)});
    EXPECT_EQ(Pixel(20, 20), 0);
    // Absurd texture coordinates are sampled without harm.
    auto tex = Texture(3, 3, std::vector<u16>(9, 0xFFFF));
    device->SetTexture(tex.get());
    // Every address mode with both filters, at coordinates from NaN to 1e30; the draws must
    // succeed without reading outside the texture.
    for (u32 mode : {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER})
        for (u32 filter : {D3DFILTER_NEAREST, D3DFILTER_LINEAR}) {
            device->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, mode);
            device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, filter);
            Draw(D3DPT_TRIANGLELIST, {V(0, 0, 0xFFFFFFFF, 1e30f, -1e30f), V(8, 0, 0xFFFFFFFF, nan, 3e9f),
                                      V(0, 8, 0xFFFFFFFF, -3e9f, 1e12f)});
        }
}

TEST_F(Raster, LostTargetRefusesDrawingUntilRestored) {
    // Once the target is lost, drawing and clearing both report the surface lost; after Restore
    // drawing works again.
    target->MarkLost();
    const TLVertex v[3] = {V(0, 0), V(8, 0), V(0, 8)};
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, kVertexFormatTL2, v, 3), DDERR_SURFACELOST);
    EXPECT_EQ(device->Clear2(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), DDERR_SURFACELOST);
    device->EndScene();
    target->Restore();
    Draw(D3DPT_TRIANGLELIST, {V(0, 0), V(8, 0), V(0, 8)});
    EXPECT_EQ(Pixel(1, 1), 0xFFFF);
}

// Drawing inside a scene may be queued. Locking the target must finish it, so the pixel already
// shows the red texel. After the texture is filled blue, the next draw in the same scene must read
// the new texel.
TEST_F(Raster, LockingFinishesQueuedDrawingAndSeesTextureChanges) {
    auto tex = Texture(1, 1, {0xF800});
    device->SetTexture(tex.get());
    device->BeginScene();
    const TLVertex v[4] = {V(0, 0), V(8, 0), V(8, 8), V(0, 8)};
    device->DrawPrimitive(D3DPT_TRIANGLEFAN, kVertexFormatTL2, v, 4);
    void* bits;
    int pitch;
    ASSERT_EQ(target->Lock(nullptr, &bits, &pitch), DD_OK);
    // pitch / 2 + 1 is pixel (1, 1), counted in 16-bit words.
    EXPECT_EQ(static_cast<u16*>(bits)[pitch / 2 + 1], 0xF800);
    target->Unlock();
    tex->Fill(nullptr, 0x001F);
    device->DrawPrimitive(D3DPT_TRIANGLEFAN, kVertexFormatTL2, v, 4);
    device->EndScene();
    EXPECT_EQ(Pixel(1, 1), 0x001F);
    // A texture destroyed while set is dropped, not read.
    tex.reset();
    Draw(D3DPT_TRIANGLEFAN, {V(0, 0), V(8, 0), V(8, 8), V(0, 8)});
    EXPECT_EQ(Pixel(1, 1), 0xFFFF);
}

// A scene touching every path: textures (fast and general sampling), blending, z, fog,
// dither, wireframe and points.
void BusyScene(Device3D& device, const Surface& tex, const Surface& tex3) {
    // Fixed seed, so both thread counts get the same scene.
    u32 seed = 7;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        // Takes 16 bits of the state and scales them to [0, 1).
        return float(seed >> 8 & 0xFFFF) / 65536.0f;
    };
    device.SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    device.BeginScene();
    device.Clear2(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    for (int batch = 0; batch < 24; ++batch) {
        // Each batch picks its states from the batch number by different moduli, so the 24 batches
        // mix them in many combinations.
        device.SetTexture(batch % 3 == 0 ? nullptr : batch % 3 == 1 ? &tex : &tex3);
        device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, batch % 4 != 0);
        device.SetRenderState(D3DRENDERSTATE_SRCBLEND, batch % 5 == 0 ? D3DBLEND_DESTCOLOR : D3DBLEND_SRCALPHA);
        device.SetRenderState(D3DRENDERSTATE_DESTBLEND, batch % 2 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
        device.SetRenderState(D3DRENDERSTATE_TEXTUREMAG, batch % 2 ? D3DFILTER_LINEAR : D3DFILTER_NEAREST);
        // Cycles through four consecutive address-mode values starting at 1.
        device.SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, 1 + batch % 4);
        device.SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, batch % 3 != 2);
        device.SetRenderState(D3DRENDERSTATE_FOGENABLE, batch % 6 == 1);
        device.SetRenderState(D3DRENDERSTATE_DITHERENABLE, batch % 2);
        device.SetRenderState(D3DRENDERSTATE_SHADEMODE, batch % 7 == 3 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
        device.SetRenderState(D3DRENDERSTATE_FILLMODE, batch == 11 ? D3DFILL_WIREFRAME : batch == 13 ? D3DFILL_POINT : D3DFILL_SOLID);
        device.SetRenderState(D3DRENDERSTATE_ZENABLE, batch == 17 ? D3DZB_USEW : D3DZB_TRUE);
        std::vector<TLVertex> list;
        for (int k = 0; k < 30; ++k) {
            for (int i = 0; i < 3; ++i) {
                const float rhw = 0.2f + rnd();
                // Positions spread past every edge of the 128 x 100 target; texture coordinates
                // run -1..2, depth 0..1, rhw 0.2..1.2, and alpha and fog factor are random.
                list.push_back(V(rnd() * 140 - 6, rnd() * 110 - 6,
                                 u32(rnd() * 255) << 24 | u32(rnd() * 0xFFFFFF), rnd() * 3 - 1, rnd() * 3 - 1,
                                 rnd(), rhw, u32(rnd() * 255) << 24));
            }
        }
        device.DrawPrimitive(D3DPT_TRIANGLELIST, kVertexFormatTL2, list.data(), u32(list.size()));
    }
    device.EndScene();
}

// The same busy scene drawn by one thread and by two must leave identical colour and depth bytes.
TEST(Threads, TwoBandsGiveTheSameOutputAsOne) {
    std::vector<u16> texels(64 * 64);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = u16(i * 2654435761u >> 7);
    std::vector<u8> colour[2], depth[2];
    for (int threads = 1; threads <= 2; ++threads) {
        auto target = Surface::Create(128, 100, SurfaceFormat::Rgb565);
        auto zbuffer = Surface::Create(128, 100, SurfaceFormat::Z24S8);
        auto tex = Surface::Create(64, 64, SurfaceFormat::Argb4444);
        auto tex3 = Surface::Create(48, 20, SurfaceFormat::Rgb565);
        for (Surface* t : {tex.get(), tex3.get()}) {
            void* bits;
            int pitch;
            t->Lock(nullptr, &bits, &pitch);
            std::memcpy(bits, texels.data(), size_t(t->Width() * t->Height() * 2));
            t->Unlock();
        }
        const std::unique_ptr<Device3D> device = CreateSoftwareDevice3D(threads);
        device->SetRenderTarget(target.get(), zbuffer.get());
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        BusyScene(*device, *tex, *tex3);
        // The colour and depth bytes of each run are saved for the comparison after the loop.
        colour[threads - 1].assign(target->Memory(), target->Memory() + 128 * 100 * 2);
        depth[threads - 1].assign(zbuffer->Memory(), zbuffer->Memory() + 128 * 100 * 4);
    }
    EXPECT_TRUE(colour[0] == colour[1]);
    EXPECT_TRUE(depth[0] == depth[1]);
    int drawn = 0;
    // A word counts as drawn when either of its bytes is nonzero; more than half the target must
    // be, so equal outputs cannot come from drawing nothing.
    for (size_t i = 0; i < colour[0].size(); i += 2) drawn += colour[0][i] | colour[0][i + 1] ? 1 : 0;
    EXPECT_GT(drawn, 128 * 100 / 2);
}

// Small translucent triangles, more than the queue holds, in many draw calls, covering the
// target about once: the second thread draws them as they are queued, and the blend shows
// any change of order or a triangle drawn twice.
TEST(Threads, DrawingWhileQueueingKeepsTheOrder) {
    // Alpha 0x80 blending over black makes the result depend on drawing order, so a reordered or
    // repeated triangle changes the bytes. The target has no depth surface.
    std::vector<u8> colour[2];
    for (int threads = 1; threads <= 2; ++threads) {
        auto target = Surface::Create(256, 192, SurfaceFormat::Rgb565);
        const std::unique_ptr<Device3D> device = CreateSoftwareDevice3D(threads);
        device->SetRenderTarget(target.get(), nullptr);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->BeginScene();
        device->Clear2(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        u32 seed = 5;
        auto rnd = [&] {
            seed = seed * 1103515245u + 12345u;
            return float(seed >> 8 & 0xFFFF) / 65536.0f;
        };
        // 360 calls of 100 triangles, each 3 pixels wide and 1 tall, spread over the 256 x 192
        // target.
        for (int call = 0; call < 360; ++call) {
            std::vector<TLVertex> list;
            for (int k = 0; k < 100; ++k) {
                const float x = rnd() * 258 - 2, y = rnd() * 194 - 2;
                const u32 colour = 0x80000000u | u32(rnd() * 0xFFFFFF);
                list.insert(list.end(), {V(x, y, colour), V(x + 3, y, colour), V(x, y + 1, colour)});
            }
            device->DrawPrimitive(D3DPT_TRIANGLELIST, kVertexFormatTL2, list.data(), u32(list.size()));
        }
        device->EndScene();
        colour[threads - 1].assign(target->Memory(), target->Memory() + 256 * 192 * 2);
    }
    EXPECT_TRUE(colour[0] == colour[1]);
}

// The states of one run of a family of wide loops against the pair loops.
struct LoopCase {
    SurfaceFormat screen = SurfaceFormat::Rgb565;
    int tex = 0;  // 0 none, 1 nearest 5-6-5, 2 linear 4-4-4-4
    int texWidth = 64, texHeight = 32;
    u32 address = D3DTADDRESS_WRAP;
    int blend = 0;  // 0 off, 1 SRCALPHA with INVSRCALPHA, 2 with ONE
    bool perspective = false, gouraud = true, dither = false, fog = false;
    SurfaceFormat depthFormat = SurfaceFormat::Z16;
    u32 zEnable = D3DZB_FALSE;
    bool zWrite = true;
    u32 fill = D3DFILL_SOLID;
};

// Prints every field, so a failing combination can be read from the message.
std::ostream& operator<<(std::ostream& out, const LoopCase& c) {
    return out << "screen " << int(c.screen) << " texture " << c.tex << " " << c.texWidth << "x" << c.texHeight << " address "
               << c.address << " blend " << c.blend << " perspective " << c.perspective << " gouraud " << c.gouraud
               << " dither " << c.dither << " fog " << c.fog << " depth format " << int(c.depthFormat) << " zenable "
               << c.zEnable << " zwrite " << c.zWrite << " fill " << c.fill;
}

// Target and depth buffer after a scene of random triangles crossing the target's edges, large
// and narrow, with every span length, texture coordinates large enough to leave the fast
// conversion's range and random fog factors, every third one opaque: half of them drawn with
// the depth written, to have something to test against, half with the case's write state.
std::vector<u8> DrawLoopScene(const LoopCase& c, LoopFamily family) {
    // A fixed texel pattern; the texture copied from it is texWidth by texHeight, at most 64 x 32.
    std::vector<u16> texels(64 * 32);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = u16(i * 2654435761u >> 9);
    // The family is limited before the device is created and drawn with, and put back before
    // returning.
    LimitLoopFamily(family);
    auto target = Surface::Create(61, 37, c.screen);
    auto zbuffer = Surface::Create(61, 37, c.depthFormat);
    // Sampler 2 uses a 4-4-4-4 texture, so linear sampling also filters texture alpha.
    auto texture = Surface::Create(c.texWidth, c.texHeight, c.tex == 2 ? SurfaceFormat::Argb4444 : SurfaceFormat::Rgb565);
    void* bits;
    int pitch;
    texture->Lock(nullptr, &bits, &pitch);
    for (int row = 0; row < c.texHeight; ++row)
        std::memcpy(static_cast<u8*>(bits) + row * pitch, &texels[size_t(row * c.texWidth)], size_t(c.texWidth) * 2);
    texture->Unlock();
    const std::unique_ptr<Device3D> owner = CreateSoftwareDevice3D(1);
    Device3D& device = *owner;
    device.SetRenderTarget(target.get(), zbuffer.get());
    // wFar 5 keeps w, which runs from about 0.45 to 5, mostly inside the depth range.
    device.SetWFar(5.0f);
    device.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device.SetRenderState(D3DRENDERSTATE_FILLMODE, c.fill);
    device.SetRenderState(D3DRENDERSTATE_ZENABLE, c.zEnable);
    device.SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    device.SetRenderState(D3DRENDERSTATE_SHADEMODE, c.gouraud ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
    device.SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, c.perspective);
    device.SetRenderState(D3DRENDERSTATE_DITHERENABLE, c.dither);
    device.SetRenderState(D3DRENDERSTATE_FOGENABLE, c.fog);
    device.SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0xFF3080C0);
    device.SetRenderState(D3DRENDERSTATE_TEXTUREMAG, c.tex == 1 ? D3DFILTER_NEAREST : D3DFILTER_LINEAR);
    device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, c.blend != 0);
    device.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device.SetRenderState(D3DRENDERSTATE_DESTBLEND, c.blend == 2 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
    device.SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, c.address);
    device.SetRenderState(D3DRENDERSTATE_BORDERCOLOR, 0x80C0E0F0);
    device.SetTexture(c.tex ? texture.get() : nullptr);
    device.BeginScene();
    device.Clear2(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF405060, 1.0f, 0x5A);
    u32 seed = 99;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        return float(seed >> 8 & 0xFFFF) / 65536.0f;
    };
    // The first half always writes depth so the second half has something to be tested against;
    // the second half follows the case's write flag.
    for (int half = 0; half < 2; ++half) {
        device.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, half == 0 || c.zWrite);
        std::vector<TLVertex> list;
        for (int k = 0; k < 60; ++k) {
            // Every tenth triangle gets texture coordinates up to plus or minus 2000.
            const float reach = k % 10 == 9 ? 2000.0f : 3.0f;
            // From the 31st on, narrow ones, which the widest family draws four pixels a step.
            const float size = k < 30 ? 0.0f : 2.0f + rnd() * 14.0f;
            const float cx = rnd() * 70 - 5, cy = rnd() * 45 - 4;
            for (int i = 0; i < 3; ++i) {
                // Large triangles have their corners anywhere in -10..70 by -9..46, past the 61 x
                // 37 target's edges; narrow ones lie within size of a centre.
                const float x = size ? cx + (rnd() - 0.5f) * size : rnd() * 80 - 10, y = size ? cy + (rnd() - 0.5f) * size : rnd() * 55 - 9;
                // Every third triangle is opaque; the others get random alpha. Depth runs from
                // -0.1 to 1.1, past both ends of the range, and rhw from 0.2 to 2.2.
                list.push_back(V(x, y, (k % 3 ? u32(rnd() * 255) : 255u) << 24 | u32(rnd() * 0xFFFFFF), (rnd() * 2 - 1) * reach,
                                 (rnd() * 2 - 1) * reach, rnd() * 1.2f - 0.1f, 0.2f + rnd() * 2, u32(rnd() * 255) << 24));
            }
        }
        device.DrawPrimitive(D3DPT_TRIANGLELIST, kVertexFormatTL2, list.data(), u32(list.size()));
    }
    device.EndScene();
    LimitLoopFamily(LoopFamily::Avx512);
    // The target rows followed by the depth rows, padding included, each 37 rows at its own pitch.
    std::vector<u8> out(target->Memory(), target->Memory() + target->Pitch() * 37);
    out.insert(out.end(), zbuffer->Memory(), zbuffer->Memory() + zbuffer->Pitch() * 37);
    return out;
}

// Each family of wide loops against the pair loops, where the processor runs it.
class WideLoops : public ::testing::TestWithParam<LoopFamily> {
protected:
    // A family wider than the processor runs is skipped, not failed.
    void SetUp() override {
        if (GetParam() > WidestLoopFamily())
            GTEST_SKIP() << (GetParam() == LoopFamily::Avx2 ? "the processor has no AVX2: only the pair loops run"
                                                            : "the processor lacks AVX-512 F, BW or VL: the sixteen-pixel loops do not run");
    }
    // Draws the same scene with the pair loops and with the parameter's family and compares all
    // bytes.
    bool SameAsPairs(const LoopCase& c) { return DrawLoopScene(c, LoopFamily::Pairs) == DrawLoopScene(c, GetParam()); }
};

}  // namespace

// The wide pixel loops against the pair loops, state by state; textures of power-of-two and
// other sizes under every address mode.
TEST_P(WideLoops, SamePixelsAsThePairLoops) {
    // Both 16-bit screens; no texture once, and each of the two samplers under four address modes
    // on a 64 x 32 and on a 48 x 20 texture.
    for (SurfaceFormat screen : {SurfaceFormat::Rgb565, SurfaceFormat::Xrgb1555})
        for (int tex = 0; tex < 3; ++tex)
            for (int addressing = 0; addressing < (tex ? 8 : 1); ++addressing)
                for (int blend = 0; blend < 3; ++blend)
                    for (int flags = 0; flags < 16; ++flags) {
                        LoopCase c;
                        c.screen = screen, c.tex = tex, c.blend = blend;
                        c.texWidth = addressing < 4 ? 64 : 48, c.texHeight = addressing < 4 ? 32 : 20;
                        c.address = D3DTADDRESS_WRAP + u32(addressing % 4);
                        // The four flag bits choose perspective, Gouraud, z test and dither,
                        // giving 16 combinations.
                        c.perspective = flags & 1, c.gouraud = flags & 2, c.dither = flags & 8;
                        c.zEnable = flags & 4 ? D3DZB_TRUE : D3DZB_FALSE;
                        EXPECT_TRUE(SameAsPairs(c)) << c;
                    }
}

// Fog and every depth state: z and w, each depth format, written or only tested, under
// each blending and dither, with a texture of each sampler; lines and points too.
TEST_P(WideLoops, FogAndDepthStatesGiveTheSamePixelsAsThePairLoops) {
    struct TextureCase {
        int tex, width, height;
        u32 address;
        bool perspective, gouraud;
    };
    // Three samplers: none, linear 4-4-4-4 with wrap and perspective on a power-of-two size, and
    // nearest 5-6-5 with clamp, flat and affine on any size.
    const TextureCase texturings[] = {
        {0, 64, 32, D3DTADDRESS_WRAP, false, true},
        {2, 64, 32, D3DTADDRESS_WRAP, true, true},    // wrapped power of two, perspective, linear
        {1, 48, 20, D3DTADDRESS_CLAMP, false, false}, // any size, affine, nearest, flat
    };
    struct DepthCase {
        SurfaceFormat format;
        u32 zEnable;
        bool write;
    };
    // Depth off, then every format under z and w, written and only tested: 13 depth states.
    std::vector<DepthCase> depths{{SurfaceFormat::Z16, D3DZB_FALSE, true}};
    for (SurfaceFormat format : {SurfaceFormat::Z16, SurfaceFormat::Z24S8, SurfaceFormat::Z32})
        for (u32 zEnable : {D3DZB_TRUE, D3DZB_USEW})
            for (bool write : {true, false}) depths.push_back({format, zEnable, write});
    for (const TextureCase& t : texturings)
        for (const DepthCase& d : depths)
            for (int blend = 0; blend < 3; ++blend)
                for (int flags = 0; flags < 4; ++flags) {
                    LoopCase c;
                    c.tex = t.tex, c.texWidth = t.width, c.texHeight = t.height, c.address = t.address;
                    c.perspective = t.perspective, c.gouraud = t.gouraud;
                    c.depthFormat = d.format, c.zEnable = d.zEnable, c.zWrite = d.write;
                    // Flag bit 1 turns on fog, bit 2 dither.
                    c.blend = blend, c.fog = flags & 1, c.dither = flags & 2;
                    c.screen = blend == 1 ? SurfaceFormat::Xrgb1555 : SurfaceFormat::Rgb565;
                    // Two of the combinations draw in wireframe or point fill mode, so lines and
                    // points are also compared.
                    c.fill = blend == 0 && flags == 3 ? D3DFILL_WIREFRAME : blend == 2 && flags == 1 ? D3DFILL_POINT : D3DFILL_SOLID;
                    EXPECT_TRUE(SameAsPairs(c)) << c;
                }
}

INSTANTIATE_TEST_SUITE_P(Families, WideLoops, ::testing::Values(LoopFamily::Avx2, LoopFamily::Avx512),
                         [](const ::testing::TestParamInfo<LoopFamily>& info) {
                             // Test names come from the printed family: "AVX2" becomes Avx2 and
                             // any other text Avx512.
                             return ::testing::PrintToString(info.param) == "AVX2" ? "Avx2" : "Avx512";
                         });
