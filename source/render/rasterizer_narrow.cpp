// Pixel loops of four pixels a step (rasterizer_quad.h) built for AVX-512, for the narrow
// triangles on processors that have it, of the paths without linear filtering.
#define QUAD_LOOPS_AVX512
#include "render/rasterizer_quad.h"

namespace render {
namespace {
constexpr bool Covers(PixelPath p) { return BuiltWidePath(p) && p.texturing != Texturing::Linear; }
}  // namespace

PixelLoops PickNarrowPixelLoops(PixelPath path) { return PickPixelLoops<QuadLoop, Covers>(SharedWidePath(path)); }

}  // namespace render

WIDE_LOOPS_END
