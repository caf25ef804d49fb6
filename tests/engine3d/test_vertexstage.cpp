// The vertex stage's steps on their own: the box and face culls, and the projection the
// particles share with the meshes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/parallel.h"
#include "drawtest.h"
#include "engine3d/draw/material.h"
#include "engine3d/model/mesh3d.h"
#include "engine3d/model/vertexstage.h"

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A mesh seen from the origin down +z (view and world are the identity) with the given
// points and faces, all of material.
void Build(c3Dmesh& mesh, const std::vector<_tVector>& points, const std::vector<std::array<i32, 3>>& faces,
           cMaterial* material) {
    mesh.allocate(points.size(), faces.size());
    mesh.baseVertices = mesh.vertices = points;
    for (size_t f = 0; f < faces.size(); f++) {
        for (int k = 0; k < 3; k++) mesh.faces[f].index[k] = faces[f][size_t(k)];
        mesh.faces[f].material = material;
    }
    mesh.computeNormals();
}

}  // namespace

TEST(VertexStage, TheBoxCodesSayWhetherTheMeshIsOutOfViewOrCrossesAPlane) {
    c3Dprojector projector{nullptr};
    drawtest::CameraSpaceProjection(projector);
    const _tMatrix view = MatrixIdentity();
    const struct {
        const char* name;
        _tVector lo, hi;
        int all, any;
    } cases[] = {
        {"in view", {-1, -1, 5}, {1, 1, 6}, 0, 0},
        {"behind the near plane", {-1, -1, 0.2f}, {1, 1, 0.5f}, kOutNear, kOutNear | kOutLeft | kOutRight | kOutTop | kOutBottom},
        {"across the near plane", {-0.1f, -0.1f, 0.5f}, {0.1f, 0.1f, 5}, 0, kOutNear},
        {"across the far plane", {-1, -1, 50}, {1, 1, 150}, 0, kOutFar},
        {"left of the view", {-20, -1, 5}, {-10, 1, 6}, kOutLeft, kOutLeft},
    };
    for (const auto& c : cases) {
        _tVector corners[8];
        ComputeBoxCorners({c.lo, c.hi}, corners);
        const _tBoxCodes codes = CullBox(projector, view, corners);
        EXPECT_EQ(codes.all, c.all) << c.name;
        EXPECT_EQ(codes.any, c.any) << c.name;
    }
}

TEST(VertexStage, TheFaceCullMarksVisibleFacesAndOnlyTheirVertices) {
    cMaterial oneSided, twoSided;
    twoSided.twoSided = 1;
    // Faces in the plane z = 5: 0 faces the eye, 1 turns its back, 2 turns its back but is
    // two-sided, 3 has no material, 4 points past the vertices; 5 (two-sided) and 6 turn their
    // backs one after the other, so that the second is culled by its own material.
    c3Dmesh mesh;
    Build(mesh, {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}, {2, 0, 5}, {2, 1, 5}, {3, 0, 5}, {4, 0, 5}, {4, 1, 5}, {5, 0, 5}, {6, 0, 5}},
          {{0, 1, 2}, {3, 5, 4}, {6, 8, 7}, {0, 2, 9}, {0, 1, 10}, {3, 5, 4}, {6, 8, 7}}, &oneSided);
    mesh.faces[2].material = mesh.faces[5].material = &twoSided;
    mesh.faces[3].material = nullptr;
    mesh.faceFlat[0] = 1;
    for (_tFace& face : mesh.faces) face.light = {7, 7, 7};
    for (_tVector& sum : mesh.vertexColor) sum = {9, 9, 9};
    const size_t vertexCount = mesh.vertices.size(), faceCount = mesh.faces.size();
    const _tVector eye = {0, 0, 0};

    const struct {
        bool cull;
        std::vector<i32> faces, vertices;
    } cases[] = {
        {true, {1, 0, 1, 0, 0, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
        {false, {1, 1, 1, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        std::fill(mesh.vertexVisible.begin(), mesh.vertexVisible.end(), 1);
        // Two materials among the visible faces: no single one to project for.
        EXPECT_EQ(CullFaces(mesh, vertexCount, faceCount, c.cull, eye), nullptr) << c.cull;
        EXPECT_EQ(mesh.faceVisible, c.faces) << c.cull;
        EXPECT_EQ(mesh.vertexVisible, c.vertices) << c.cull;
        for (const _tVector& sum : mesh.vertexColor) EXPECT_TRUE(sum.x == 0 && sum.y == 0 && sum.z == 0) << c.cull;
        // Only the visible flat face starts a new light sum.
        EXPECT_EQ(mesh.faces[0].light.x, 0.0f);
        EXPECT_EQ(mesh.faces[2].light.x, 7.0f);
    }
    mesh.faces[2].material = mesh.faces[5].material = &oneSided;
    EXPECT_EQ(CullFaces(mesh, vertexCount, faceCount, false, eye), &oneSided);
    // Vertices beyond the count given are out of reach, as are the faces that use them.
    EXPECT_EQ(CullFaces(mesh, 3, faceCount, false, eye), &oneSided);
    EXPECT_EQ(mesh.faceVisible, (std::vector<i32>{1, 0, 0, 0, 0, 0, 0}));
}

TEST(VertexStage, TheFaceCullFindsASecondMaterialInAnyChunkOnEitherThreadCount) {
    // Three chunks of faces facing the eye, all of one material but perhaps one face.
    cMaterial first, second;
    const size_t faceCount = 2 * kFaceChunk + 100;
    std::vector<_tVector> points;
    std::vector<std::array<i32, 3>> faces;
    for (size_t f = 0; f < faceCount; f++) {
        const float x = float(f % 100), y = float(f / 100);
        const i32 at = i32(points.size());
        points.insert(points.end(), {{x, y, 5}, {x, y + 1, 5}, {x + 1, y, 5}});
        faces.push_back({at, at + 1, at + 2});
    }
    c3Dmesh mesh;
    Build(mesh, points, faces, &first);
    const struct {
        const char* name;
        size_t secondAt;  // faceCount: nowhere
        bool several;
    } cases[] = {
        {"one material", faceCount, false},
        {"second in the first chunk", 5, true},
        {"second starting the second chunk", kFaceChunk, true},
        {"second as the last face", faceCount - 1, true},
    };
    for (int threads : {1, 2}) {
        SetParallelThreads(threads);
        for (const auto& c : cases) {
            for (size_t f = 0; f < faceCount; f++) mesh.faces[f].material = f == c.secondAt ? &second : &first;
            EXPECT_EQ(CullFaces(mesh, points.size(), faceCount, true, {0, 0, 0}), c.several ? nullptr : &first)
                << c.name << ", " << threads << " threads";
        }
        // A second chunk whose faces are all of the other material.
        for (size_t f = 0; f < faceCount; f++) mesh.faces[f].material = f / kFaceChunk == 1 ? &second : &first;
        EXPECT_EQ(CullFaces(mesh, points.size(), faceCount, true, {0, 0, 0}), nullptr) << threads << " threads";
    }
    SetParallelThreads(1);
}

TEST(VertexStage, AParticleCentreProjectsAsTheScreenMappingProjectsAMeshVertex) {
    _tScreenMapping mapping{};
    mapping.centreX = 333.5f, mapping.centreY = 241.5f;
    mapping.p00 = 287.3f, mapping.p11 = -301.7f, mapping.p22 = 1.0101f, mapping.p23 = -1.0203f, mapping.p33 = 0.25f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        _tVector p;
        bool inFront;
    } cases[] = {
        {{0, 0, 5}, true},
        {{1.3f, -2.7f, 3.3f}, true},
        {{-1e-3f, 7e-4f, 1e-6f - 0.25f}, true},  // just in front of the eye plane
        {{3e5f, -4e5f, 9.9e4f}, true},
        {{1, 1, -0.25f}, false},  // on the eye plane
        {{1, 1, -3}, false},
        {{1, 1, nan}, false},
    };
    for (const auto& c : cases) {
        _tCentredPoint centre{};
        ASSERT_EQ(ProjectCentred(mapping, c.p, centre), c.inFront) << c.p.z;
        if (!c.inFront) continue;
        _tVertex vertex{};
        vertex.x = c.p.x, vertex.y = c.p.y, vertex.z = c.p.z;
        render::TLVertex screen{};
        mapping.project(vertex, _tScreenMapping::kOnNoPlane, screen);
        EXPECT_TRUE(SameBits(mapping.centreX + centre.x, screen.sx)) << c.p.z;
        EXPECT_TRUE(SameBits(mapping.centreY + centre.y, screen.sy)) << c.p.z;
        EXPECT_TRUE(SameBits(ProjectedDepth(mapping, c.p.z, centre.rhw), screen.sz)) << c.p.z;
        EXPECT_TRUE(SameBits(centre.rhw, screen.rhw)) << c.p.z;
    }
}

// The lights pass over blocks of faces without a visible flat one: a lone visible flat face
// anywhere in a block, among visible smooth faces or among flat faces out of sight, is lit
// and no other face is.
TEST(VertexStage, LightsReachALoneVisibleFlatFaceWhereverItLies) {
    constexpr size_t kFaces = 200;
    std::vector<_tVector> points;
    std::vector<std::array<i32, 3>> faces;
    for (size_t f = 0; f < kFaces; f++) {
        const float x = float(f);
        points.insert(points.end(), {{x, 0, 5}, {x, 1, 5}, {x + 1, 0, 5}});
        faces.push_back({i32(3 * f), i32(3 * f + 1), i32(3 * f + 2)});
    }
    cMaterial material;
    c3Dmesh mesh;
    Build(mesh, points, faces, &material);
    for (bool othersVisible : {true, false})
        for (size_t lone : {size_t(0), size_t(1), size_t(62), size_t(63), size_t(64), size_t(127), size_t(128), size_t(199)}) {
            SCOPED_TRACE(testing::Message() << "face " << lone << (othersVisible ? " among smooth ones" : " among hidden ones"));
            for (size_t f = 0; f < kFaces; f++) {
                mesh.faceVisible[f] = othersVisible;
                mesh.faceFlat[f] = !othersVisible;
                mesh.faces[f].light = {0, 0, 0};
            }
            mesh.faceVisible[lone] = mesh.faceFlat[lone] = 1;
            AddAmbientLight(mesh, {1, 2, 3});
            _tPointLight light{};
            light.position = {0, 0, -10};
            light.colour = {1, 1, 1};
            AddPointLight(mesh, light);
            for (size_t f = 0; f < kFaces; f++) ASSERT_EQ(mesh.faces[f].light.y > 0, f == lone) << "face " << f;
            EXPECT_GT(mesh.faces[lone].light.y, 2.0f) << "the point light too";
        }
}
