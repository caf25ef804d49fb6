// Wide pixel loops (rasterizer_quad.h) of the paths without linear filtering, and the choice
// between the wide loops and the pair loops.
#include "render/rasterizer_quad.h"

namespace render {
namespace {
constexpr bool Covers(PixelPath p) { return BuiltQuadPath(p) && p.texturing != Texturing::Linear; }
PixelLoops PickQuadLoops(PixelPath path) { return PickPixelLoops<QuadLoop, Covers>(SharedQuadPath(path)); }
}  // namespace
}  // namespace render

WIDE_LOOPS_END

namespace render {

namespace {
bool g_wideLoops = true;
}

void UseWidePixelLoops(bool on) { g_wideLoops = on; }

bool PickWidePixelLoops(PixelPath path, SpanFunction* span, TriangleFunction* triangle) {
    static const bool supported = __builtin_cpu_supports("avx2");
    if (!g_wideLoops || !supported || !QuadLoopsCover(path)) return false;
    if (path.texturing == Texturing::Linear) return PickWideLinearLoops(path, span, triangle);
    const PixelLoops loops = PickQuadLoops(path);
    *span = loops.span;
    *triangle = loops.triangle;
    return true;
}

}  // namespace render
