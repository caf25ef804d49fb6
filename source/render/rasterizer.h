// Inside of the software 3D device (software_device3d.h): the state snapshot a queued
// primitive is drawn with, the set-up of triangles, lines and points, and their drawing into
// one band of rows. Only the device (software_device3d.cpp), the rasterizer's own files, the
// tests and the benchmark use this header.
#pragma once
#include <cstdint>

#include "base/types.h"

namespace render {

struct TLVertex;

// Interpolated attributes: depth, rhw, u (times rhw with perspective), v (likewise),
// diffuse blue, green, red, alpha (the lane order of the pixel pipeline) and the fog factor.
enum Attribute { kAttrZ, kAttrQ, kAttrU, kAttrV, kAttrB, kAttrG, kAttrR, kAttrA, kAttrFog, kAttrCount };
// Attributes as stored: three groups of four, set up and read a vector at a time.
constexpr int kAttrLanes = 12;

// Constant vectors of a state (eight 16-bit lanes, blue, green, red, alpha twice).
enum Lanes { kLaneUnpackMul, kLaneUnpackMask, kLaneUnpackScale, kLaneQuantMul, kLaneTruncate, kLanePackMul,
             kLaneAlphaFromTexture, kLaneFogColour, kLaneCount };

// Start values of a span and their change per pixel. Colours and fog are 16.16 fixed point.
struct SpanSetup {
    // In the order of their attributes, four values and then their steps in a 16-byte row each.
    alignas(16) float z;
    float q, u, v;
    float dz, dq, du, dv;
    u32 dfu, dfv;     // steps of the fixed-point texel coordinates (wrapped textures)
    alignas(16) i32 c[5];  // blue, green, red, alpha, fog
    alignas(16) i32 dc[5];
    u32 flat;         // diffuse ARGB for flat shading
};

struct RasterState;
struct Primitive;
// A pixel of a line or a point: a span of one.
struct LinePixel {
    SpanSetup setup;
    int x, y;
};
// Draws pixels of lines and points, a batch at a time: the loop's set-up is done once a batch.
using PixelsFunction = void (*)(const RasterState& state, const LinePixel* pixels, int count);
using TriangleFunction = void (*)(const Primitive& triangle, int y0, int y1);

// Everything a pixel depends on, fixed when the primitive is queued.
struct RasterState {
    u16* colour = nullptr;
    int colourPitch = 0;  // in pixels
    bool rgb565 = true;
    u8* depth = nullptr;
    int depthPitch = 0;   // in bytes
    int depthBits = 0;    // 0 (no z-buffer), 16, 24 or 32
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
    bool zTest = false, zWrite = false, wBuffer = false;
    u32 zFunc = 4;
    float wScale = 1.0f;
    bool gouraud = true;
    u32 cull = 1, fill = 3;
    bool blend = false;
    u32 srcBlend = 2, destBlend = 1;
    const u32* texels = nullptr;  // 8-bit ARGB, null for no texture
    int texWidth = 0, texHeight = 0;
    int texShift = 0;             // log2 of the width for power-of-two textures
    bool texAlpha = false, linear = false;
    u32 addressU = 1, addressV = 1, border = 0;
    bool modulateAlpha = false;
    bool fog = false;
    u32 fogColour = 0;
    bool dither = false;
    bool perspective = true;
    alignas(16) u16 lanes[kLaneCount][8] = {};  // filled by PrepareState
    PixelsFunction pixels = nullptr;            // chosen by PrepareState: lines and points
    TriangleFunction triangle = nullptr;        // and triangles
    // Where set, the triangles narrower than kNarrowTriangle pixels: over short rows the loops
    // of sixteen pixels a step lose to those of four.
    TriangleFunction narrowTriangle = nullptr;
};

// The states the pixel loops are specialised for. Every family of loops, the pair loops of
// rasterizer.cpp (two pixels at a time, any state, every processor) and the wide loops of
// rasterizer_quad.h and rasterizer_sixteen.h (four and sixteen at a time, the states drawn
// most), is instantiated for them by one dispatch (PickPixelLoops in rasterizer_rows.h).
enum class Texturing : u8 { None, Nearest, Linear };
// Texture coordinates linear on the screen, or divided by rhw per pixel.
enum class TexCoords : u8 { Affine, Perspective };
// Any size and address mode, or a wrapped power-of-two texture sampled in fixed point.
enum class TexAddress : u8 { Any, WrappedPow2 };
enum class Blending : u8 {
    Off,
    SrcAlpha,     // SRCALPHA, INVSRCALPHA
    SrcAlphaAdd,  // SRCALPHA, ONE
    AnyFactors,   // the factors the state names
};
enum class Shading : u8 { Flat, Gouraud };
// The depth buffer a pixel is tested against less-or-equal, by its format. Whether passing
// pixels write their depth, and whether the depth is z or w, are read from the state per span,
// as is fog: a flag there costs nothing measurable, a field here doubles the code.
enum class Depth : u8 {
    None,
    Z16,
    Z24S8,      // z in the high 24 bits; the stencil byte is kept
    Z32,
    FromState,  // any format and comparison, read from the state per pixel; the pair loops
                // read fog and dither there too, and draw no depth through it as well
};
// The ordered dither when cutting to 5 or 6 bits.
enum class Dither : u8 { Off, On };

// The specialised pixel loop a state is drawn with. A path without a texture has affine
// coordinates and any addressing.
struct PixelPath {
    Texturing texturing = Texturing::None;
    TexCoords coords = TexCoords::Affine;
    TexAddress address = TexAddress::Any;
    Blending blending = Blending::Off;
    Shading shading = Shading::Gouraud;
    Depth depth = Depth::None;
    Dither dither = Dither::Off;
    friend constexpr bool operator==(const PixelPath&, const PixelPath&) = default;
};

// The path of a state: the one place that reads the state for it.
PixelPath PathOf(const RasterState& state);

// Picks the pixel loops for the state and fills its constant vectors.
void PrepareState(RasterState* state);

// The families of pixel loops, narrowest first: the pair loops (any state, every processor)
// and the wide loops, four pixels a step (processors with AVX2) or sixteen (AVX-512 F, BW and
// VL). The wide loops cover blending Off, SrcAlpha and SrcAlphaAdd and every depth but
// FromState; the pair loops draw the rest. All give the same pixels.
enum class LoopFamily : u8 { Pairs, Avx2, Avx512 };
// The widest family the processor runs.
LoopFamily WidestLoopFamily();
// States prepared from now on are drawn by this family at most (by default the widest): tests
// and benchmarks compare the families.
void LimitLoopFamily(LoopFamily widest);

// The loops drawing a state's lines and points, and triangles.
struct PixelLoops {
    PixelsFunction pixels;
    TriangleFunction triangle;
};
// The wide pixel loops of a path they cover (the caller has checked the processor), four
// pixels a step, without and with linear filtering (built apart), and likewise sixteen; and
// the four-pixel loops built for AVX-512, which draw that family's narrow triangles.
PixelLoops PickWidePixelLoops(PixelPath path);
PixelLoops PickWideLinearLoops(PixelPath path);
PixelLoops PickSixteenPixelLoops(PixelPath path);
PixelLoops PickSixteenLinearLoops(PixelPath path);
PixelLoops PickNarrowPixelLoops(PixelPath path);
PixelLoops PickNarrowLinearLoops(PixelPath path);

enum class PrimitiveKind : u8 { Triangle, Line, Point };

// A queued primitive, set up once and drawable band by band.
struct Primitive {
    const RasterState* state;
    PrimitiveKind kind;
    bool longLeft;        // triangle: the edge from vertex 0 to 2 is the left one
    i32 x[3], y[3];       // triangle: vertices sorted by y, in 1/16 pixel
    i32 rowBegin, rowEnd; // rows that may hold pixels
    // triangle edges 0 (vertex 0 to 2), 1 (0 to 1), 2 (1 to 2): x step per row as whole
    // pixels and remainder over the denominator
    std::int64_t edgeDen[3], edgeRemStep[3];
    i32 edgeStep[3];
    float ox, oy;         // triangle: origin of the planes (vertex 0)
    // Triangle: [0] the attributes at the origin, [1] d/dx, [2] d/dy; line and point: the
    // attributes at each end in [0], [1].
    alignas(16) float plane[3][kAttrLanes];
    float lx0, ly0, lx1, ly1;    // line and point: end points in pixels
    u32 flat;             // diffuse ARGB of the first vertex
};

// Set-up from vertices; false when nothing would be drawn (culled, degenerate, off-range).
// Rows are limited to the state's clip rectangle.
bool SetupTriangle(const RasterState* state, const TLVertex& a, const TLVertex& b,
                   const TLVertex& c, Primitive* out);
bool SetupLine(const RasterState* state, const TLVertex& a, const TLVertex& b, Primitive* out);
bool SetupPoint(const RasterState* state, const TLVertex& a, Primitive* out);
// Whether the cull mode removes the triangle (degenerate ones count as removed).
bool TriangleCulled(const RasterState& state, const TLVertex& a, const TLVertex& b, const TLVertex& c);

// Draws the part of the primitive on rows y0 <= y < y1.
void DrawPrimitiveRows(const Primitive& primitive, int y0, int y1);

// Cuts an 8-bit channel to `bits` bits (5 or 6), with the ordered dither of pixel (x, y) or
// by truncation.
u32 QuantizeChannel(u32 value, int bits, bool dither, int x, int y);

}  // namespace render
