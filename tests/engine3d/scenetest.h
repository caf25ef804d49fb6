// Helpers shared by the scene tests: constant tracks, matrices compared element by element.
#pragma once
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine3d/model/object3d.h"

namespace scenetest {

// A spline track holding one key: a constant.
inline std::unique_ptr<cView3Di_kbsplines> Constant(std::initializer_list<float> values) {
    auto track = std::make_unique<cView3Di_kbsplines>(i32(values.size()));
    track->AddKey(0, values.begin(), 0, 0, 0, 0, 0);
    track->Prepare();
    return track;
}

// A rotation track holding one key: angle (radians) about a unit axis.
inline std::unique_ptr<cView3Di_kbsplines_quat> Turn(float angle, float x, float y, float z) {
    auto track = std::make_unique<cView3Di_kbsplines_quat>();
    const float key[4] = {angle, x, y, z};
    track->AddKey(0, key, 0, 0, 0, 0, 0);
    track->Prepare();
    return track;
}

inline _tMatrix Translate(float x, float y, float z) {
    _tMatrix m = MatrixIdentity();
    m.m[0][3] = x;
    m.m[1][3] = y;
    m.m[2][3] = z;
    return m;
}

inline _tMatrix Scale(float x, float y, float z) {
    _tMatrix m = MatrixIdentity();
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    return m;
}

inline _tMatrix FromRows(const float* rows) {
    _tMatrix m;
    for (int i = 0; i < 16; i++) m.m[i / 4][i % 4] = rows[i];
    return m;
}

// A matrix kept column by column (m[column][row], as lib3ds keeps them) in our row order.
inline _tMatrix FromColumns(const float (*columns)[4]) {
    _tMatrix m;
    for (int row = 0; row < 4; row++)
        for (int column = 0; column < 4; column++) m.m[row][column] = columns[column][row];
    return m;
}

inline ::testing::AssertionResult Near(const _tMatrix& a, const _tMatrix& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (!(std::fabs(a.m[i][j] - b.m[i][j]) <= tolerance))
                return ::testing::AssertionFailure() << "element [" << i << "][" << j << "]: " << a.m[i][j]
                                                     << " vs " << b.m[i][j];
    return ::testing::AssertionSuccess();
}

}  // namespace scenetest
