// Pixel loops of four pixels a step (rasterizer_quad.h) of the paths without linear filtering,
// built apart from the others so that the two halves compile in parallel.
#include "render/rasterizer_quad.h"

namespace render {
namespace {
constexpr bool Covers(PixelPath p) { return BuiltWidePath(p) && p.texturing != Texturing::Linear; }
}  // namespace

PixelLoops PickWidePixelLoops(PixelPath path) { return PickPixelLoops<QuadLoop, Covers>(SharedWidePath(path)); }

}  // namespace render

WIDE_LOOPS_END
