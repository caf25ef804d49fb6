// Vectors and 4x4 matrices of the 3D engine. Matrices are stored row by row and points are
// column vectors (p' = M p): the translation lives in the fourth column, and A x B applies B
// first.
#pragma once

struct _tVector {
    float x, y, z;
};

struct _tTexVector {
    float u, v;
};

struct _tMatrix {
    float m[4][4];
};

_tMatrix MatrixIdentity();
_tMatrix MatrixMultiply(const _tMatrix& a, const _tMatrix& b);
// Inverse of the upper 3x3 by cofactors over the determinant, the translation inverted with
// it, last row 0, 0, 0, 1. A singular matrix (a scale of 0) gives the identity.
_tMatrix MatrixAffineInverse(const _tMatrix& a);
_tVector TransformPoint(const _tMatrix& a, const _tVector& p);

inline _tVector operator+(const _tVector& a, const _tVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline _tVector operator-(const _tVector& a, const _tVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline _tVector operator*(const _tVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const _tVector& a, const _tVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline _tVector Cross(const _tVector& a, const _tVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const _tVector& a);
// The unit vector along a; a zero (or non-finite) length gives the zero vector.
_tVector Normalize(const _tVector& a);
