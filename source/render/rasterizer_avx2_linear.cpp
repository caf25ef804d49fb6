// Wide pixel loops (rasterizer_quad.h) of the paths with linear filtering, built apart from
// the others so that the two halves compile in parallel.
#include "render/rasterizer_quad.h"

namespace render {
namespace {
constexpr bool Covers(PixelPath p) { return BuiltQuadPath(p) && p.texturing == Texturing::Linear; }
}  // namespace

bool PickWideLinearLoops(PixelPath path, SpanFunction* span, TriangleFunction* triangle) {
    const PixelLoops loops = PickPixelLoops<QuadLoop, Covers>(SharedQuadPath(path));
    *span = loops.span;
    *triangle = loops.triangle;
    return loops.span != nullptr;
}

}  // namespace render

WIDE_LOOPS_END
