// The wide vertex loops on AVX2: 8 vertices at a time.
#include <algorithm>
#include <array>
#include <cstring>

#include <immintrin.h>

#include "engine3d/model/mesh3d.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/model/vertexstage_wide.h"

// Everything from here to the pop is built for AVX2, so the headers above, whose inline
// functions other files share, stay built for the baseline.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {
constexpr int kLanes = 8;
using F = float __attribute__((vector_size(32)));
using I = i32 __attribute__((vector_size(32)));
using U = u32 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline F Select2(F a, F b, I index) {
    const __m256 fromA = _mm256_permutevar8x32_ps(__m256(a), __m256i(index));
    const __m256 fromB = _mm256_permutevar8x32_ps(__m256(b), __m256i(index));
    return F(_mm256_blendv_ps(fromA, fromB, __m256(index > 7)));
}
[[gnu::always_inline]] inline F Select3(F a, F b, F c, I index) {
    const __m256 fromC = _mm256_permutevar8x32_ps(__m256(c), __m256i(index));
    return F(_mm256_blendv_ps(__m256(Select2(a, b, index)), fromC, __m256(index > 15)));
}
[[gnu::always_inline]] inline F Sqrt(F x) { return F(_mm256_sqrt_ps(__m256(x))); }
[[gnu::always_inline]] inline bool Any(I lanes) { return _mm256_movemask_ps(__m256(lanes)) != 0; }
}  // namespace

#include "engine3d/model/vertexstage_lanes.h"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const VertexLoops* Avx2VertexLoops() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported ? &kLoops : nullptr;
}
