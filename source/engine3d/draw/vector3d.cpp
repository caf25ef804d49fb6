/*
 * Implements the vector and matrix helpers declared alongside: identity, product, affine inverse,
 * point transform, length and normalisation. They all work on row-major 4x4 matrices applied to
 * column vectors.
 */
#include "engine3d/draw/vector3d.h"

#include <cmath>

_tMatrix MatrixIdentity() {
    _tMatrix r{};
    for (int i = 0; i < 4; i++) r.m[i][i] = 1.0f;
    return r;
}

// Entry (i, j) is row i of a times column j of b, so the product applies b to a point first and a
// second.
_tMatrix MatrixMultiply(const _tMatrix& a, const _tMatrix& b) {
    _tMatrix r{};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

_tMatrix MatrixAffineInverse(const _tMatrix& a) {
    const float(&m)[4][4] = a.m;
    float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // A non-finite determinant, as from a NaN or infinite entry, also falls back to the identity
    // instead of giving a matrix of NaNs.
    if (det == 0 || !std::isfinite(det)) return MatrixIdentity();
    float s = 1.0f / det;
    _tMatrix r{};
    // The inverse 3x3 is the adjugate (the transposed cofactors) times 1/det, so the first row's
    // cofactors fill the first column.
    r.m[0][0] = c00 * s;
    r.m[1][0] = c01 * s;
    r.m[2][0] = c02 * s;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * s;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * s;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * s;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * s;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * s;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * s;
    // The inverse translation is minus the inverse 3x3 times the old translation; a pure
    // translation by (2, 0, 0) gives a fourth column of (-2, 0, 0).
    for (int i = 0; i < 3; i++)
        r.m[i][3] = -(r.m[i][0] * m[0][3] + r.m[i][1] * m[1][3] + r.m[i][2] * m[2][3]);
    r.m[3][3] = 1.0f;
    return r;
}

// The fourth row is ignored: the point is taken with w = 1 and no division by w follows.
_tVector TransformPoint(const _tMatrix& a, const _tVector& p) {
    const float(&m)[4][4] = a.m;
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

float Length(const _tVector& a) { return std::sqrt(Dot(a, a)); }

_tVector Normalize(const _tVector& a) {
    float length = Length(a);
    // The negated comparison also catches a NaN length, which fails every comparison.
    if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0};
    return a * (1.0f / length);
}
