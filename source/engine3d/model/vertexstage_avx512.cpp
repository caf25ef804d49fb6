// The wide vertex loops on AVX-512 (F, BW and VL): 16 vertices at a time.
#include <algorithm>
#include <array>
#include <cstring>

#include <immintrin.h>

#include "engine3d/model/mesh3d.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/model/vertexstage_wide.h"

// Everything from here to the pop is built for AVX-512, so the headers above, whose inline
// functions other files share, stay built for the baseline.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl")
#endif

namespace {
constexpr int kLanes = 16;
using F = float __attribute__((vector_size(64)));
using I = i32 __attribute__((vector_size(64)));
using U = u32 __attribute__((vector_size(64)));

[[gnu::always_inline]] inline F Select2(F a, F b, I index) {
    return F(_mm512_permutex2var_ps(__m512(a), __m512i(index), __m512(b)));
}
[[gnu::always_inline]] inline F Select3(F a, F b, F c, I index) {
    const __mmask16 fromC = _mm512_cmpgt_epi32_mask(__m512i(index), _mm512_set1_epi32(31));
    return F(_mm512_mask_permutexvar_ps(__m512(Select2(a, b, index)), fromC, __m512i(index), __m512(c)));
}
// Masked, as GCC 12 takes the unmasked form's undefined source for an uninitialized value.
[[gnu::always_inline]] inline F Sqrt(F x) { return F(_mm512_mask_sqrt_ps(__m512(x), 0xFFFF, __m512(x))); }
[[gnu::always_inline]] inline bool Any(I lanes) { return _mm512_test_epi32_mask(__m512i(lanes), __m512i(lanes)) != 0; }
}  // namespace

#include "engine3d/model/vertexstage_lanes.h"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const VertexLoops* Avx512VertexLoops() {
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vl");
    return supported ? &kLoops : nullptr;
}
