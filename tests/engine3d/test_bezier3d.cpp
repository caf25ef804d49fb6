// Bezier surfaces: their statements and errors, the grid of a flat patch, corners that are
// the corner control points, moves and stretches, the limit on steps, safe values from
// damaged tracks, and copies.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine3d/shapes/bezier3d.h"
#include "engine3d/shapes/spike3d.h"
#include "scenetest.h"
#include "shapetest.h"

using namespace shapetest;
using scenetest::Constant;

TEST(BezierSurface, StatementErrorsStopTheLoadWithTheirMessages) {
    // Each case is a statement, the expected error code and its message: -1 for the shape's own
    // range and material checks, 100 for words the grammar does not know.
    ExpectErrors<c3Dbeziersurface>(
        {
            {"steps 0", -1, "Step value must be 1 or greater!"},
            {"steps -3", -1, "Step value must be 1 or greater!"},
            {"control point 0, 1 : (0, 0, 0)", -1, "x must be in range 1 to 4!"},
            {"control point 5, 1 : (0, 0, 0)", -1, "x must be in range 1 to 4!"},
            {"control point 1, 0 : (0, 0, 0)", -1, "y must be in range 1 to 4!"},
            {"move control point 2, 9 : (0, 0, 0)", -1, "y must be in range 1 to 4!"},
            {"control 1, 1 : (0, 0, 0)", 100, "Syntax error!"},
            {"move point 1, 1 : (0, 0, 0)", 100, "Syntax error!"},
            {"move 1, 1 : (0, 0, 0)", 100, "Syntax error!"},
            {"material \"Purple\"", -1, "Material \"Purple\" does not exists!"},
            {"steps 4 wobble", 100, "Syntax error!"},
        },
        Scene);
}

TEST(BezierSurface, ShapesWithoutAMaterialTakeTheDefaultOneOrWantOne) {
    auto file = Scene();
    auto patch = ParseShape<c3Dbeziersurface>(*file, "steps 2");
    ASSERT_TRUE(patch.ok) << patch.message;
    // Without a "material" statement the faces use the scene's default material.
    EXPECT_EQ(patch.shape->faces[0].material, file->defaultMaterial);
    // Builds a scene with no default material; then both the Bezier surface and the spike must
    // name a material.
    auto withoutDefault = [] {
        auto bare = Scene();
        bare->defaultMaterial = nullptr;
        return bare;
    };
    ExpectErrors<c3Dbeziersurface>({{"steps 2", -1, "\"material\" expected!"}}, withoutDefault);
    ExpectErrors<c3Dspike>({{"steps 2", -1, "\"material\" expected!"}}, withoutDefault);
}

TEST(BezierSurface, EveryStatementIsKeptUnderItsWord) {
    auto file = Scene();
    auto parsed = ParseShape<c3Dbeziersurface>(*file, R"(
        material "Red"; steps 5;
        control point 2, 3 : (1, 2, 3)
        move control point 4, 1 : linear (0, 0, 0) to (0, 0, 8);
        stretch (1, 1, 1), (2, 2, 2), (3, 3, 3), (4, 4, 4);
    )");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    const c3Dbeziersurface& patch = *parsed.shape;
    EXPECT_EQ(patch.material, "Red");
    EXPECT_EQ(patch.steps, 5);
    // Point 2, 3 of the script is stored at [1][2], so script indices are 1-based and array
    // indices 0-based.
    ASSERT_TRUE(patch.controlPoint[1][2]);
    EXPECT_EQ(patch.controlPoint[1][2]->values, (std::vector<float>{1, 2, 3}));
    ASSERT_TRUE(patch.moveControlPoint[3][0]);
    for (int i = 0; i < 4; i++) ASSERT_TRUE(patch.stretch[i]);
    // Steps 5 give a 6 x 6 grid of 36 vertices and 5 x 5 squares of two triangles each, 50 faces.
    EXPECT_EQ(patch.vertexCount(), 36);
    EXPECT_EQ(patch.faceCount(), 50);
    for (const _tFace& face : patch.faces) EXPECT_EQ(face.material, file->findMaterial("Red"));
}

TEST(BezierSurface, TheDefaultPointsMakeAFlatSquareGridFacingUp) {
    auto file = Scene();
    auto parsed = ParseShape<c3Dbeziersurface>(*file, "steps 3");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    c3Dbeziersurface& patch = *parsed.shape;
    // Steps 3: 4 x 4 = 16 vertices and 3 x 3 x 2 = 18 triangles.
    ASSERT_EQ(patch.vertexCount(), 16);
    ASSERT_EQ(patch.faceCount(), 18);
    patch.update(0, 0, 0, 0);
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) {
            const size_t v = size_t(j * 4 + i);
            // Vertex (i, j) sits at index j*4 + i; for example index 5 (i = 1, j = 1) is (-0.5,
            // -0.5, 0), with the grid spanning -1.5 to 1.5.
            EXPECT_TRUE(Near(patch.baseVertices[v], {float(i) - 1.5f, float(j) - 1.5f, 0}, 1e-6f)) << i << "," << j;
            // u and v run from 0 to 1 in steps of 1/3.
            EXPECT_FLOAT_EQ(patch.texCoords[v].u, float(i) / 3);
            EXPECT_FLOAT_EQ(patch.texCoords[v].v, float(j) / 3);
            EXPECT_TRUE(Near(patch.vertexNormals[v], {0, 0, 1}, 1e-6f));
        }
    for (const _tFace& face : patch.faces) {
        EXPECT_TRUE(Near(face.normal, {0, 0, 1}, 1e-6f));
        EXPECT_EQ(face.material, file->defaultMaterial);
    }
    EXPECT_EQ(patch.boxCorners[0].x, -1.5f);
    EXPECT_EQ(patch.boxCorners[7].y, 1.5f);
}

TEST(BezierSurface, CornersAreTheCornerPointsMovedAndStretched) {
    auto file = Scene();
    auto parsed = ParseShape<c3Dbeziersurface>(*file, R"(
        steps 7
        control point 1, 1 : (-4, -3, 1)
        control point 4, 1 : (5, -2, 2)
        control point 1, 4 : (-3, 6, -1)
        control point 4, 4 : (4, 4, 3)
        control point 2, 2 : (0, 0, 9)
        move control point 4, 4 : (0.5, 0, -1)
        stretch (1, 1, 1), (2, 1, 1), (1, 3, 1), (1, 1, 0.5)
    )");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    c3Dbeziersurface& patch = *parsed.shape;
    // Steps 7 give an 8 x 8 grid, so the corners are at indices 0, 7, 56 and 63. Stretch 1 to 4
    // scale the corners 1,1, 4,1, 1,4 and 4,4 in that order.
    patch.update(10, 0, 0, 0);
    const _tVector* v = patch.baseVertices.data();
    EXPECT_TRUE(Near(v[0], {-4, -3, 1}, 0));
    // (5, -2, 2) stretched by (2, 1, 1) gives (10, -2, 2), and (-3, 6, -1) stretched by (1, 3, 1)
    // gives (-3, 18, -1).
    EXPECT_TRUE(Near(v[7], {10, -2, 2}, 0));
    EXPECT_TRUE(Near(v[56], {-3, 18, -1}, 0));
    // The move is applied before the stretch: (4, 4, 3) + (0.5, 0, -1) = (4.5, 4, 2), then z times
    // 0.5 gives 1. Stretching first would give 0.5.
    EXPECT_TRUE(Near(v[63], {4.5f, 4, 1}, 0));
    // An inner point pulls the surface towards it without reaching it.
    EXPECT_GT(v[9].z, 1);
    EXPECT_LT(v[9].z, 9);
}

TEST(BezierSurface, AnimatedPointsReshapeTheGridEveryFrame) {
    auto file = Scene();
    auto parsed = ParseShape<c3Dbeziersurface>(*file, "steps 2; move control point 1, 1 : linear (0, 0, 0) to (0, 0, 10)");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    c3Dbeziersurface& patch = *parsed.shape;
    // The frames go back and repeat, so each update must work from the tracks alone and never from
    // the previous frame's grid.
    for (float t : {50.0f, 0.0f, 100.0f, 50.0f}) {
        patch.update(t, 0, 0, 0);
        EXPECT_FLOAT_EQ(patch.baseVertices[0].z, t / 10);
        // The middle of the patch takes 1/8 of the corner's move along each side.
        EXPECT_FLOAT_EQ(patch.baseVertices[4].z, t / 10 / 64);
        EXPECT_FLOAT_EQ(patch.boxCorners[7].z, t / 10);
    }
}

TEST(BezierSurface, AbsurdStepsAreCutWithAWarning) {
    auto file = Scene();
    auto parsed = ParseShape<c3Dbeziersurface>(*file, "steps 1000000000");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    // The value is cut to kMaxSteps, 64, giving 65 x 65 vertices and a logged warning rather than
    // an error.
    EXPECT_EQ(parsed.shape->steps, c3Dbeziersurface::kMaxSteps);
    EXPECT_EQ(parsed.shape->vertexCount(), 65 * 65);
    ASSERT_EQ(parsed.log.size(), 1u);
    EXPECT_EQ(parsed.log[0], "shape.t3d(1,17) Warning: Bezier surface steps 1000000000 cut to 64");
}

TEST(BezierSurface, DamagedTrackValuesNeverLeaveTheShape) {
    auto file = Scene();
    auto parsed = ParseShape<c3Dbeziersurface>(*file, "steps 4");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    c3Dbeziersurface& patch = *parsed.shape;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Damaged values are put straight into the tracks: NaN for a control point, 1e30 and -inf in a
    // move, 1e30 and NaN in a stretch.
    patch.controlPoint[0][0] = Constant({nan, nan, nan});
    patch.moveControlPoint[3][3] = Constant({1e30f, -inf, 0});
    patch.stretch[1] = Constant({1e30f, 1e30f, nan});
    patch.update(0, 0, 0, 0);
    for (const _tVector& p : patch.baseVertices) {
        ASSERT_TRUE(Finite(p));
        EXPECT_LE(std::fabs(p.x), 1e6f);
        EXPECT_LE(std::fabs(p.y), 1e6f);
    }
    for (const _tVector& n : patch.vertexNormals) ASSERT_TRUE(Finite(n));
    // A value that is not a finite number counts as the default; coordinates are held at 1e6.
    EXPECT_TRUE(Near(patch.baseVertices[0], {-1.5f, -1.5f, 0}, 0));
    // Steps 4 make index 24 the 4,4 corner. Its x, 1.5 + 1e30, is held at 1e6, and its -inf y
    // counts as no move, leaving 1.5.
    EXPECT_TRUE(Near(patch.baseVertices[24], {1e6f, 1.5f, 0}, 0));
}

TEST(BezierSurface, ACopyKeepsEverythingAndOwnsItsTracks) {
    auto file = Scene();
    auto parsed = ParseShape<c3Dbeziersurface>(*file, R"(
        material "Blue"; steps 3
        control point 3, 2 : (0, 0, 2)
        move control point 1, 4 : linear (0, 0, 0) to (0, 0, -5)
        stretch (1, 1, 1), (1, 1, 1), (2, 2, 2), (1, 1, 1)
    )");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    c3Dbeziersurface& patch = *parsed.shape;
    auto copy = patch.clone();
    auto* same = dynamic_cast<c3Dbeziersurface*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->material, "Blue");
    EXPECT_EQ(same->steps, 3);
    // The copy has its own track objects, not pointers to the original's.
    EXPECT_NE(same->moveControlPoint[0][3].get(), patch.moveControlPoint[0][3].get());
    EXPECT_EQ(same->faces[0].material, file->findMaterial("Blue"));
    ExpectCopyShapedAlike(std::move(parsed.shape), *same, 40);
}
