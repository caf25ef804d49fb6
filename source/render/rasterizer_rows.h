// Inside of the rasterizer: triangle rows walked edge to edge and handed to a pixel loop, and
// the one dispatch from a state's path (PixelPath) to the loops that draw it. Compiled once
// for the baseline instruction set and once more for each family of wide pixel loops, so
// everything here has internal linkage: each gets its own copy, built for it.
// Only rasterizer.cpp, rasterizer_quad.h and rasterizer_sixteen.h include this header.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include <emmintrin.h>

#include "render/rasterizer.h"
#include "render/render3d.h"

namespace render {
namespace {

using i64 = std::int64_t;

constexpr int kSubBits = 4;  // vertices snap to 1/16 pixel
constexpr int kSub = 1 << kSubBits;
constexpr i32 kColourMax = 255 << 16;

// 4x4 ordered dither thresholds.
constexpr u8 kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Offsets added to value * 31 (or * 63) before dividing by 255. They span only the range
// that maps every colour expanded from 5 (6) bits back onto itself, so blending a pixel with
// itself never shifts it: expanding v and multiplying by 31 lands within 21 of 255 * v (45
// for 63).
struct DitherTables {
    u16 d5[16], d6[16];
    constexpr DitherTables() : d5(), d6() {
        for (int i = 0; i < 16; ++i) {
            d5[i] = u16(21 + (i * 212 + 7) / 15);
            d6[i] = u16(45 + (i * 164 + 7) / 15);
        }
    }
};
constexpr DitherTables kDither;

// Dither offsets for a pair of pixels starting at x & 3 of a row: lanes 0..3 for the first
// pixel, 4..7 for the next, each (d5, d6 or d5, d5, 0).
struct DitherVectors {
    alignas(16) u16 lanes[2][4][4][8];  // [green 5 bits][y & 3][x & 3][lane]
    constexpr DitherVectors() : lanes() {
        for (int g5 = 0; g5 < 2; ++g5)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    for (int half = 0; half < 2; ++half) {
                        const int k = kBayer[y][(x + half) & 3];
                        u16* l = lanes[g5][y][x] + 4 * half;
                        l[0] = l[2] = kDither.d5[k];
                        l[1] = g5 ? kDither.d5[k] : kDither.d6[k];
                    }
    }
};
constexpr DitherVectors kDitherV;

// Texture coordinate (texels) to 16.16, modulo 2^32.
inline u32 ToWrappedFixed(double texels) {
    texels = std::min(std::max(texels * 65536.0, -4.0e18), 4.0e18);
    if (!(texels == texels)) texels = 0.0;
    return u32(std::uint64_t(std::int64_t(texels)));
}

// A texture coordinate already scaled to 16.16 texels, taken modulo 2^32, for the per-pixel
// perspective path. The conversion instruction gives a fixed value for NaN and values out of
// the 64-bit range, so any input is safe.
inline u32 ToWrappedFixedF(float fixed) { return u32(std::uint64_t(_mm_cvttss_si64(_mm_set_ss(fixed)))); }

// Texel index i of a texture side of `size` texels under an address mode; -1 for the border.
inline int AddressTexel(int i, int size, u32 mode) {
    if (unsigned(i) < unsigned(size)) return i;
    switch (mode) {
    case D3DTADDRESS_WRAP: {
        i %= size;
        return i < 0 ? i + size : i;
    }
    case D3DTADDRESS_MIRROR: {
        const int period = 2 * size;
        int m = i % period;
        if (m < 0) m += period;
        return m < size ? m : period - 1 - m;
    }
    case D3DTADDRESS_BORDER: return -1;
    default: return i < 0 ? 0 : size - 1;
    }
}

// Edge walker: x(row) = ceil(x where the edge crosses the row's centre line), stepped exactly.
struct EdgeWalk {
    i64 den, rem, remStep;
    int x, xStep;

    // The first row whose centre is at or below y (1/16 pixel): ceil(y / 16), a shift as y
    // is far from the int range's ends.
    static i32 RowAtOrBelow(i32 y) { return (y + kSub - 1) >> kSubBits; }

    // a = q * b + r with 0 <= r < b (b > 0), without a 64-bit division: the quotient in
    // double precision is within a step or two of the truth for any coordinates we take.
    [[gnu::always_inline]] static void FloorDivMod(i64 a, i64 b, i64* q, i64* r) {
        i64 qq = i64(double(a) / double(b));
        i64 rr = a - qq * b;
        while (rr < 0) --qq, rr += b;
        while (rr >= b) ++qq, rr -= b;
        *q = qq, *r = rr;
    }

    // Step of the edge from (xa, ya) to (xb, yb), ya < yb, positions in 1/16 pixel: the
    // row-independent part, set up once per triangle.
    static void Steps(i32 xa, i32 ya, i32 xb, i32 yb, i64* den, i32* xStep, i64* remStep) {
        *den = i64(yb - ya) * kSub;
        i64 q, r;
        FloorDivMod(i64(xb - xa) * kSub, *den, &q, &r);
        *xStep = i32(q), *remStep = r;
    }

    // Starts the edge with edge index k of the triangle at `row`. Inline: a call inside the
    // row loop would make every vector value the loop keeps in registers go to the stack.
    [[gnu::always_inline]] void Start(const Primitive& t, int k, int row) {
        const int a = k == 2 ? 1 : 0, b = k == 1 ? 1 : 2;
        const i64 dy = t.y[b] - t.y[a], dx = t.x[b] - t.x[a];
        den = t.edgeDen[k], xStep = t.edgeStep[k], remStep = t.edgeRemStep[k];
        const i64 num = i64(t.x[a]) * dy + (i64(row) * kSub - t.y[a]) * dx;
        i64 q, r;
        FloorDivMod(-num, den, &q, &r);  // ceil(num / den) = -floor(-num / den)
        x = int(-q);
        rem = r;  // x * den - num, 0 <= rem < den
    }
    // Without a branch: whether the remainder wraps follows the edge's slope row by row, which
    // the processor cannot predict.
    void Next() {
        rem -= remStep;
        const i64 wrap = rem >> 63;  // all ones when it went below zero
        rem += den & wrap;
        x += xStep - int(wrap);
    }
};

inline i32 ToColourFixed(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return kColourMax;
    return i32(value * 65536.0f);
}

// ToColourFixed of four values.
inline __m128i ToColourFixed4(__m128 values) {
    const __m128 limited = _mm_min_ps(_mm_max_ps(values, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    return _mm_cvttps_epi32(_mm_mul_ps(limited, _mm_set1_ps(65536.0f)));
}

// A fixed-point colour step that keeps the channel inside 0..255 over the span.
inline i32 LimitStep(i32 start, i32 step, int count) {
    if (count < 2) return step;
    const i64 end = i64(start) + i64(step) * (count - 1);
    if (end < 0) return i32(-i64(start) / (count - 1));
    if (end > kColourMax) return i32((kColourMax - i64(start)) / (count - 1));
    return step;
}

inline i32 ToColourStep(float step) {
    step = std::min(16383.0f, std::max(-16383.0f, step));  // NaN gives the lower limit
    return i32(step * 65536.0f);
}

// The paths the wide loops (four and sixteen pixels a step) draw: blending with the source
// alpha or none, and a depth buffer of a known format tested less-or-equal.
constexpr bool WideLoopsCover(PixelPath p) { return p.blending != Blending::AnyFactors && p.depth != Depth::FromState; }
// The path whose wide loop draws p. Paths differing only in the dither, in the 32-bit depth
// format or in the destination factor of the source-alpha blend share one loop, which reads
// the difference from the state: a branch per step that costs nothing measurable, where a
// loop of its own would double the code to build.
constexpr PixelPath SharedWidePath(PixelPath p) {
    p.dither = Dither::Off;
    if (p.depth == Depth::Z32) p.depth = Depth::Z24S8;
    if (p.blending == Blending::SrcAlphaAdd) p.blending = Blending::SrcAlpha;
    return p;
}
constexpr bool BuiltWidePath(PixelPath p) { return WideLoopsCover(p) && SharedWidePath(p) == p; }

// What a wide loop family's pixel loop for the path P needs to know of it at compile time.
template <PixelPath P>
struct WidePathTraits {
    static_assert(BuiltWidePath(P));
    static constexpr bool kDepth = P.depth != Depth::None, kZ16 = P.depth == Depth::Z16;
    // Depth values in the buffer's elements: 16-bit ones, or 32-bit words (24 bits of depth
    // and the stencil, or 32 bits of depth).
    using DepthElement = std::conditional_t<kZ16, u16, u32>;
    static constexpr bool kTextured = P.texturing != Texturing::None, kLinear = P.texturing == Texturing::Linear;
    static constexpr bool kPerspective = P.coords == TexCoords::Perspective;
    static constexpr bool kGouraud = P.shading == Shading::Gouraud;
    static constexpr bool kWrappedPow2 = P.address == TexAddress::WrappedPow2;
    // Wrapped power-of-two texture, affine: fixed-point texel coordinates stepped exactly.
    static constexpr bool kSteppedFixed = kTextured && kWrappedPow2 && !kPerspective;
};

// The path with flat shading: a triangle whose vertex colours are equal is drawn with it.
constexpr PixelPath Flat(PixelPath p) {
    p.shading = Shading::Flat;
    return p;
}

// Walks the rows of a triangle and hands each span to a Kernel<P>, the pixel loop for the
// same path: built from the state once, then Span(setup, x, y, count) per row.
template <template <PixelPath> class Kernel, PixelPath P>
void DrawTriangleRows(const Primitive& t, int y0, int y1) {
    constexpr bool kGouraud = P.shading == Shading::Gouraud, kTextured = P.texturing != Texturing::None;
    // Equal vertex colours need no stepping: the first vertex's colour is theirs.
    if constexpr (kGouraud) {
        const __m128 zero = _mm_setzero_ps();
        const bool constant = _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(_mm_load_ps(t.plane[1] + kAttrB), zero),
                                                         _mm_cmpeq_ps(_mm_load_ps(t.plane[2] + kAttrB), zero))) == 15;
        if (constant) return DrawTriangleRows<Kernel, Flat(P)>(t, y0, y1);
    }
    const RasterState& s = *t.state;
    const int rowBegin = std::max(t.rowBegin, y0), rowEnd = std::min(t.rowEnd, y1);
    if (rowBegin >= rowEnd) return;
    const i32 midRow = EdgeWalk::RowAtOrBelow(t.y[1]);
    EdgeWalk longEdge, shortEdge;
    longEdge.Start(t, 0, rowBegin);
    bool upper = rowBegin < midRow;
    shortEdge.Start(t, upper ? 1 : 2, rowBegin);
    SpanSetup p{};
    p.flat = t.flat;
    static_assert(kAttrQ == kAttrZ + 1 && kAttrU == kAttrZ + 2 && kAttrV == kAttrZ + 3 && kAttrA == kAttrB + 3);
    // Depth, rhw and texture coordinates as the span's fields hold them.
    _mm_store_ps(&p.dz, _mm_load_ps(t.plane[1] + kAttrZ));
    // Colours in lane order (blue, green, red, alpha); the pixel loop clamps the stepped
    // colours to 0..255.
    if (kGouraud) {
        const __m128 colourDx = _mm_load_ps(t.plane[1] + kAttrB);
        const __m128 step = _mm_min_ps(_mm_max_ps(colourDx, _mm_set1_ps(-16383.0f)), _mm_set1_ps(16383.0f));
        _mm_store_si128(reinterpret_cast<__m128i*>(p.dc), _mm_cvttps_epi32(_mm_mul_ps(step, _mm_set1_ps(65536.0f))));
    }
    const bool fog = s.fog;
    // Fixed-point texel coordinates stepped exactly along the span.
    constexpr bool kSteppedFixed = kTextured && P.address == TexAddress::WrappedPow2 && P.coords == TexCoords::Affine;
    if (kSteppedFixed)
        p.dfu = ToWrappedFixed(double(p.du) * s.texWidth), p.dfv = ToWrappedFixed(double(p.dv) * s.texHeight);
    const Kernel<P> kernel(s);
    for (int row = rowBegin; row < rowEnd; ++row) {
        if (upper && row >= midRow) {
            upper = false;
            shortEdge.Start(t, 2, row);
        }
        int xl = t.longLeft ? longEdge.x : shortEdge.x;
        int xr = t.longLeft ? shortEdge.x : longEdge.x;
        longEdge.Next();
        shortEdge.Next();
        xl = std::max(xl, s.clipX0);
        xr = std::min(xr, s.clipX1);
        if (xl >= xr) continue;
        const __m128 fx = _mm_set1_ps(float(xl) - t.ox), fy = _mm_set1_ps(float(row) - t.oy);
        // The attributes of a group of four at the span's start.
        auto at = [&](int group) {
            return _mm_add_ps(_mm_add_ps(_mm_load_ps(t.plane[0] + group), _mm_mul_ps(_mm_load_ps(t.plane[1] + group), fx)),
                              _mm_mul_ps(_mm_load_ps(t.plane[2] + group), fy));
        };
        if (P.depth != Depth::None || kTextured) _mm_store_ps(&p.z, at(kAttrZ));
        if (kGouraud) _mm_store_si128(reinterpret_cast<__m128i*>(p.c), ToColourFixed4(at(kAttrB)));
        if (fog) {
            p.c[4] = ToColourFixed(_mm_cvtss_f32(at(kAttrFog)));
            p.dc[4] = LimitStep(p.c[4], ToColourStep(t.plane[1][kAttrFog]), xr - xl);
        }
        kernel.Span(p, xl, row, xr - xl);
    }
}

// Draws pixels of lines and points with a Kernel<P> built from the state once for them all,
// each pixel a span of one.
template <template <PixelPath> class Kernel, PixelPath P>
void DrawLinePixels(const RasterState& s, const LinePixel* pixels, int count) {
    const Kernel<P> kernel(s);
    for (int i = 0; i < count; ++i) kernel.Span(pixels[i].setup, pixels[i].x, pixels[i].y, 1);
}

// --- The one dispatch from a path to the loops drawing it --------------------------------

// Paths are numbered by their enumerations' values, the first one the most significant.
constexpr int kTexturings = 3, kTexCoords = 2, kTexAddresses = 2, kBlendings = 4, kShadings = 2, kDepths = 5, kDithers = 2;
constexpr int kPathCount = kTexturings * kTexCoords * kTexAddresses * kBlendings * kShadings * kDepths * kDithers;
static_assert(int(Texturing::Linear) + 1 == kTexturings && int(TexCoords::Perspective) + 1 == kTexCoords &&
              int(TexAddress::WrappedPow2) + 1 == kTexAddresses && int(Blending::AnyFactors) + 1 == kBlendings &&
              int(Shading::Gouraud) + 1 == kShadings && int(Depth::FromState) + 1 == kDepths &&
              int(Dither::On) + 1 == kDithers);

constexpr int PathNumber(PixelPath p) {
    int n = int(p.texturing);
    n = n * kTexCoords + int(p.coords);
    n = n * kTexAddresses + int(p.address);
    n = n * kBlendings + int(p.blending);
    n = n * kShadings + int(p.shading);
    n = n * kDepths + int(p.depth);
    return n * kDithers + int(p.dither);
}

constexpr PixelPath PathNumbered(int n) {
    PixelPath p;
    p.dither = Dither(n % kDithers), n /= kDithers;
    p.depth = Depth(n % kDepths), n /= kDepths;
    p.shading = Shading(n % kShadings), n /= kShadings;
    p.blending = Blending(n % kBlendings), n /= kBlendings;
    p.address = TexAddress(n % kTexAddresses), n /= kTexAddresses;
    p.coords = TexCoords(n % kTexCoords), n /= kTexCoords;
    p.texturing = Texturing(n);
    return p;
}

// Without a texture, coordinates and addressing have one value (PathOf gives no other).
constexpr bool Canonical(PixelPath p) {
    return p.texturing != Texturing::None || (p.coords == TexCoords::Affine && p.address == TexAddress::Any);
}

// A family of loops: Kernel<P> has a constructor from the state and Span(setup, x, y, count);
// Covers says for which paths it is built.
template <template <PixelPath> class Kernel, bool (*Covers)(PixelPath), int N>
constexpr PixelLoops LoopsNumbered() {
    constexpr PixelPath p = PathNumbered(N);
    if constexpr (Canonical(p) && Covers(p))
        return {&DrawLinePixels<Kernel, p>, &DrawTriangleRows<Kernel, p>};
    else
        return {nullptr, nullptr};
}

template <template <PixelPath> class Kernel, bool (*Covers)(PixelPath), int... N>
constexpr std::array<PixelLoops, sizeof...(N)> LoopTable(std::integer_sequence<int, N...>) {
    return {LoopsNumbered<Kernel, Covers, N>()...};
}

// The family's loops for a path it covers; null functions for a path it does not cover.
template <template <PixelPath> class Kernel, bool (*Covers)(PixelPath)>
PixelLoops PickPixelLoops(PixelPath path) {
    static constexpr std::array<PixelLoops, kPathCount> kLoops =
        LoopTable<Kernel, Covers>(std::make_integer_sequence<int, kPathCount>());
    return Canonical(path) ? kLoops[size_t(PathNumber(path))] : PixelLoops{nullptr, nullptr};
}

}  // namespace
}  // namespace render
