// Inside of the rasterizer: the widest pixel loops, sixteen pixels a step in 512-bit registers,
// for the paths the four-pixel loops (rasterizer_quad.h) cover, on processors with AVX-512 F, BW
// and VL. Each lane computes what it computes in the pair and four-pixel loops, in the same
// order, so all three families give the same pixels.
//
// Layout: values of one per pixel (depth, texel coordinates, fog) in 32-bit lanes, pixel j in
// lane j; colours in two registers of 16-bit lanes, pixels 0 to 7 and 8 to 15, four lanes per
// pixel (blue, green, red, alpha), two pixels per 128 bits as the pair loops hold them. The
// span's end and the depth test are mask registers: loads and stores touch only the pixels
// they name, so a span needs no special end near the row's end.
//
// As with the four-pixel loops, two files instantiate them, each for part of the paths:
// rasterizer_avx512.cpp and rasterizer_avx512_linear.cpp, the only files that include this
// header. Each includes it once and ends with WIDE_LOOPS_END.
#pragma once
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "render/wide_intrinsics.h"

#include "render/rasterizer.h"
#include "render/render3d.h"

// Everything from here to the pop is built for AVX-512, which brings FMA with it: products and
// sums are kept apart so that they round as in the other families. The standard headers above
// stay built for the baseline.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vl"))), apply_to = function)
#pragma clang fp contract(off)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl")
#pragma GCC optimize("fp-contract=off")
#endif

#include "render/rasterizer_rows.h"

namespace render {
namespace {

using Z = __m512i;
using ZF = __m512;
using Y = __m256i;
using H = __m128i;
using Mask = __mmask16;

inline Z Lanes(const RasterState& s, int k) { return _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const H*>(s.lanes[k]))); }
// x / 255 rounded (x up to 255 * 255), a * b / 255 rounded, and (a * (b + 1)) >> 8, per lane,
// as the pair loops do them. The pair loops divide as (t + (t >> 8)) >> 8 with t = x + 128;
// (t * 257) >> 16 is the same for every t below 65536, in two instructions instead of four.
inline Z DivRound255(Z x) { return _mm512_mulhi_epu16(_mm512_add_epi16(x, _mm512_set1_epi16(128)), _mm512_set1_epi16(257)); }
inline Z MulRound(Z a, Z b) { return DivRound255(_mm512_mullo_epi16(a, b)); }
inline Z Mul8(Z a, Z b) { return _mm512_srli_epi16(_mm512_mullo_epi16(a, _mm512_add_epi16(b, _mm512_set1_epi16(1))), 8); }

// Word indices that spread sixteen values over the colour layout: the low word of 32-bit lane
// j (kSpread32) or word j (kSpread16) to the four words of pixel j, for pixels 0 to 7 in [0]
// and 8 to 15 in [1].
struct Spread {
    alignas(64) u16 words[2][32];
    constexpr explicit Spread(int stride) : words() {
        for (int half = 0; half < 2; ++half)
            for (int i = 0; i < 32; ++i) words[half][i] = u16((i / 4 + 8 * half) * stride);
    }
};
constexpr Spread kSpread32(2), kSpread16(1);
inline Z SpreadHalf(const Spread& spread, int half, Z values) {
    return _mm512_permutexvar_epi16(_mm512_load_si512(spread.words[half]), values);
}
constexpr __mmask32 kAlphaWords = 0x88888888u;

// Colours of sixteen pixels as the two registers of the layout.
struct Colours {
    Z half[2];
};
// Sixteen ARGB words to colours.
inline Colours Unpack(Z argb) {
    return {_mm512_cvtepu8_epi16(_mm512_castsi512_si256(argb)), _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(argb, 1))};
}
inline Y Low(Z v) { return _mm512_castsi512_si256(v); }
inline Y High(Z v) { return _mm512_extracti64x4_epi64(v, 1); }
inline Z Join(Y low, Y high) { return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1); }

// Scaled texture coordinates to 16.16 modulo 2^32 as ToWrappedFixedF does them: the 32-bit
// conversion is exact up to 2^31; lanes beyond it (or NaN) take the 64-bit one.
inline Z ToWrappedFixed16(ZF fixed) {
    Z r = _mm512_cvttps_epi32(fixed);
    const Mask odd = _mm512_cmpeq_epi32_mask(r, _mm512_set1_epi32(INT32_MIN));
    if (odd) {
        alignas(64) float f[16];
        alignas(64) u32 v[16];
        _mm512_store_ps(f, fixed);
        _mm512_store_si512(v, r);
        for (int j = 0; j < 16; ++j)
            if (odd >> j & 1) v[j] = ToWrappedFixedF(f[j]);
        r = _mm512_load_si512(v);
    }
    return r;
}

// a + (b - a) * w / 256 rounded down per lane, which is (a * (256 - w) + b * w) >> 8 as the
// pair loops weigh two texels (a, b up to 255), with w7 = w << 7: the product of the doubled
// difference and w7 is 256 times the exact one, and its high half its floor.
inline Z Lerp8(Z a, Z b, Z w7) { return _mm512_add_epi16(a, _mm512_mulhi_epi16(_mm512_slli_epi16(_mm512_sub_epi16(b, a), 1), w7)); }

// Bilinear blend as Bilinear() in rasterizer.cpp weighs it: the upper row's left and right
// texels (l0, r0) and the lower row's (l1, r1) of sixteen pixels, wu7 and wv7 the weights
// (0..255) of the right column and the lower row times 128; rows first, then columns.
[[gnu::always_inline]] inline Colours BlendTexels(Z l0, Z r0, Z l1, Z r1, Z wu7, Z wv7) {
    const Colours left0 = Unpack(l0), right0 = Unpack(r0), left1 = Unpack(l1), right1 = Unpack(r1);
    Colours out;
    for (int h = 0; h < 2; ++h) {
        const Z down = SpreadHalf(kSpread32, h, wv7), right = SpreadHalf(kSpread32, h, wu7);
        out.half[h] = Lerp8(Lerp8(left0.half[h], left1.half[h], down), Lerp8(right0.half[h], right1.half[h], down), right);
    }
    return out;
}

// The texels at indices `at` and those after them.
[[gnu::always_inline]] inline void GatherPairs(const u32* texels, Z at, Z* left, Z* right) {
    const Z low = _mm512_i32gather_epi64(Low(at), texels, 4), high = _mm512_i32gather_epi64(High(at), texels, 4);
    *left = Join(_mm512_cvtepi64_epi32(low), _mm512_cvtepi64_epi32(high));
    *right = Join(_mm512_cvtepi64_epi32(_mm512_srli_epi64(low, 32)), _mm512_cvtepi64_epi32(_mm512_srli_epi64(high, 32)));
}

// Texels of sixteen pixels at 16.16 coordinates fu, fv (wrapped power-of-two texture), nearest
// or bilinear.
template <bool LINEAR>
[[gnu::always_inline]] inline Colours SampleSixteen(const RasterState& s, Z fu, Z fv) {
    const Z mu = _mm512_set1_epi32(s.texWidth - 1), mv = _mm512_set1_epi32(s.texHeight - 1);
    const H shift = _mm_cvtsi32_si128(s.texShift);
    const Z iu = _mm512_and_si512(_mm512_srli_epi32(fu, 16), mu), iv = _mm512_and_si512(_mm512_srli_epi32(fv, 16), mv);
    const Z row0 = _mm512_sll_epi32(iv, shift);
    if (!LINEAR) return Unpack(_mm512_i32gather_epi32(_mm512_add_epi32(row0, iu), s.texels, 4));
    const Z one = _mm512_set1_epi32(1);
    const Z iu1 = _mm512_and_si512(_mm512_add_epi32(iu, one), mu);
    const Z row1 = _mm512_sll_epi32(_mm512_and_si512(_mm512_add_epi32(iv, one), mv), shift);
    const Z at0 = _mm512_add_epi32(row0, iu), at1 = _mm512_add_epi32(row1, iu);
    Z l0, r0, l1, r1;
    if (!_mm512_cmpeq_epi32_mask(iu, mu)) {
        // Off the texture's right edge the right texel follows the left one in memory: a pair
        // is one 64-bit load.
        GatherPairs(s.texels, at0, &l0, &r0);
        GatherPairs(s.texels, at1, &l1, &r1);
    } else {
        l0 = _mm512_i32gather_epi32(at0, s.texels, 4);
        r0 = _mm512_i32gather_epi32(_mm512_add_epi32(row0, iu1), s.texels, 4);
        l1 = _mm512_i32gather_epi32(at1, s.texels, 4);
        r1 = _mm512_i32gather_epi32(_mm512_add_epi32(row1, iu1), s.texels, 4);
    }
    // The weights are bits 8 to 15 of the coordinates.
    const Z weight = _mm512_set1_epi32(0x7F80);
    return BlendTexels(l0, r0, l1, r1, _mm512_and_si512(_mm512_srli_epi32(fu, 1), weight), _mm512_and_si512(_mm512_srli_epi32(fv, 1), weight));
}

// FloorToInt of sixteen floats: limited to +-limit, NaN to 0.
inline Z FloorToInt16(ZF v, float limit) {
    const Mask ordered = _mm512_cmp_ps_mask(v, v, _CMP_ORD_Q);
    v = _mm512_maskz_mov_ps(ordered, _mm512_min_ps(_mm512_max_ps(v, _mm512_set1_ps(-limit)), _mm512_set1_ps(limit)));
    return _mm512_cvttps_epi32(_mm512_roundscale_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}

// AddressTexel of sixteen indices. Inside the texture nothing changes; clamp and border, and
// wrap and mirror on power-of-two sides, are worked out in the register, the rest lane by lane.
inline Z AddressTexel16(Z i, int size, u32 mode) {
    const Z last = _mm512_set1_epi32(size - 1);
    const Mask outside = _mm512_cmplt_epi32_mask(i, _mm512_setzero_si512()) | _mm512_cmpgt_epi32_mask(i, last);
    if (!outside) return i;
    const bool pow2 = (size & (size - 1)) == 0;
    switch (mode) {
    case D3DTADDRESS_WRAP:
        if (pow2) return _mm512_and_si512(i, last);
        break;
    case D3DTADDRESS_MIRROR:
        if (pow2) {
            const Z period = _mm512_set1_epi32(2 * size - 1), m = _mm512_and_si512(i, period);
            return _mm512_mask_sub_epi32(m, _mm512_cmpgt_epi32_mask(m, last), period, m);
        }
        break;
    case D3DTADDRESS_BORDER: return _mm512_mask_mov_epi32(i, outside, _mm512_set1_epi32(-1));
    default: return _mm512_min_epi32(_mm512_max_epi32(i, _mm512_setzero_si512()), last);
    }
    alignas(64) int lanes[16];
    _mm512_store_si512(lanes, i);
    for (int& lane : lanes) lane = AddressTexel(lane, size, mode);
    return _mm512_load_si512(lanes);
}

// The texels at (iu, iv), the border colour where either is -1.
[[gnu::always_inline]] inline Z AddressedTexels(const RasterState& s, Z iu, Z iv) {
    const Mask inside = _mm512_cmpgt_epi32_mask(_mm512_or_si512(iu, iv), _mm512_set1_epi32(-1));
    return _mm512_mask_i32gather_epi32(_mm512_set1_epi32(int(s.border)), inside,
                                       _mm512_add_epi32(_mm512_mullo_epi32(iv, _mm512_set1_epi32(s.texWidth)), iu), s.texels, 4);
}

// Texels of sixteen pixels at texture coordinates u, v for any size and address mode, as
// Sample() in rasterizer.cpp finds them: border texels (an index of -1) take the border colour.
template <bool LINEAR>
[[gnu::always_inline]] inline Colours SampleAddressedSixteen(const RasterState& s, ZF u, ZF v) {
    if (!LINEAR) {
        const Z iu = AddressTexel16(FloorToInt16(_mm512_mul_ps(u, _mm512_set1_ps(float(s.texWidth))), 1.0e9f), s.texWidth, s.addressU);
        const Z iv = AddressTexel16(FloorToInt16(_mm512_mul_ps(v, _mm512_set1_ps(float(s.texHeight))), 1.0e9f), s.texHeight, s.addressV);
        return Unpack(AddressedTexels(s, iu, iv));
    }
    const ZF half = _mm512_set1_ps(128.0f);
    const Z fu = FloorToInt16(_mm512_sub_ps(_mm512_mul_ps(u, _mm512_set1_ps(float(s.texWidth * 256))), half), 2.0e9f);
    const Z fv = FloorToInt16(_mm512_sub_ps(_mm512_mul_ps(v, _mm512_set1_ps(float(s.texHeight * 256))), half), 2.0e9f);
    const Z one = _mm512_set1_epi32(1), cu = _mm512_srai_epi32(fu, 8), cv = _mm512_srai_epi32(fv, 8);
    const Z u0 = AddressTexel16(cu, s.texWidth, s.addressU), u1 = AddressTexel16(_mm512_add_epi32(cu, one), s.texWidth, s.addressU);
    const Z v0 = AddressTexel16(cv, s.texHeight, s.addressV), v1 = AddressTexel16(_mm512_add_epi32(cv, one), s.texHeight, s.addressV);
    const Z byte = _mm512_set1_epi32(255);
    return BlendTexels(AddressedTexels(s, u0, v0), AddressedTexels(s, u1, v0), AddressedTexels(s, u0, v1),
                       AddressedTexels(s, u1, v1), _mm512_slli_epi32(_mm512_and_si512(fu, byte), 7),
                       _mm512_slli_epi32(_mm512_and_si512(fv, byte), 7));
}

// Eight depths (0..1) in 32 bits, in double precision.
inline Y Depth32(__m256 d) { return _mm512_cvttpd_epu32(_mm512_mul_pd(_mm512_cvtps_pd(d), _mm512_set1_pd(4294967295.0))); }

// Values start + k * step of the pixels k.
inline ZF Affine16(float start, float step, ZF k) { return _mm512_add_ps(_mm512_set1_ps(start), _mm512_mul_ps(k, _mm512_set1_ps(step))); }

template <PixelPath P>
struct SixteenLoop : WidePathTraits<P> {
    using Traits = WidePathTraits<P>;
    using typename Traits::DepthElement;
    using Traits::kDepth, Traits::kZ16, Traits::kTextured, Traits::kLinear, Traits::kPerspective;
    using Traits::kGouraud, Traits::kWrappedPow2, Traits::kSteppedFixed;

    // The state's constants, once per triangle (or line or point).
    const RasterState& s;
    const Z full = _mm512_set1_epi16(255);
    const Z alphaFromTexture = Lanes(s, kLaneAlphaFromTexture);
    const Z unpackMul = Lanes(s, kLaneUnpackMul), unpackMask = Lanes(s, kLaneUnpackMask);
    const Z unpackScale = Lanes(s, kLaneUnpackScale), truncate = Lanes(s, kLaneTruncate);
    const Z quantMul = Lanes(s, kLaneQuantMul);
    const Z packMul = Lanes(s, kLanePackMul), fogColour = Lanes(s, kLaneFogColour);
    // Added to the destination's factor (255 - alpha): 255 makes it ONE.
    const Z destOne = s.destBlend == D3DBLEND_ONE ? full : _mm512_setzero_si512();
    const ZF scaleU = _mm512_set1_ps(float(s.texWidth) * 65536.0f), scaleV = _mm512_set1_ps(float(s.texHeight) * 65536.0f);
    const ZF bias = _mm512_set1_ps(kLinear ? 32768.0f : 0.0f);

    explicit SixteenLoop(const RasterState& state) : s(state) {}

    // Depths of sixteen pixels in the buffer's bits as DepthValue() in rasterizer.cpp makes
    // them from d limited to 0..1 (NaN to 0); z24 for the 24 bits of a word with the stencil.
    static Z DepthSixteen(ZF d, bool z24) {
        d = _mm512_min_ps(_mm512_max_ps(d, _mm512_setzero_ps()), _mm512_set1_ps(1.0f));
        if (P.depth == Depth::Z16) return _mm512_cvttps_epi32(_mm512_mul_ps(d, _mm512_set1_ps(65535.0f)));
        if (z24) return _mm512_cvttps_epi32(_mm512_mul_ps(d, _mm512_set1_ps(16777215.0f)));
        return Join(Depth32(_mm512_castps512_ps256(d)), Depth32(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(d), 1))));
    }

    [[gnu::always_inline]] void Span(const SpanSetup& p, int x, int y, int count) const {
        u16* out = s.colour + size_t(y) * size_t(s.colourPitch) + size_t(x);
        DepthElement* zrow = kDepth ? reinterpret_cast<DepthElement*>(s.depth + size_t(y) * size_t(s.depthPitch)) + x : nullptr;
        const bool wBuffer = s.wBuffer, zWrite = s.zWrite, fog = s.fog, dither = s.dither, z24 = s.depthBits == 24;
        // A step starts at the same x & 3 all along the span, and both halves of it too: one
        // set of dither offsets.
        Z ditherOffsets = _mm512_setzero_si512();
        if (dither) {
            const u16(*row)[8] = kDitherV.lanes[!s.rgb565][y & 3];
            const Y quad = _mm256_set_m128i(_mm_load_si128(reinterpret_cast<const H*>(row[(x + 2) & 3])),
                                            _mm_load_si128(reinterpret_cast<const H*>(row[x & 3])));
            ditherOffsets = Join(quad, quad);
        }
        const Z flat = _mm512_set1_epi64(_mm_cvtsi128_si64(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p.flat)), _mm_setzero_si128())));

        // Colours, 16.16 per channel: the pixels of each half in two registers, the even ones
        // (one per 128 bits) and the odd ones, as the pack puts them back together.
        const Z steps = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const Z c0 = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const H*>(p.c)));
        const Z dc = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const H*>(p.dc)));
        Z even[2], odd[2];
        for (int h = 0; h < 2; ++h) {
            const Z pixel = _mm512_set_epi32(8 * h + 6, 8 * h + 6, 8 * h + 6, 8 * h + 6, 8 * h + 4, 8 * h + 4, 8 * h + 4, 8 * h + 4,
                                             8 * h + 2, 8 * h + 2, 8 * h + 2, 8 * h + 2, 8 * h, 8 * h, 8 * h, 8 * h);
            even[h] = _mm512_add_epi32(c0, _mm512_mullo_epi32(pixel, dc));
            odd[h] = _mm512_add_epi32(even[h], dc);
        }
        const Z cStep = _mm512_slli_epi32(dc, 4);

        // Texel coordinates of the sixteen pixels: fixed point stepped exactly, or floats
        // evaluated at each pixel from the span's start.
        Z fu = _mm512_setzero_si512(), fv = fu, fStepU = fu, fStepV = fu;
        if (kSteppedFixed) {
            const double bias = kLinear ? 0.5 : 0.0;
            const u32 u0 = ToWrappedFixed(double(p.u) * s.texWidth - bias), v0 = ToWrappedFixed(double(p.v) * s.texHeight - bias);
            fu = _mm512_add_epi32(_mm512_set1_epi32(int(u0)), _mm512_mullo_epi32(steps, _mm512_set1_epi32(int(p.dfu))));
            fv = _mm512_add_epi32(_mm512_set1_epi32(int(v0)), _mm512_mullo_epi32(steps, _mm512_set1_epi32(int(p.dfv))));
            fStepU = _mm512_set1_epi32(int(p.dfu * 16)), fStepV = _mm512_set1_epi32(int(p.dfv * 16));
        }

        Z k = steps;
        for (int i = 0; i < count; i += 16, out += 16, k = _mm512_add_epi32(k, _mm512_set1_epi32(16))) {
            const int n = std::min(16, count - i);
            const Mask inSpan = Mask((1u << n) - 1);
            Mask show = inSpan;
            const ZF kf = _mm512_cvtepi32_ps(k);
            Z depth = _mm512_setzero_si512(), storedDepth = depth;
            if (kDepth) {
                depth = DepthSixteen(wBuffer ? _mm512_div_ps(_mm512_set1_ps(s.wScale), Affine16(p.q, p.dq, kf)) : Affine16(p.z, p.dz, kf), z24);
                Z stored;
                if (kZ16) {
                    stored = _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(inSpan, zrow + i));
                } else {
                    storedDepth = _mm512_maskz_loadu_epi32(inSpan, zrow + i);
                    stored = z24 ? _mm512_srli_epi32(storedDepth, 8) : storedDepth;
                }
                show = _mm512_mask_cmple_epu32_mask(inSpan, depth, stored);
            }
            Colours c{{flat, flat}};
            if (kGouraud) {
                for (int h = 0; h < 2; ++h) {
                    const Z packed = _mm512_packs_epi32(_mm512_srai_epi32(even[h], 16), _mm512_srai_epi32(odd[h], 16));
                    c.half[h] = _mm512_min_epi16(_mm512_max_epi16(packed, _mm512_setzero_si512()), full);
                    even[h] = _mm512_add_epi32(even[h], cStep), odd[h] = _mm512_add_epi32(odd[h], cStep);
                }
            }
            if (kTextured) {
                Colours texel;
                if (kSteppedFixed) {
                    texel = SampleSixteen<kLinear>(s, fu, fv);
                    fu = _mm512_add_epi32(fu, fStepU), fv = _mm512_add_epi32(fv, fStepV);
                } else {
                    ZF tu = Affine16(p.u, p.du, kf), tv = Affine16(p.v, p.dv, kf);
                    if (kPerspective) {
                        const ZF w = _mm512_div_ps(_mm512_set1_ps(1.0f), Affine16(p.q, p.dq, kf));
                        tu = _mm512_mul_ps(tu, w), tv = _mm512_mul_ps(tv, w);
                    }
                    if (kWrappedPow2)
                        texel = SampleSixteen<kLinear>(s, ToWrappedFixed16(_mm512_sub_ps(_mm512_mul_ps(tu, scaleU), bias)),
                                                       ToWrappedFixed16(_mm512_sub_ps(_mm512_mul_ps(tv, scaleV), bias)));
                    else
                        texel = SampleAddressedSixteen<kLinear>(s, tu, tv);
                }
                for (int h = 0; h < 2; ++h) c.half[h] = Mul8(texel.half[h], _mm512_or_si512(c.half[h], alphaFromTexture));
            }
            if (!show) continue;
            if (fog) {
                // Fog factor f per pixel (255 in the alpha lane, which keeps its value):
                // (c * f + fog * (255 - f)) / 255, rounded once.
                const Z f = _mm512_srli_epi32(_mm512_add_epi32(_mm512_set1_epi32(p.c[4]), _mm512_mullo_epi32(k, _mm512_set1_epi32(p.dc[4]))), 16);
                for (int h = 0; h < 2; ++h) {
                    const Z keep = _mm512_mask_blend_epi16(kAlphaWords, SpreadHalf(kSpread32, h, f), full);
                    c.half[h] = DivRound255(_mm512_add_epi16(_mm512_mullo_epi16(c.half[h], keep),
                                                             _mm512_mullo_epi16(fogColour, _mm512_sub_epi16(full, keep))));
                }
            }
            if (P.blending != Blending::Off) {
                Z alpha[2], destFactor[2];
                for (int h = 0; h < 2; ++h) {
                    alpha[h] = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(c.half[h], 0xFF), 0xFF);
                    destFactor[h] = _mm512_or_si512(_mm512_sub_epi16(full, alpha[h]), destOne);
                }
                // Opaque pixels over INVSRCALPHA keep their colour: nothing to blend.
                const Z anyDest = _mm512_or_si512(destFactor[0], destFactor[1]);
                if (_mm512_test_epi16_mask(anyDest, anyDest)) {
                    const Z dest = _mm512_castsi256_si512(_mm256_maskz_loadu_epi16(inSpan, out));
                    for (int h = 0; h < 2; ++h) {
                        const Z packed = SpreadHalf(kSpread16, h, dest);
                        const Z d = _mm512_mulhi_epu16(_mm512_and_si512(_mm512_mullo_epi16(packed, unpackMul), unpackMask), unpackScale);
                        c.half[h] = _mm512_min_epi16(_mm512_add_epi16(MulRound(c.half[h], alpha[h]), MulRound(d, destFactor[h])), full);
                    }
                }
            }
            // Truncated to 5 or 6 bits, moved to their places and summed per pixel.
            H pixels[2];
            for (int h = 0; h < 2; ++h) {
                Z cut;
                if (dither) {
                    const Z t = _mm512_add_epi16(_mm512_mullo_epi16(c.half[h], quantMul), ditherOffsets);
                    cut = _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(t, _mm512_set1_epi16(1)), _mm512_srli_epi16(t, 8)), 8);
                } else {
                    cut = _mm512_mulhi_epu16(c.half[h], truncate);
                }
                const Z sums = _mm512_madd_epi16(cut, packMul);
                pixels[h] = _mm512_cvtepi64_epi16(_mm512_add_epi32(sums, _mm512_srli_epi64(sums, 32)));
            }
            _mm256_mask_storeu_epi16(out, show, _mm256_set_m128i(pixels[1], pixels[0]));
            if (kDepth && zWrite) {
                if (kZ16)
                    _mm256_mask_storeu_epi16(zrow + i, show, _mm512_cvtusepi32_epi16(depth));
                else
                    _mm512_mask_storeu_epi32(zrow + i, show,
                                             z24 ? _mm512_or_si512(_mm512_slli_epi32(depth, 8), _mm512_and_si512(storedDepth, _mm512_set1_epi32(255)))
                                                 : depth);
            }
        }
    }
};

}  // namespace
}  // namespace render

// Closes what this header opened: the includer's own instantiations come before it.
#if defined(__clang__)
#define WIDE_LOOPS_END _Pragma("clang attribute pop") _Pragma("clang fp contract(on)")
#else
#define WIDE_LOOPS_END _Pragma("GCC pop_options")
#endif
