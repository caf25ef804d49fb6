// Inside of the rasterizer: the wide pixel loops, four pixels at a time in 256-bit registers, for the states drawn most (any
// texture, no blending or SRCALPHA with INVSRCALPHA or ONE, no depth or any z- or w-buffer
// tested less-or-equal, written or not, fog and dither). They give exactly the pixels of the
// pair loops in rasterizer.cpp, which draw everything else and everything on processors
// without AVX2.
//
// Layout: sixteen 16-bit lanes, four per pixel (blue, green, red, alpha); pixels 0 and 1 of a
// quad in the lower 128 bits, 2 and 3 in the upper, so that the per-half instructions see
// each pixel where the pair loops do.
//
// The loops are many (one per path, see SharedWidePath), so two files instantiate them, each
// for part of the paths, and build in parallel: rasterizer_avx2.cpp and rasterizer_avx2_linear.cpp.
// Two more build them for AVX-512 processors, where they draw the narrow triangles (whose
// rows are too short for sixteen pixels a step): rasterizer_narrow.cpp and
// rasterizer_narrow_linear.cpp define QUAD_LOOPS_AVX512 first, which gives the loops 32 vector
// registers, so the state's constants stay in them, and mask registers for the span's ends and
// the depth test. Each file includes this header once and ends with WIDE_LOOPS_END.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "render/wide_intrinsics.h"

#include "render/rasterizer.h"
#include "render/render3d.h"

// Everything from here to the pop is built for AVX2 (or AVX-512, which brings FMA with it:
// products and sums are kept apart so that they round as in the other families), so the
// standard headers above, whose inline functions other files share, come first and stay built
// for the baseline.
#if defined(QUAD_LOOPS_AVX512)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))), apply_to = function)
#pragma clang fp contract(off)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl")
#pragma GCC optimize("fp-contract=off")
#endif
#elif defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "render/rasterizer_rows.h"

namespace render {
namespace {

using W = __m256i;
using H = __m128i;

#if defined(QUAD_LOOPS_AVX512)
constexpr bool kMaskRegisters = true;
#else
constexpr bool kMaskRegisters = false;
#endif

inline W Both(H h) { return _mm256_broadcastsi128_si256(h); }
inline W Lanes(const RasterState& s, int k) { return Both(_mm_load_si128(reinterpret_cast<const H*>(s.lanes[k]))); }
// x / 255 rounded (x up to 255 * 255), a * b / 255 rounded, and (a * (b + 1)) >> 8, per lane,
// as the pair loops do them. The pair loops divide as (t + (t >> 8)) >> 8 with t = x + 128;
// (t * 257) >> 16 is the same for every t below 65536, in two instructions instead of four.
inline W DivRound255(W x) { return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257)); }
inline W MulRound(W a, W b) { return DivRound255(_mm256_mullo_epi16(a, b)); }
inline W Mul8(W a, W b) { return _mm256_srli_epi16(_mm256_mullo_epi16(a, _mm256_add_epi16(b, _mm256_set1_epi16(1))), 8); }
// Each 32-bit lane x of four as (x | x << 16).
inline H Twice16(H x) { return _mm_or_si128(x, _mm_slli_epi32(x, 16)); }

// Four values (u16 or u32) of a row at p, of which the first n are the span's, where the row
// holds `room` values from p. With room for four, whole loads and stores: the values past the
// span belong to this thread too (bands never share a row) and go back unchanged. Near the
// row's end only the span's values are touched, gathered in registers (a wide load of narrow
// stores would stall).
template <typename T>
[[gnu::always_inline]] inline H LoadQuad(const T* p, int n, int room) {
    static_assert(sizeof(T) == 2 || sizeof(T) == 4);
    if constexpr (kMaskRegisters) {
        // Only the span's values are read, whatever follows them.
        const __mmask8 span = __mmask8((1u << n) - 1);
        return sizeof(T) == 2 ? _mm_maskz_loadu_epi16(span, p) : _mm_maskz_loadu_epi32(span, p);
    }
    if (room >= 4)
        return sizeof(T) == 2 ? _mm_loadl_epi64(reinterpret_cast<const H*>(p)) : _mm_loadu_si128(reinterpret_cast<const H*>(p));
    std::uint64_t value[2] = {};
    for (int j = 0; j < n; ++j) value[j * sizeof(T) / 8] |= std::uint64_t(p[j]) << (j * sizeof(T) * 8 % 64);
    return _mm_set_epi64x(static_cast<long long>(value[1]), static_cast<long long>(value[0]));
}
// The low four values of v to the pixels of `mask` (bit j for p[j]); `old` as LoadQuad gave it.
template <typename T>
[[gnu::always_inline]] inline void StoreQuad(T* p, H old, H v, int mask, int room) {
    if constexpr (kMaskRegisters) {
        if (sizeof(T) == 2)
            _mm_mask_storeu_epi16(p, __mmask8(mask), v);
        else
            _mm_mask_storeu_epi32(p, __mmask8(mask), v);
        return;
    }
    if (room < 4) {
        alignas(16) T values[16 / sizeof(T)];
        _mm_store_si128(reinterpret_cast<H*>(values), v);
        for (int j = 0; j < 4; ++j)
            if (mask >> j & 1) p[j] = values[j];
        return;
    }
    static constexpr struct Masks {
        alignas(16) T m[16][16 / sizeof(T)];  // all ones in lane j of m[i] when bit j of i is set
        constexpr Masks() : m() {
            for (int i = 0; i < 16; ++i)
                for (int j = 0; j < 4; ++j) m[i][j] = i >> j & 1 ? T(~0u) : T(0);
        }
    } kMasks;
    const H keep = _mm_load_si128(reinterpret_cast<const H*>(kMasks.m[mask]));
    if (sizeof(T) == 2)
        _mm_storel_epi64(reinterpret_cast<H*>(p), _mm_blendv_epi8(old, v, keep));
    else
        _mm_storeu_si128(reinterpret_cast<H*>(p), _mm_blendv_epi8(old, v, keep));
}

// Scaled texture coordinates to 16.16 modulo 2^32 as ToWrappedFixedF does them: the 32-bit
// conversion is exact up to 2^31; lanes beyond it (or NaN) take the 64-bit one.
inline W ToWrappedFixed8(__m256 fixed) {
    W r = _mm256_cvttps_epi32(fixed);
    const int odd = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(r, _mm256_set1_epi32(INT32_MIN))));
    if (odd) {
        alignas(32) float f[8];
        alignas(32) u32 v[8];
        _mm256_store_ps(f, fixed);
        _mm256_store_si256(reinterpret_cast<W*>(v), r);
        for (int j = 0; j < 8; ++j)
            if (odd >> j & 1) v[j] = ToWrappedFixedF(f[j]);
        r = _mm256_load_si256(reinterpret_cast<const W*>(v));
    }
    return r;
}

// a + (b - a) * w / 256 rounded down per lane, which is (a * (256 - w) + b * w) >> 8 as the
// pair loops weigh two texels (a, b up to 255), with w7 = w << 7: the product of the doubled
// difference and w7 is 256 times the exact one, and its high half its floor.
inline W Lerp8(W a, W b, W w7) { return _mm256_add_epi16(a, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(b, a), 1), w7)); }

// Bilinear blend of four pixels' texels as Bilinear() in rasterizer.cpp weighs them: t0 and t1
// hold the upper and lower rows' (left, right) texel pairs of pixels 0 1 | 2 3; the low 16 bits
// of each 32-bit lane of w7 hold the weight (0..255) of the right column (pixels 0 to 3, lower
// half) and of the lower row (upper half), times 128.
[[gnu::always_inline]] inline W BlendTexelPairs(W t0, W t1, W w7) {
    // The weights spread over the words of each pixel by byte shuffles, from copies of each half:
    // a row's weight over both texels of pixels 0 | 2 and of 1 | 3, a column's over pixels 0 1 | 2 3.
    static constexpr struct Spreads {
        alignas(32) u8 row02[32], row13[32], column[32];
        constexpr Spreads() : row02(), row13(), column() {
            for (int i = 0; i < 32; ++i) {
                const int lane = i / 16, word = i % 16 / 2, byte = i % 2;
                row02[i] = u8(8 * lane + byte), row13[i] = u8(8 * lane + 4 + byte);
                column[i] = u8(8 * lane + 4 * (word / 4) + byte);
            }
        }
    } kSpreads;
    auto spread = [&](W w, const u8* control) { return _mm256_shuffle_epi8(w, _mm256_load_si256(reinterpret_cast<const W*>(control))); };
    const W across = _mm256_permute4x64_epi64(w7, 0x44), down = _mm256_permute4x64_epi64(w7, 0xEE);
    const W zero = _mm256_setzero_si256();
    // Rows first: pixels 0 and 2 in one register and 1 and 3 in the other, left texel then right.
    const W c02 = Lerp8(_mm256_unpacklo_epi8(t0, zero), _mm256_unpacklo_epi8(t1, zero), spread(down, kSpreads.row02));
    const W c13 = Lerp8(_mm256_unpackhi_epi8(t0, zero), _mm256_unpackhi_epi8(t1, zero), spread(down, kSpreads.row13));
    return Lerp8(_mm256_unpacklo_epi64(c02, c13), _mm256_unpackhi_epi64(c02, c13), spread(across, kSpreads.column));
}

// Four 32-bit lanes as (a0, b0, a1, b1 | a2, b2, a3, b3), the layout of texel pairs.
inline W Interleave(H a, H b) { return _mm256_set_m128i(_mm_unpackhi_epi32(a, b), _mm_unpacklo_epi32(a, b)); }

// FloorToInt of four floats: limited to +-limit, NaN to 0.
inline H FloorToInt4(__m128 v, float limit) {
    const __m128 ordered = _mm_cmpord_ps(v, v);
    v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-limit)), _mm_set1_ps(limit));
    return _mm_cvttps_epi32(_mm_floor_ps(_mm_and_ps(v, ordered)));
}

// AddressTexel of four indices. Inside the texture nothing changes; clamp and border, and
// wrap and mirror on power-of-two sides, are worked out in the register, the rest lane by lane.
inline H AddressTexel4(H i, int size, u32 mode) {
    const H last = _mm_set1_epi32(size - 1);
    const H outside = _mm_or_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), i), _mm_cmpgt_epi32(i, last));
    if (_mm_testz_si128(outside, outside)) return i;
    const bool pow2 = (size & (size - 1)) == 0;
    switch (mode) {
    case D3DTADDRESS_WRAP:
        if (pow2) return _mm_and_si128(i, last);
        break;
    case D3DTADDRESS_MIRROR:
        if (pow2) {
            const H period = _mm_set1_epi32(2 * size - 1), m = _mm_and_si128(i, period);
            return _mm_blendv_epi8(m, _mm_sub_epi32(period, m), _mm_cmpgt_epi32(m, last));
        }
        break;
    case D3DTADDRESS_BORDER: return _mm_or_si128(i, outside);
    default: return _mm_min_epi32(_mm_max_epi32(i, _mm_setzero_si128()), last);
    }
    alignas(16) int lanes[4];
    _mm_store_si128(reinterpret_cast<H*>(lanes), i);
    for (int& lane : lanes) lane = AddressTexel(lane, size, mode);
    return _mm_load_si128(reinterpret_cast<const H*>(lanes));
}

// Texels of four pixels at texture coordinates u, v for any size and address mode, as
// Sample() in rasterizer.cpp finds them: border texels (an index of -1) take the border colour.
template <bool LINEAR>
[[gnu::always_inline]] inline W SampleAddressedQuad(const RasterState& s, __m128 u, __m128 v) {
    const int* texels = reinterpret_cast<const int*>(s.texels);
    const H width = _mm_set1_epi32(s.texWidth), none = _mm_set1_epi32(-1);
    auto inside = [&](H a, H b) { return _mm_cmpgt_epi32(_mm_or_si128(a, b), none); };
    auto index = [&](H iu, H iv) { return _mm_add_epi32(_mm_mullo_epi32(iv, width), iu); };
    if (!LINEAR) {
        const H iu = AddressTexel4(FloorToInt4(_mm_mul_ps(u, _mm_set1_ps(float(s.texWidth))), 1.0e9f), s.texWidth, s.addressU);
        const H iv = AddressTexel4(FloorToInt4(_mm_mul_ps(v, _mm_set1_ps(float(s.texHeight))), 1.0e9f), s.texHeight, s.addressV);
        return _mm256_cvtepu8_epi16(_mm_mask_i32gather_epi32(_mm_set1_epi32(int(s.border)), texels, index(iu, iv), inside(iu, iv), 4));
    }
    const __m128 half = _mm_set1_ps(128.0f);
    const H fu = FloorToInt4(_mm_sub_ps(_mm_mul_ps(u, _mm_set1_ps(float(s.texWidth * 256))), half), 2.0e9f);
    const H fv = FloorToInt4(_mm_sub_ps(_mm_mul_ps(v, _mm_set1_ps(float(s.texHeight * 256))), half), 2.0e9f);
    const H one = _mm_set1_epi32(1), cu = _mm_srai_epi32(fu, 8), cv = _mm_srai_epi32(fv, 8);
    const H u0 = AddressTexel4(cu, s.texWidth, s.addressU), u1 = AddressTexel4(_mm_add_epi32(cu, one), s.texWidth, s.addressU);
    const H v0 = AddressTexel4(cv, s.texHeight, s.addressV), v1 = AddressTexel4(_mm_add_epi32(cv, one), s.texHeight, s.addressV);
    const W border = _mm256_set1_epi32(int(s.border));
    auto pairs = [&](H row) {
        return _mm256_mask_i32gather_epi32(border, texels, Interleave(index(u0, row), index(u1, row)),
                                           Interleave(inside(u0, row), inside(u1, row)), 4);
    };
    const W weights = _mm256_and_si256(_mm256_set_m128i(fv, fu), _mm256_set1_epi32(255));
    return BlendTexelPairs(pairs(v0), pairs(v1), _mm256_slli_epi32(weights, 7));
}

template <PixelPath P>
struct QuadLoop : WidePathTraits<P> {
    using Traits = WidePathTraits<P>;
    using typename Traits::DepthElement;
    using Traits::kDepth, Traits::kZ16, Traits::kTextured, Traits::kLinear, Traits::kPerspective;
    using Traits::kGouraud, Traits::kWrappedPow2, Traits::kSteppedFixed;

    // The state's constants, once per triangle (or line or point).
    const RasterState& s;
    const W full = _mm256_set1_epi16(255);
    const W alphaFromTexture = Lanes(s, kLaneAlphaFromTexture);
    const W unpackMul = Lanes(s, kLaneUnpackMul), unpackMask = Lanes(s, kLaneUnpackMask);
    const W unpackScale = Lanes(s, kLaneUnpackScale), truncate = Lanes(s, kLaneTruncate);
    const W quantMul = Lanes(s, kLaneQuantMul);
    const W packMul = Lanes(s, kLanePackMul), fogColour = Lanes(s, kLaneFogColour);
    // Added to the destination's factor (255 - alpha): 255 makes it ONE.
    const W destOne = s.destBlend == D3DBLEND_ONE ? full : _mm256_setzero_si256();
    // The low 16 bits of each 32-bit lane (sums wrap as the pair loops' do).
    const H lowHalves = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 0, 1, 4, 5, 8, 9, 12, 13);
    // Texture coordinates, u of the four pixels in the lower half and v in the upper: the scale
    // to 16.16 texels and the bias of the bilinear filter's half texel; for a wrapped
    // power-of-two texture the masks of the texel indices and the shift of a row.
    const __m256 scaleUV = _mm256_set_m128(_mm_set1_ps(float(s.texHeight) * 65536.0f), _mm_set1_ps(float(s.texWidth) * 65536.0f));
    const __m256 biasUV = _mm256_set1_ps(kLinear ? 32768.0f : 0.0f);
    const W texMasks = _mm256_set_m128i(_mm_set1_epi32(s.texHeight - 1), _mm_set1_epi32(s.texWidth - 1));
    const H rowShift = _mm_cvtsi32_si128(s.texShift);
    const bool wBuffer = s.wBuffer, zWrite = s.zWrite, fog = s.fog, dither = s.dither, z24 = s.depthBits == 24;

    explicit QuadLoop(const RasterState& state) : s(state) {}

    // Texels of four pixels at 16.16 coordinates fuv (u in the lower half, v in the upper) of a
    // wrapped power-of-two texture, nearest or bilinear.
    [[gnu::always_inline]] W SampleQuad(W fuv) const {
        const int* texels = reinterpret_cast<const int*>(s.texels);
        const W iuv = _mm256_and_si256(_mm256_srli_epi32(fuv, 16), texMasks);
        const H iu = _mm256_castsi256_si128(iuv), row0 = _mm_sll_epi32(_mm256_extracti128_si256(iuv, 1), rowShift);
        if (!kLinear) return _mm256_cvtepu8_epi16(_mm_i32gather_epi32(texels, _mm_add_epi32(row0, iu), 4));
        const W iuv1 = _mm256_and_si256(_mm256_add_epi32(iuv, _mm256_set1_epi32(1)), texMasks);
        const H iu1 = _mm256_castsi256_si128(iuv1), row1 = _mm_sll_epi32(_mm256_extracti128_si256(iuv1, 1), rowShift);
        // Mostly the right texel follows the left one in memory and a pair is one 64-bit load;
        // on the texture's right edge it wraps to the row's start.
        W t0, t1;
        const H edge = _mm_cmpeq_epi32(iu, _mm256_castsi256_si128(texMasks));
        if (_mm_testz_si128(edge, edge)) {
            const long long* base = reinterpret_cast<const long long*>(s.texels);
            t0 = _mm256_i32gather_epi64(base, _mm_add_epi32(row0, iu), 4);
            t1 = _mm256_i32gather_epi64(base, _mm_add_epi32(row1, iu), 4);
        } else {
            t0 = _mm256_i32gather_epi32(texels, Interleave(_mm_add_epi32(row0, iu), _mm_add_epi32(row0, iu1)), 4);
            t1 = _mm256_i32gather_epi32(texels, Interleave(_mm_add_epi32(row1, iu), _mm_add_epi32(row1, iu1)), 4);
        }
        // The weights are bits 8 to 15 of the coordinates.
        return BlendTexelPairs(t0, t1, _mm256_and_si256(_mm256_srli_epi32(fuv, 1), _mm256_set1_epi32(0x7F80)));
    }

    // Depths of four pixels in the buffer's bits as DepthValue() in rasterizer.cpp makes them
    // from d limited to 0..1 (NaN to 0); z24 for the 24 bits of a word with the stencil.
    static H DepthQuad(__m128 d, bool z24) {
        d = _mm_min_ps(_mm_max_ps(d, _mm_setzero_ps()), _mm_set1_ps(1.0f));
        if (P.depth == Depth::Z16) return _mm_cvttps_epi32(_mm_mul_ps(d, _mm_set1_ps(65535.0f)));
        if (z24) return _mm_cvttps_epi32(_mm_mul_ps(d, _mm_set1_ps(16777215.0f)));
        // 32 bits in double precision; values from 2^31 up are converted less 2^31 (exactly)
        // and get the top bit back.
        const __m256d top = _mm256_set1_pd(2147483648.0);
        __m256d v = _mm256_mul_pd(_mm256_cvtps_pd(d), _mm256_set1_pd(4294967295.0));
        const __m256d high = _mm256_cmp_pd(v, top, _CMP_GE_OQ);
        v = _mm256_sub_pd(v, _mm256_and_pd(high, top));
        const H highLanes = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(high), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
        return _mm_or_si128(_mm256_cvttpd_epi32(v), _mm_and_si128(highLanes, _mm_set1_epi32(INT32_MIN)));
    }

    [[gnu::always_inline]] void Span(const SpanSetup& p, int x, int y, int count) const {
        u16* out = s.colour + size_t(y) * size_t(s.colourPitch) + size_t(x);
        DepthElement* zrow = kDepth ? reinterpret_cast<DepthElement*>(s.depth + size_t(y) * size_t(s.depthPitch)) + x : nullptr;
        const int colourRoom = s.colourPitch - x, depthRoom = s.depthPitch / int(sizeof(DepthElement)) - x;
        // A quad starts at the same x & 3 all along the span: one set of dither offsets.
        W ditherOffsets = _mm256_setzero_si256();
        if (dither) {
            const u16(*row)[8] = kDitherV.lanes[!s.rgb565][y & 3];
            ditherOffsets = _mm256_set_m128i(_mm_load_si128(reinterpret_cast<const H*>(row[(x + 2) & 3])),
                                      _mm_load_si128(reinterpret_cast<const H*>(row[x & 3])));
        }
        const W flat = _mm256_broadcastq_epi64(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p.flat)), _mm_setzero_si128()));

        // Colours of pixels 0 and 2 (c02) and 1 and 3 (c13), 16.16 per channel.
        const H c0 = _mm_loadu_si128(reinterpret_cast<const H*>(p.c)), dc = _mm_loadu_si128(reinterpret_cast<const H*>(p.dc));
        const H dc2 = _mm_add_epi32(dc, dc);
        W c02 = _mm256_set_m128i(_mm_add_epi32(c0, dc2), c0);
        W c13 = _mm256_set_m128i(_mm_add_epi32(c0, _mm_add_epi32(dc2, dc)), _mm_add_epi32(c0, dc));
        const W cStep = Both(_mm_add_epi32(dc2, dc2));

        // Texel coordinates of the four pixels, u in the lower half and v in the upper: fixed
        // point stepped exactly, or floats evaluated at each pixel from the span's start.
        W fuv = _mm256_setzero_si256(), fStep = fuv;
        if (kSteppedFixed) {
            const double bias = kLinear ? 0.5 : 0.0;
            const u32 u0 = ToWrappedFixed(double(p.u) * s.texWidth - bias), v0 = ToWrappedFixed(double(p.v) * s.texHeight - bias);
            const W steps = _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3);
            const W start = _mm256_set_m128i(_mm_set1_epi32(int(v0)), _mm_set1_epi32(int(u0)));
            fuv = _mm256_add_epi32(start, _mm256_mullo_epi32(steps, _mm256_set_m128i(_mm_set1_epi32(int(p.dfv)), _mm_set1_epi32(int(p.dfu)))));
            fStep = _mm256_set_m128i(_mm_set1_epi32(int(p.dfv * 4)), _mm_set1_epi32(int(p.dfu * 4)));
        }
        auto at = [](float start, float step, __m128 k) { return _mm_add_ps(_mm_set1_ps(start), _mm_mul_ps(k, _mm_set1_ps(step))); };
        const __m256 uv = _mm256_set_m128(_mm_set1_ps(p.v), _mm_set1_ps(p.u)), duv = _mm256_set_m128(_mm_set1_ps(p.dv), _mm_set1_ps(p.du));

        // The pixels' indices in the span, twice, as floats (exact: spans are far shorter than
        // 2^24 pixels), stepped in the register that uses them.
        __m256 kf2 = _mm256_setr_ps(0, 1, 2, 3, 0, 1, 2, 3);
        for (int i = 0; i < count; i += 4, out += 4, kf2 = _mm256_add_ps(kf2, _mm256_set1_ps(4.0f))) {
            const int n = std::min(4, count - i);
            int show = (1 << n) - 1;
            const __m128 kf = _mm256_castps256_ps128(kf2);
            H depth = _mm_setzero_si128(), storedDepth = depth;
            if (kDepth) {
                depth = DepthQuad(wBuffer ? _mm_div_ps(_mm_set1_ps(s.wScale), at(p.q, p.dq, kf)) : at(p.z, p.dz, kf), z24);
                storedDepth = LoadQuad(zrow + i, n, depthRoom - i);
                const H stored = kZ16 ? _mm_unpacklo_epi16(storedDepth, _mm_setzero_si128())
                                 : z24 ? _mm_srli_epi32(storedDepth, 8)
                                       : storedDepth;
                if constexpr (kMaskRegisters)
                    show &= _mm_cmple_epu32_mask(depth, stored);
                else
                    show &= _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_max_epu32(depth, stored), stored)));
            }
            W c = flat;
            if (kGouraud) {
                c = _mm256_packs_epi32(_mm256_srai_epi32(c02, 16), _mm256_srai_epi32(c13, 16));
                c = _mm256_min_epi16(_mm256_max_epi16(c, _mm256_setzero_si256()), full);
                c02 = _mm256_add_epi32(c02, cStep), c13 = _mm256_add_epi32(c13, cStep);
            }
            if (kTextured) {
                W texel;
                if (kSteppedFixed) {
                    texel = SampleQuad(fuv);
                    fuv = _mm256_add_epi32(fuv, fStep);
                } else {
                    __m256 tuv = _mm256_add_ps(uv, _mm256_mul_ps(kf2, duv));
                    if (kPerspective) {
                        const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), at(p.q, p.dq, kf));
                        tuv = _mm256_mul_ps(tuv, _mm256_set_m128(w, w));
                    }
                    if (kWrappedPow2)
                        texel = SampleQuad(ToWrappedFixed8(_mm256_sub_ps(_mm256_mul_ps(tuv, scaleUV), biasUV)));
                    else
                        texel = SampleAddressedQuad<kLinear>(s, _mm256_castps256_ps128(tuv), _mm256_extractf128_ps(tuv, 1));
                }
                c = Mul8(texel, _mm256_or_si256(c, alphaFromTexture));
            }
            if (!show) continue;
            if (fog) {
                // Fog factor f per pixel (255 in the alpha lane, which keeps its value):
                // (c * f + fog * (255 - f)) / 255, rounded once.
                const H f = Twice16(_mm_srli_epi32(_mm_add_epi32(_mm_set1_epi32(p.c[4]), _mm_mullo_epi32(_mm_cvttps_epi32(kf), _mm_set1_epi32(p.dc[4]))), 16));
                const W keep = _mm256_blend_epi16(_mm256_set_m128i(_mm_unpackhi_epi32(f, f), _mm_unpacklo_epi32(f, f)), full, 0x88);
                c = DivRound255(_mm256_add_epi16(_mm256_mullo_epi16(c, keep), _mm256_mullo_epi16(fogColour, _mm256_sub_epi16(full, keep))));
            }
            const H four = LoadQuad(out, n, colourRoom - i);
            if (P.blending != Blending::Off) {
                const W alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF);
                const W destFactor = _mm256_or_si256(_mm256_sub_epi16(full, alpha), destOne);
                // Four opaque pixels over INVSRCALPHA keep their colour: nothing to blend.
                if (!_mm256_testz_si256(destFactor, destFactor)) {
                    const H dest = _mm_unpacklo_epi16(four, four);
                    const W packed = _mm256_set_m128i(_mm_unpackhi_epi32(dest, dest), _mm_unpacklo_epi32(dest, dest));
                    const W d = _mm256_mulhi_epu16(_mm256_and_si256(_mm256_mullo_epi16(packed, unpackMul), unpackMask), unpackScale);
                    c = _mm256_add_epi16(MulRound(c, alpha), MulRound(d, destFactor));
                    c = _mm256_min_epi16(c, full);
                }
            }
            // Truncated to 5 or 6 bits, moved to their places and summed per pixel.
            W cut;
            if (dither) {
                const W t = _mm256_add_epi16(_mm256_mullo_epi16(c, quantMul), ditherOffsets);
                cut = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_set1_epi16(1)), _mm256_srli_epi16(t, 8)), 8);
            } else {
                cut = _mm256_mulhi_epu16(c, truncate);
            }
            const W sums = _mm256_madd_epi16(cut, packMul);
            H pixels;
            if constexpr (kMaskRegisters) {
                pixels = _mm256_cvtepi64_epi16(_mm256_add_epi32(sums, _mm256_srli_epi64(sums, 32)));
            } else {
                const W pairs = _mm256_permute4x64_epi64(_mm256_hadd_epi32(sums, sums), 0x08);
                pixels = _mm_shuffle_epi8(_mm256_castsi256_si128(pairs), lowHalves);
            }
            StoreQuad(out, four, pixels, show, colourRoom - i);
            if (kDepth && zWrite) {
                const H written = kZ16  ? _mm_packus_epi32(depth, depth)
                                  : z24 ? _mm_or_si128(_mm_slli_epi32(depth, 8), _mm_and_si128(storedDepth, _mm_set1_epi32(255)))
                                        : depth;
                StoreQuad(zrow + i, storedDepth, written, show, depthRoom - i);
            }
        }
    }
};

}  // namespace
}  // namespace render

// Closes what this header opened: the includer's own instantiations come before it.
#if defined(__clang__) && defined(QUAD_LOOPS_AVX512)
#define WIDE_LOOPS_END _Pragma("clang attribute pop") _Pragma("clang fp contract(on)")
#elif defined(__clang__)
#define WIDE_LOOPS_END _Pragma("clang attribute pop")
#else
#define WIDE_LOOPS_END _Pragma("GCC pop_options")
#endif
