// The intrinsics of the wide pixel loops (rasterizer_quad.h, rasterizer_sixteen.h).
#pragma once

// GCC 12's AVX-512 intrinsics start some results from a deliberately uninitialized register,
// which its own warnings then report.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
