// Pixel loops of sixteen pixels a step (rasterizer_sixteen.h) of the paths without linear filtering,
// built apart from the others so that the two halves compile in parallel.
#include "render/rasterizer_sixteen.h"

namespace render {
namespace {
constexpr bool Covers(PixelPath p) { return BuiltWidePath(p) && p.texturing != Texturing::Linear; }
}  // namespace

PixelLoops PickSixteenPixelLoops(PixelPath path) { return PickPixelLoops<SixteenLoop, Covers>(SharedWidePath(path)); }

}  // namespace render

WIDE_LOOPS_END
