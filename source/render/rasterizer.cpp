#include "render/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <emmintrin.h>

#include "render/rasterizer_rows.h"
#include "render/render3d.h"

namespace render {

namespace {

constexpr float kMaxCoord = 16777216.0f;  // 2^24 pixels

LoopFamily g_widestFamily = LoopFamily::Avx512;
// Width (pixels) below which a triangle is drawn four pixels a step where sixteen would do:
// measured, the sixteen-pixel loops win from about this width on and lose below it.
constexpr int kNarrowTriangle = 32;


inline u32 Div255(u32 x) { return (x + 1 + (x >> 8)) >> 8; }
// Floor of a float that was limited to the int range first (NaN gives the lower limit).
inline int FloorToInt(float v, float limit) {
    v = std::min(std::max(v, -limit), limit);
    if (!(v == v)) v = 0.0f;
    const int i = int(v);
    return i - (v < float(i));
}

inline u32 Texel(const RasterState& s, int iu, int iv) {
    if ((iu | iv) < 0) return s.border;
    return s.texels[size_t(iv) * size_t(s.texWidth) + size_t(iu)];
}

// Colours travel as eight 16-bit lanes; lanes 0..3 hold blue, green, red, alpha (the byte
// order of an ARGB word in memory).
using V = __m128i;

inline V Unpack(u32 argb) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(argb)), _mm_setzero_si128()); }
inline V Unpack2(u32 lo, u32 hi) {
    return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(lo)), _mm_cvtsi32_si128(int(hi))),
                             _mm_setzero_si128());
}

// Bilinear blend of texels t00 t01 (upper row) and t10 t11 with weights fu, fv (0..255) on
// the second column and row: rows first, then columns, each (a * (256 - f) + b * f) >> 8.
[[gnu::always_inline]] inline V Bilinear(u32 t00, u32 t01, u32 t10, u32 t11, u32 fu, u32 fv) {
    const V r0 = Unpack2(t00, t01), r1 = Unpack2(t10, t11);
    // Weight pairs (256 - f, f) spread over the lanes: vertical ones to every lane, the
    // horizontal ones to the first and the second texel's half.
    const V wv = _mm_unpacklo_epi16(_mm_cvtsi32_si128(int((256 - fv) | fv << 16)), _mm_cvtsi32_si128(int((256 - fv) | fv << 16)));
    const V col = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(r0, _mm_shuffle_epi32(wv, 0x00)),
                                               _mm_mullo_epi16(r1, _mm_shuffle_epi32(wv, 0x55))),
                                 8);
    const V wu = _mm_unpacklo_epi16(_mm_cvtsi32_si128(int((256 - fu) | fu << 16)), _mm_cvtsi32_si128(int((256 - fu) | fu << 16)));
    const V prod = _mm_mullo_epi16(col, _mm_unpacklo_epi32(wu, wu));
    return _mm_srli_epi16(_mm_add_epi16(prod, _mm_srli_si128(prod, 8)), 8);
}

// (a * (b + 1)) >> 8 per lane.
inline V Mul8V(V a, V b) { return _mm_srli_epi16(_mm_mullo_epi16(a, _mm_add_epi16(b, _mm_set1_epi16(1))), 8); }
// round(x / 255) per lane, x up to 255 * 255.
inline V DivRound255V(V x) {
    const V t = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
// round(a * b / 255) per lane.
inline V MulRoundV(V a, V b) { return DivRound255V(_mm_mullo_epi16(a, b)); }
inline V Div255V(V x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// General sampler: any size, any addressing.
template <bool LINEAR>
[[gnu::always_inline]] inline V Sample(const RasterState& s, float u, float v) {
    if (!LINEAR) {
        const int iu = AddressTexel(FloorToInt(u * float(s.texWidth), 1.0e9f), s.texWidth, s.addressU);
        const int iv = AddressTexel(FloorToInt(v * float(s.texHeight), 1.0e9f), s.texHeight, s.addressV);
        return Unpack(Texel(s, iu, iv));
    }
    const int fu = FloorToInt(u * float(s.texWidth * 256) - 128.0f, 2.0e9f);
    const int fv = FloorToInt(v * float(s.texHeight * 256) - 128.0f, 2.0e9f);
    const int u0 = AddressTexel(fu >> 8, s.texWidth, s.addressU);
    const int u1 = AddressTexel((fu >> 8) + 1, s.texWidth, s.addressU);
    const int v0 = AddressTexel(fv >> 8, s.texHeight, s.addressV);
    const int v1 = AddressTexel((fv >> 8) + 1, s.texHeight, s.addressV);
    return Bilinear(Texel(s, u0, v0), Texel(s, u1, v0), Texel(s, u0, v1), Texel(s, u1, v1), u32(fu & 255),
                    u32(fv & 255));
}

// Fast sampler for wrapped power-of-two textures: coordinates in 16.16 texels, taken modulo
// 2^32 (a multiple of every texture size).
template <bool LINEAR>
[[gnu::always_inline]] inline V SampleWrapped(const RasterState& s, u32 fu, u32 fv) {
    const u32 mu = u32(s.texWidth - 1), mv = u32(s.texHeight - 1);
    const u32 iu = fu >> 16 & mu, iv = fv >> 16 & mv;
    const u32* row0 = s.texels + (size_t(iv) << s.texShift);
    if (!LINEAR) return Unpack(row0[iu]);
    const u32* row1 = s.texels + (size_t((iv + 1) & mv) << s.texShift);
    const u32 iu1 = (iu + 1) & mu;
    return Bilinear(row0[iu], row0[iu1], row1[iu], row1[iu1], fu >> 8 & 255, fv >> 8 & 255);
}

inline V BlendFactorV(u32 code, V src, V srcAlpha, V dest) {
    const V full = _mm_set1_epi16(255);
    switch (code) {
    case D3DBLEND_ZERO:
    case D3DBLEND_INVDESTALPHA:
    case D3DBLEND_SRCALPHASAT: return _mm_setzero_si128();
    case D3DBLEND_SRCCOLOR: return src;
    case D3DBLEND_INVSRCCOLOR: return _mm_sub_epi16(full, src);
    case D3DBLEND_SRCALPHA: return srcAlpha;
    case D3DBLEND_INVSRCALPHA: return _mm_sub_epi16(full, srcAlpha);
    case D3DBLEND_DESTCOLOR: return dest;
    case D3DBLEND_INVDESTCOLOR: return _mm_sub_epi16(full, dest);
    default: return full;  // ONE, DESTALPHA (the target has no alpha: 255)
    }
}

inline u32 DepthValue(int bits, float d) {
    if (!(d > 0.0f)) return 0;
    if (d > 1.0f) d = 1.0f;
    switch (bits) {
    case 16: return u32(d * 65535.0f);
    case 24: return u32(d * 16777215.0f);
    default: return u32(double(d) * 4294967295.0);
    }
}

[[gnu::always_inline]] inline bool DepthPasses(u32 func, u32 value, u32 stored) {
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < stored;
    case D3DCMP_EQUAL: return value == stored;
    case D3DCMP_LESSEQUAL: return value <= stored;
    case D3DCMP_GREATER: return value > stored;
    case D3DCMP_NOTEQUAL: return value != stored;
    case D3DCMP_GREATEREQUAL: return value >= stored;
    default: return true;
    }
}


inline V Repeat4(short a, short b, short c, short d) { return _mm_set_epi16(d, c, b, a, d, c, b, a); }

// Per-pixel values a span steps through.
struct Interpolants {
    float z, q, u, v;
    u32 fu, fv;  // fixed-point texel coordinates of the fast sampler
    i32 fog;
};

// The paths the pair loops are built for: no depth or the 16-bit one, without fog or dither;
// and Depth::FromState, which reads depth, fog and dither from the state (PrepareState sends
// the rest there).
constexpr bool PairLoopsCover(PixelPath p) {
    return p.dither == Dither::Off && p.depth != Depth::Z24S8 && p.depth != Depth::Z32;
}

// The pair loop of a path. Pixels go through in pairs, one per half of the vector registers;
// each lane computes exactly what it would alone.
template <PixelPath P>
[[gnu::always_inline]] inline void DrawSpan(const RasterState& s, const SpanSetup& p, int x, int y, int count) {
    static_assert(PairLoopsCover(P));
    constexpr bool kTextured = P.texturing != Texturing::None, kLinear = P.texturing == Texturing::Linear;
    constexpr bool kPerspective = P.coords == TexCoords::Perspective, kWrappedPow2 = P.address == TexAddress::WrappedPow2;
    constexpr bool kGouraud = P.shading == Shading::Gouraud;
    // Wrapped power-of-two texture, affine: fixed-point texel coordinates stepped exactly.
    constexpr bool kSteppedFixed = kTextured && kWrappedPow2 && !kPerspective;
    constexpr bool kZ16 = P.depth == Depth::Z16, kFromState = P.depth == Depth::FromState;
    u16* out = s.colour + size_t(y) * size_t(s.colourPitch) + size_t(x);
    u8* zrow = s.depthBits ? s.depth + size_t(y) * size_t(s.depthPitch) : nullptr;
    const int depthBits = kZ16 ? 16 : s.depthBits;
    const bool depthUsed = kZ16 || (kFromState && zrow && (s.zTest || s.zWrite));
    const bool zWrite = depthUsed && s.zWrite, fogOn = kFromState && s.fog, ditherOn = kFromState && s.dither;
    const bool g5 = !s.rgb565;
    const V full = _mm_set1_epi16(255);
    V colour = _mm_loadu_si128(reinterpret_cast<const V*>(p.c));
    const V colourStep = _mm_loadu_si128(reinterpret_cast<const V*>(p.dc));
    const V flat = _mm_unpacklo_epi64(Unpack(p.flat), Unpack(p.flat));
    auto lanes = [&](int k) { return _mm_load_si128(reinterpret_cast<const V*>(s.lanes[k])); };
    const V alphaFromTexture = lanes(kLaneAlphaFromTexture);
    const V fogColour = lanes(kLaneFogColour);
    const V alphaLanes = Repeat4(0, 0, 0, -1);
    const V unpackMul = lanes(kLaneUnpackMul), unpackMask = lanes(kLaneUnpackMask);
    const V unpackScale = lanes(kLaneUnpackScale), quantMul = lanes(kLaneQuantMul);
    const V truncate = lanes(kLaneTruncate), packMul = lanes(kLanePackMul);
    const u16(*ditherRow)[8] = kDitherV.lanes[g5][y & 3];
    const float scaleU = float(s.texWidth) * 65536.0f, scaleV = float(s.texHeight) * 65536.0f;
    const float biasF = kLinear ? 32768.0f : 0.0f;
    Interpolants it{p.z, p.q, p.u, p.v, 0, 0, p.c[4]};
    const u32 dfu = p.dfu, dfv = p.dfv;
    if (kSteppedFixed) {
        const double bias = kLinear ? 0.5 : 0.0;
        it.fu = ToWrappedFixed(double(p.u) * s.texWidth - bias), it.fv = ToWrappedFixed(double(p.v) * s.texHeight - bias);
    }
    // Floats are evaluated at each pixel from the span's start rather than summed up, so that
    // the wide pixel loops, which work out several pixels at once, give the same values.
    int k = 0;
    auto evaluate = [&] {
        const float kf = float(k);
        it.z = p.z + kf * p.dz, it.q = p.q + kf * p.dq;
        if (!kSteppedFixed) it.u = p.u + kf * p.du, it.v = p.v + kf * p.dv;
    };
    evaluate();
    auto advance = [&] {
        ++k;
        evaluate();
        if (kSteppedFixed) it.fu += dfu, it.fv += dfv;
        if (kGouraud) colour = _mm_add_epi32(colour, colourStep);
        it.fog += p.dc[4];
    };
    auto sample = [&](const Interpolants& at) -> V {
        if (kSteppedFixed) return SampleWrapped<kLinear>(s, at.fu, at.fv);
        float tu = at.u, tv = at.v;
        if (kPerspective) {
            const float w = 1.0f / at.q;
            tu *= w, tv *= w;
        }
        if (kWrappedPow2)
            return SampleWrapped<kLinear>(s, ToWrappedFixedF(tu * scaleU - biasF), ToWrappedFixedF(tv * scaleV - biasF));
        return Sample<kLinear>(s, tu, tv);
    };
    auto depthOf = [&](const Interpolants& at, int px, u32* depth) {
        *depth = DepthValue(depthBits, s.wBuffer ? s.wScale / at.q : at.z);
        if (kFromState && !s.zTest) return true;
        u32 stored;
        if (depthBits == 16)
            stored = reinterpret_cast<const u16*>(zrow)[px];
        else if (depthBits == 24)
            stored = reinterpret_cast<const u32*>(zrow)[px] >> 8;
        else
            stored = reinterpret_cast<const u32*>(zrow)[px];
        return kFromState ? DepthPasses(s.zFunc, *depth, stored) : *depth <= stored;
    };
    auto writeDepth = [&](int px, u32 depth) {
        if (depthBits == 16) {
            reinterpret_cast<u16*>(zrow)[px] = u16(depth);
        } else if (depthBits == 24) {
            u32& word = reinterpret_cast<u32*>(zrow)[px];
            word = depth << 8 | (word & 255);
        } else {
            reinterpret_cast<u32*>(zrow)[px] = depth;
        }
    };
    for (int i = 0; i < count; i += 2, x += 2, out += 2) {
        const bool second = i + 1 < count;
        const Interpolants a = it;
        const V colourA = colour;
        advance();
        const Interpolants b = it;
        const V colourB = colour;
        if (second) advance();
        u32 depthA = 0, depthB = 0;
        bool showA = true, showB = second;
        if (depthUsed) {
            showA = depthOf(a, x, &depthA);
            if (second) showB = depthOf(b, x + 1, &depthB);
            if (!showA && !showB) continue;
        }
        V c = flat;
        if (kGouraud)
            c = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(_mm_srai_epi32(colourA, 16), _mm_srai_epi32(colourB, 16)),
                                            _mm_setzero_si128()),
                              full);
        if (kTextured) {
            const V ta = sample(a);
            c = Mul8V(_mm_unpacklo_epi64(ta, second ? sample(b) : ta), _mm_or_si128(c, alphaFromTexture));
        }
        if (fogOn) {
            const V f = _mm_unpacklo_epi64(_mm_set1_epi16(short(u32(a.fog) >> 16)), _mm_set1_epi16(short(u32(b.fog) >> 16)));
            const V keep = _mm_or_si128(_mm_andnot_si128(alphaLanes, f), _mm_and_si128(alphaLanes, full));
            c = DivRound255V(_mm_add_epi16(_mm_mullo_epi16(c, keep), _mm_mullo_epi16(fogColour, _mm_sub_epi16(full, keep))));
        }
        if (P.blending != Blending::Off) {
            const u16 pa = out[0], pb = second ? out[1] : pa;
            const V packed = _mm_unpacklo_epi64(_mm_set1_epi16(short(pa)), _mm_set1_epi16(short(pb)));
            const V d = _mm_mulhi_epu16(_mm_and_si128(_mm_mullo_epi16(packed, unpackMul), unpackMask), unpackScale);
            const V alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
            if (P.blending == Blending::SrcAlpha)
                c = _mm_add_epi16(MulRoundV(c, alpha), MulRoundV(d, _mm_sub_epi16(full, alpha)));
            else if (P.blending == Blending::SrcAlphaAdd)
                c = _mm_add_epi16(MulRoundV(c, alpha), d);
            else
                c = _mm_add_epi16(MulRoundV(c, BlendFactorV(s.srcBlend, c, alpha, d)),
                                  MulRoundV(d, BlendFactorV(s.destBlend, c, alpha, d)));
            c = _mm_min_epi16(c, full);
        }
        // Cut to 5 or 6 bits (dithered, or truncated by a high multiply), then move the
        // channels to their bit positions and add them up per pixel.
        const V cut = ditherOn ? Div255V(_mm_add_epi16(_mm_mullo_epi16(c, quantMul),
                                                       _mm_load_si128(reinterpret_cast<const V*>(ditherRow[x & 3]))))
                               : _mm_mulhi_epu16(c, truncate);
        V packed = _mm_madd_epi16(_mm_mullo_epi16(cut, packMul), _mm_set1_epi16(1));
        packed = _mm_add_epi32(packed, _mm_srli_epi64(packed, 32));
        const u32 pixelA = u32(_mm_extract_epi16(packed, 0)), pixelB = u32(_mm_extract_epi16(packed, 4));
        if (showA) {
            out[0] = u16(pixelA);
            if (zWrite) writeDepth(x, depthA);
        }
        if (showB) {
            out[1] = u16(pixelB);
            if (zWrite) writeDepth(x + 1, depthB);
        }
    }
}

template <PixelPath P>
struct PairLoop {
    const RasterState& s;
    explicit PairLoop(const RasterState& state) : s(state) {}
    void Span(const SpanSetup& p, int x, int y, int count) const { DrawSpan<P>(s, p, x, y, count); }
};

// Pixels of a line or a point, handed to the state's loop a batch at a time.
class PixelBatch {
public:
    explicit PixelBatch(const Primitive& l) : l_(l), s_(*l.state) {}
    ~PixelBatch() { Flush(); }
    PixelBatch(const PixelBatch&) = delete;
    PixelBatch& operator=(const PixelBatch&) = delete;

    // The pixel at (x, y), with the attributes at parameter t between the line's two ends.
    void Add(int x, int y, float t) {
        if (x < s_.clipX0 || x >= s_.clipX1 || y < s_.clipY0 || y >= s_.clipY1) return;
        // Four attributes at a time.
        const __m128 vt = _mm_set1_ps(t);
        auto at = [&](int group) {
            const __m128 a = _mm_load_ps(l_.plane[0] + group);
            return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(_mm_load_ps(l_.plane[1] + group), a), vt));
        };
        LinePixel& pixel = pixels_[count_];
        SpanSetup& p = pixel.setup;
        p.flat = l_.flat;
        _mm_store_ps(&p.z, at(kAttrZ));
        // No steps along a span of one pixel.
        _mm_store_ps(&p.dz, _mm_setzero_ps());
        _mm_store_si128(reinterpret_cast<__m128i*>(p.dc), _mm_setzero_si128());
        p.dc[4] = 0, p.dfu = p.dfv = 0;
        _mm_store_si128(reinterpret_cast<__m128i*>(p.c), ToColourFixed4(at(kAttrB)));
        p.c[4] = ToColourFixed(_mm_cvtss_f32(at(kAttrFog)));
        pixel.x = x, pixel.y = y;
        if (++count_ == kSize) Flush();
    }

private:
    static constexpr int kSize = 32;
    void Flush() {
        if (count_) s_.pixels(s_, pixels_, count_);
        count_ = 0;
    }
    const Primitive& l_;
    const RasterState& s_;
    LinePixel pixels_[kSize];
    int count_ = 0;
};

inline int RoundToInt(float v) { return FloorToInt(v + 0.5f, 1.0e9f); }

// Visits c from c0 towards c1 (c1 left out), only where lo <= c < hi, so a line far off
// the clip rectangle costs nothing.
template <typename Visit>
void WalkRun(int c0, int c1, int lo, int hi, Visit visit) {
    if (c1 > c0) {
        for (int c = std::max(c0, lo), end = std::min(c1, hi); c < end; ++c) visit(c);
    } else {
        for (int c = std::min(c0, hi - 1), end = std::max(c1, lo - 1); c > end; --c) visit(c);
    }
}

void DrawLineRows(const Primitive& l, int y0, int y1) {
    const RasterState& s = *l.state;
    const float dx = l.lx1 - l.lx0, dy = l.ly1 - l.ly0;
    PixelBatch batch(l);
    if (std::fabs(dx) >= std::fabs(dy)) {
        if (dx == 0.0f) return;
        WalkRun(RoundToInt(l.lx0), RoundToInt(l.lx1), s.clipX0, s.clipX1, [&](int c) {
            const float t = std::min(std::max((float(c) - l.lx0) / dx, 0.0f), 1.0f);
            const int row = RoundToInt(l.ly0 + dy * t);
            if (row >= y0 && row < y1) batch.Add(c, row, t);
        });
    } else {
        WalkRun(RoundToInt(l.ly0), RoundToInt(l.ly1), std::max(y0, s.clipY0), std::min(y1, s.clipY1), [&](int c) {
            const float t = std::min(std::max((float(c) - l.ly0) / dy, 0.0f), 1.0f);
            batch.Add(RoundToInt(l.lx0 + dx * t), c, t);
        });
    }
}

bool Finite(const TLVertex& v) {
    return std::fabs(v.sx) < kMaxCoord && std::fabs(v.sy) < kMaxCoord;  // false for NaN
}

// Per-vertex attribute values, a group of four at a time; u and v carry rhw when perspective
// applies.
struct AttributeGroups {
    __m128 zquv, colour, fog;
};
[[gnu::always_inline]] inline AttributeGroups VertexAttributes(const RasterState& s, const TLVertex& v) {
    const bool persp = s.perspective && s.texels;
    const __m128i zero = _mm_setzero_si128();
    // The diffuse bytes in memory order are blue, green, red, alpha: the attributes' order.
    const __m128i bytes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v.diffuse)), zero), zero);
    return {_mm_setr_ps(v.sz, v.rhw, persp ? v.tu * v.rhw : v.tu, persp ? v.tv * v.rhw : v.tv),
            _mm_cvtepi32_ps(bytes), _mm_set_ss(float(v.specular >> 24))};
}

void StoreAttributes(const AttributeGroups& g, float out[kAttrLanes]) {
    _mm_store_ps(out + kAttrZ, g.zquv);
    _mm_store_ps(out + kAttrB, g.colour);
    _mm_store_ps(out + kAttrFog, g.fog);
}

// Winding on the screen (y down) after snapping: positive is clockwise, 0 degenerate.
i64 Winding(const TLVertex& a, const TLVertex& b, const TLVertex& c, i32 X[3], i32 Y[3]) {
    const TLVertex* v[3] = {&a, &b, &c};
    // Nearest 1/16 pixel (ties to even); Finite() keeps the values in range.
    for (int i = 0; i < 3; ++i) {
        X[i] = _mm_cvtss_si32(_mm_set_ss(v[i]->sx * kSub));
        Y[i] = _mm_cvtss_si32(_mm_set_ss(v[i]->sy * kSub));
    }
    return i64(X[1] - X[0]) * (Y[2] - Y[0]) - i64(Y[1] - Y[0]) * (X[2] - X[0]);
}

bool Culled(const RasterState& s, i64 winding) {
    return winding == 0 || (s.cull == D3DCULL_CW && winding > 0) || (s.cull == D3DCULL_CCW && winding < 0);
}

}  // namespace

bool TriangleCulled(const RasterState& s, const TLVertex& a, const TLVertex& b, const TLVertex& c) {
    if (!Finite(a) || !Finite(b) || !Finite(c)) return true;
    i32 X[3], Y[3];
    return Culled(s, Winding(a, b, c, X, Y));
}

LoopFamily WidestLoopFamily() {
    static const LoopFamily widest = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                             __builtin_cpu_supports("avx512vl")
                                         ? LoopFamily::Avx512
                                     : __builtin_cpu_supports("avx2") ? LoopFamily::Avx2
                                                                      : LoopFamily::Pairs;
    return widest;
}

void LimitLoopFamily(LoopFamily widest) { g_widestFamily = widest; }

void PrepareState(RasterState* s) {
    const bool g5 = !s->rgb565;
    auto set = [&](int k, u16 b, u16 g, u16 r, u16 a) {
        const u16 v[4] = {b, g, r, a};
        for (int i = 0; i < 8; ++i) s->lanes[k][i] = v[i & 3];
    };
    set(kLaneUnpackMul, 2048, 1, g5 ? 2 : 1, 0);
    set(kLaneUnpackMask, 0xF800, g5 ? 0x03E0 : 0x07E0, 0xF800, 0);
    set(kLaneUnpackScale, 264, g5 ? 16896 : 8320, 264, 0);
    set(kLaneQuantMul, 31, g5 ? 31 : 63, 31, 0);
    set(kLaneTruncate, 8192, g5 ? 8192 : 16384, 8192, 0);  // >> 3, >> 2 as high multiplies
    set(kLanePackMul, 1, 32, g5 ? 1024 : 2048, 0);
    // MODULATE with a texture that has alpha: the diffuse alpha counts as 255.
    set(kLaneAlphaFromTexture, 0, 0, 0, s->texels && !s->modulateAlpha && s->texAlpha ? 255 : 0);
    set(kLaneFogColour, s->fogColour & 255, s->fogColour >> 8 & 255, s->fogColour >> 16 & 255, 0);

    s->texShift = 0;
    while (s->texels && (1 << s->texShift) < s->texWidth) ++s->texShift;
    PixelPath path = PathOf(*s);
    s->narrowTriangle = nullptr;
    const LoopFamily family = std::min(g_widestFamily, WidestLoopFamily());
    if (family != LoopFamily::Pairs && WideLoopsCover(path)) {
        const bool linear = path.texturing == Texturing::Linear;
        if (family == LoopFamily::Avx512) {
            // Lines and points draw a pixel at a time: the four-pixel loop sets up less.
            const PixelLoops narrow = linear ? PickNarrowLinearLoops(path) : PickNarrowPixelLoops(path);
            s->pixels = narrow.pixels;
            s->triangle = (linear ? PickSixteenLinearLoops(path) : PickSixteenPixelLoops(path)).triangle;
            s->narrowTriangle = narrow.triangle;
            return;
        }
        const PixelLoops loops = linear ? PickWideLinearLoops(path) : PickWidePixelLoops(path);
        s->pixels = loops.pixels;
        s->triangle = loops.triangle;
        return;
    }
    // The pair loops keep their specialised paths to the states without fog or dither and
    // with no depth or the 16-bit one: fewer copies of the loops where speed matters less.
    if (path.dither == Dither::On || s->fog || path.depth == Depth::Z24S8 || path.depth == Depth::Z32)
        path.depth = Depth::FromState;
    path.dither = Dither::Off;
    const PixelLoops loops = PickPixelLoops<PairLoop, PairLoopsCover>(path);
    s->pixels = loops.pixels;
    s->triangle = loops.triangle;
}

PixelPath PathOf(const RasterState& s) {
    PixelPath path;
    if (s.blend) {
        if (s.srcBlend == D3DBLEND_SRCALPHA && s.destBlend == D3DBLEND_INVSRCALPHA)
            path.blending = Blending::SrcAlpha;
        else if (s.srcBlend == D3DBLEND_SRCALPHA && s.destBlend == D3DBLEND_ONE)
            path.blending = Blending::SrcAlphaAdd;
        else
            path.blending = Blending::AnyFactors;
    }
    path.shading = s.gouraud ? Shading::Gouraud : Shading::Flat;
    if (s.texels) {
        path.texturing = s.linear ? Texturing::Linear : Texturing::Nearest;
        if (s.perspective) path.coords = TexCoords::Perspective;
        auto pow2 = [](int n) { return n > 0 && (n & (n - 1)) == 0; };
        if (s.addressU == D3DTADDRESS_WRAP && s.addressV == D3DTADDRESS_WRAP && pow2(s.texWidth) && pow2(s.texHeight))
            path.address = TexAddress::WrappedPow2;
    }
    if (s.depthBits && (s.zTest || s.zWrite)) {
        if (!s.zTest || s.zFunc != D3DCMP_LESSEQUAL)
            path.depth = Depth::FromState;
        else
            path.depth = s.depthBits == 16 ? Depth::Z16 : s.depthBits == 24 ? Depth::Z24S8 : Depth::Z32;
    }
    path.dither = s.dither ? Dither::On : Dither::Off;
    return path;
}

bool SetupTriangle(const RasterState* s, const TLVertex& a, const TLVertex& b, const TLVertex& c,
                   Primitive* out) {
    if (!Finite(a) || !Finite(b) || !Finite(c)) return false;
    const TLVertex* v[3] = {&a, &b, &c};
    i32 X[3], Y[3];
    const i64 winding = Winding(a, b, c, X, Y);
    if (Culled(*s, winding)) return false;
    // Sorted by y, the triangle is clockwise when the edge from the top to the bottom vertex
    // is its left one; each swap of two vertices turns the winding round.
    bool clockwise = winding > 0;
    int order[3] = {0, 1, 2};
    auto above = [&](int i, int j) { return Y[i] < Y[j] || (Y[i] == Y[j] && i < j); };
    auto sort = [&](int i, int j) {
        if (above(order[j], order[i])) std::swap(order[i], order[j]), clockwise = !clockwise;
    };
    sort(0, 1);
    sort(1, 2);
    sort(0, 1);
    Primitive& t = *out;
    t.state = s;
    t.kind = PrimitiveKind::Triangle;
    for (int i = 0; i < 3; ++i) t.x[i] = X[order[i]], t.y[i] = Y[order[i]];
    t.longLeft = clockwise;
    t.rowBegin = std::max(EdgeWalk::RowAtOrBelow(t.y[0]), s->clipY0);
    t.rowEnd = std::min(EdgeWalk::RowAtOrBelow(t.y[2]), s->clipY1);
    if (t.rowBegin >= t.rowEnd) return false;
    const i32 minX = std::min({t.x[0], t.x[1], t.x[2]}), maxX = std::max({t.x[0], t.x[1], t.x[2]});
    if (maxX <= s->clipX0 * kSub - kSub || minX >= s->clipX1 * kSub) return false;
    EdgeWalk::Steps(t.x[0], t.y[0], t.x[2], t.y[2], &t.edgeDen[0], &t.edgeStep[0], &t.edgeRemStep[0]);
    for (int k = 1; k < 3; ++k) {
        const int a = k == 2 ? 1 : 0, b = k == 1 ? 1 : 2;
        if (t.y[b] > t.y[a])
            EdgeWalk::Steps(t.x[a], t.y[a], t.x[b], t.y[b], &t.edgeDen[k], &t.edgeStep[k], &t.edgeRemStep[k]);
        else
            t.edgeDen[k] = 1, t.edgeStep[k] = 0, t.edgeRemStep[k] = 0;  // flat edge: never walked
    }
    t.flat = a.diffuse;
    const float x0 = float(t.x[0]) / kSub, y0 = float(t.y[0]) / kSub;
    const float dx1 = float(t.x[1]) / kSub - x0, dy1 = float(t.y[1]) / kSub - y0;
    const float dx2 = float(t.x[2]) / kSub - x0, dy2 = float(t.y[2]) / kSub - y0;
    const float inv = 1.0f / (dx1 * dy2 - dx2 * dy1);
    t.ox = x0, t.oy = y0;
    // Each lane computes as a scalar would: the same operations in the same order.
    const __m128 vInv = _mm_set1_ps(inv), vDx1 = _mm_set1_ps(dx1), vDy1 = _mm_set1_ps(dy1);
    const __m128 vDx2 = _mm_set1_ps(dx2), vDy2 = _mm_set1_ps(dy2);
    const AttributeGroups g0 = VertexAttributes(*s, *v[order[0]]), g1 = VertexAttributes(*s, *v[order[1]]),
                          g2 = VertexAttributes(*s, *v[order[2]]);
    auto plane = [&](int lane, __m128 a0, __m128 a1, __m128 a2) __attribute__((always_inline)) {
        const __m128 d1 = _mm_sub_ps(a1, a0), d2 = _mm_sub_ps(a2, a0);
        _mm_store_ps(t.plane[0] + lane, a0);
        _mm_store_ps(t.plane[1] + lane, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d1, vDy2), _mm_mul_ps(d2, vDy1)), vInv));
        _mm_store_ps(t.plane[2] + lane, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d2, vDx1), _mm_mul_ps(d1, vDx2)), vInv));
    };
    plane(kAttrZ, g0.zquv, g1.zquv, g2.zquv);
    plane(kAttrB, g0.colour, g1.colour, g2.colour);
    plane(kAttrFog, g0.fog, g1.fog, g2.fog);
    return true;
}

bool SetupLine(const RasterState* s, const TLVertex& a, const TLVertex& b, Primitive* out) {
    if (!Finite(a) || !Finite(b)) return false;
    Primitive& l = *out;
    l.state = s;
    l.kind = PrimitiveKind::Line;
    l.lx0 = a.sx, l.ly0 = a.sy, l.lx1 = b.sx, l.ly1 = b.sy;
    StoreAttributes(VertexAttributes(*s, a), l.plane[0]);
    StoreAttributes(VertexAttributes(*s, b), l.plane[1]);
    l.flat = a.diffuse;
    l.rowBegin = std::max(std::min(RoundToInt(a.sy), RoundToInt(b.sy)), s->clipY0);
    l.rowEnd = std::min(std::max(RoundToInt(a.sy), RoundToInt(b.sy)) + 1, s->clipY1);
    return l.rowBegin < l.rowEnd;
}

bool SetupPoint(const RasterState* s, const TLVertex& a, Primitive* out) {
    if (!Finite(a)) return false;
    Primitive& p = *out;
    p.state = s;
    p.kind = PrimitiveKind::Point;
    p.lx0 = p.lx1 = a.sx, p.ly0 = p.ly1 = a.sy;
    const AttributeGroups g = VertexAttributes(*s, a);
    StoreAttributes(g, p.plane[0]);
    StoreAttributes(g, p.plane[1]);
    p.flat = a.diffuse;
    p.rowBegin = RoundToInt(a.sy);
    p.rowEnd = p.rowBegin + 1;
    return p.rowBegin >= s->clipY0 && p.rowBegin < s->clipY1;
}

void DrawPrimitiveRows(const Primitive& p, int y0, int y1) {
    if (p.rowEnd <= y0 || p.rowBegin >= y1) return;
    switch (p.kind) {
    case PrimitiveKind::Triangle: {
        const RasterState& s = *p.state;
        const bool narrow = s.narrowTriangle && std::max({p.x[0], p.x[1], p.x[2]}) - std::min({p.x[0], p.x[1], p.x[2]}) < kNarrowTriangle * kSub;
        (narrow ? s.narrowTriangle : s.triangle)(p, y0, y1);
        break;
    }
    case PrimitiveKind::Line: DrawLineRows(p, y0, y1); break;
    case PrimitiveKind::Point: PixelBatch(p).Add(RoundToInt(p.lx0), p.rowBegin, 0.0f); break;
    }
}

u32 QuantizeChannel(u32 value, int bits, bool dither, int x, int y) {
    if (!dither) return value >> (8 - bits);
    const u32 k = kBayer[y & 3][x & 3];
    return bits == 6 ? Div255(value * 63 + kDither.d6[k]) : Div255(value * 31 + kDither.d5[k]);
}

}  // namespace render
