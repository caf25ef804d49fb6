// The vertex stage's wide loops (AVX2, AVX-512) against its scalar loops, bit for bit, on
// meshes full of awkward values: points on and behind the eye plane, NaN, infinities, huge
// and tiny numbers, zero normals, and counts that leave a part of a vector over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "drawtest.h"
#include "engine3d/draw/material.h"
#include "engine3d/model/mesh3d.h"
#include "engine3d/model/vertexstage.h"

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The same bits, or (for floats) both NaN: which NaN a sum of two NaNs gives follows the
// order in which the compiler hands over the operands, a free choice for the scalar loops too.
bool SameBits(const float& a, const float& b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}
bool SameBits(const _tVector& a, const _tVector& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
bool SameBits(const _tTexVector& a, const _tTexVector& b) { return SameBits(a.u, b.u) && SameBits(a.v, b.v); }
bool SameBits(const render::TLVertex& a, const render::TLVertex& b) {
    return SameBits(a.sx, b.sx) && SameBits(a.sy, b.sy) && SameBits(a.sz, b.sz) && SameBits(a.rhw, b.rhw) &&
           a.diffuse == b.diffuse && a.specular == b.specular && SameBits(a.tu, b.tu) && SameBits(a.tv, b.tv) &&
           SameBits(a.tu2, b.tu2) && SameBits(a.tv2, b.tv2);
}
bool SameBits(const _tFace& a, const _tFace& b) {
    return std::memcmp(a.index, b.index, sizeof a.index) == 0 && a.material == b.material &&
           SameBits(a.normal, b.normal) && SameBits(a.centre, b.centre) && SameBits(a.light, b.light);
}

// Arrays of the same bits, the index of the first difference in the message.
template <typename T>
::testing::AssertionResult SameBits(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << ", " << b.size();
    for (size_t i = 0; i < a.size(); i++)
        if (!SameBits(a[i], b[i]))
            return ::testing::AssertionFailure() << "differ at " << i << ": " << ::testing::PrintToString(a[i])
                                                 << " against " << ::testing::PrintToString(b[i]);
    return ::testing::AssertionSuccess();
}

// A reproducible stream of values, one in four from the awkward ones.
class Values {
public:
    float next(float scale) {
        static const float awkward[] = {0.0f, -0.0f, kNan, -kNan, kInf, -kInf, 3e38f, -3e38f, 1e-40f, -1e-38f,
                                        1.0f, -1.0f, -0.25f, 0.5f};
        state = state * 1664525u + 1013904223u;
        const u32 r = state >> 8;
        if (r % 4 == 0) return awkward[(r / 4) % (sizeof awkward / sizeof awkward[0])];
        return (float(r % 65536) / 32768.0f - 1.0f) * scale;
    }
    bool chance(u32 inEight) {
        state = state * 1664525u + 1013904223u;
        return (state >> 20) % 8 < inEight;
    }

private:
    u32 state = 12345;
};

// Materials of the faces: mostly one-sided, in runs.
cMaterial* FaceMaterial(u32 pick) {
    static cMaterial oneSided, other, twoSided;
    twoSided.twoSided = 1;
    static cMaterial* const materials[] = {&oneSided, &oneSided, &oneSided, &other, &twoSided, nullptr};
    return materials[pick % 6];
}

// A mesh of count vertices with awkward positions, normals, light sums, texture and
// reflection coordinates, most of them visible, some environment-mapped, seen through a
// turned view; and of count + 3 faces, a few with an index out of reach or no material, some
// flat, with awkward centres and normals.
void Fill(c3Dmesh& mesh, size_t count) {
    Values values;
    mesh.allocate(count, count + 3);
    const i32 awkwardIndex[] = {-1, i32(count), i32(count) + 1, 0x7FFFFFFF};
    for (size_t f = 0; f < mesh.faces.size(); f++) {
        _tFace& face = mesh.faces[f];
        for (int k = 0; k < 3; k++)
            face.index[k] = values.chance(1) && values.chance(2) ? awkwardIndex[f % 4] : i32((f * 7 + size_t(k) * 3) % count);
        face.material = FaceMaterial(values.chance(7) ? u32(f / 5) % 5 : 5);
        face.centre = {values.next(20), values.next(20), values.next(20)};
        face.normal = {values.next(1), values.next(1), values.next(1)};
        face.light = {values.next(1), values.next(1), values.next(1)};
        mesh.faceFlat[f] = values.chance(2);
        mesh.faceVisible[f] = values.chance(5);
    }
    for (size_t v = 0; v < count; v++) {
        mesh.baseVertices[v] = {values.next(20), values.next(20), values.next(20)};
        mesh.vertexNormals[v] = values.chance(1) ? _tVector{0, 0, 0} : _tVector{values.next(1), values.next(1), values.next(1)};
        mesh.vertexColor[v] = {values.next(2), values.next(2), values.next(2)};
        mesh.texCoords[v] = {values.next(4), values.next(4)};
        mesh.envCoords[v] = {values.next(1), values.next(1)};
        mesh.cameraVertices[v] = {values.next(1), values.next(1), values.next(1)};
        mesh.vertexVisible[v] = values.chance(6);
        mesh.vertexEnvMapped[v] = values.chance(3);
    }
    // Points exactly on the eye plane (z + p33 = 0 after the view below) and just behind it.
    if (count > 3) mesh.baseVertices[3] = {1, 2, 0.25f}, mesh.vertexVisible[3] = 1;
    if (count > 5) mesh.baseVertices[5] = {1, 2, 0.2499f}, mesh.vertexVisible[5] = 1;
    // A point straight down a spot's axis (below), facing it.
    if (count > 7) mesh.baseVertices[7] = {1, 1, -3}, mesh.vertexNormals[7] = {0, 0, 1}, mesh.vertexVisible[7] = 1;
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    mesh.viewMatrix = MatrixIdentity();
    mesh.viewMatrix.m[0][0] = c, mesh.viewMatrix.m[0][2] = -s, mesh.viewMatrix.m[2][0] = s;
    mesh.viewMatrix.m[2][2] = -c, mesh.viewMatrix.m[0][3] = 0.3f, mesh.viewMatrix.m[2][3] = -0.5f;
    mesh.viewMatrix.m[1][1] = -1.1f, mesh.viewMatrix.m[1][2] = 1e-3f;
}

// Counts that fill no vector, leave 1 or 15 over, and cross from one chunk of the two threads'
// loops to the next.
const size_t kCounts[] = {1, 7, 9, 17, 31, 2 * kVertexChunk + 41};

class VertexFamilies : public ::testing::TestWithParam<VertexFamily> {
protected:
    void SetUp() override {
        before = CurrentVertexFamily();
        if (!UseVertexFamily(GetParam())) GTEST_SKIP() << "this processor lacks the family; nothing to compare";
        UseVertexFamily(VertexFamily::kScalar);
    }
    void TearDown() override {
        UseVertexFamily(before);
        SetParallelThreads(1);
    }
    VertexFamily before = VertexFamily::kScalar;
    // Runs step on a mesh of count vertices on the scalar loops and on the family's, with 1
    // and 2 threads, and hands both meshes to compare.
    template <typename Step, typename Compare>
    void Differ(size_t count, Step step, Compare compare) {
        for (int threads : {1, 2}) {
            SetParallelThreads(threads);
            c3Dmesh scalar, wide;
            Fill(scalar, count);
            Fill(wide, count);
            UseVertexFamily(VertexFamily::kScalar);
            step(scalar);
            UseVertexFamily(GetParam());
            step(wide);
            UseVertexFamily(VertexFamily::kScalar);
            SCOPED_TRACE(std::to_string(count) + " vertices, " + std::to_string(threads) + " threads");
            compare(scalar, wide);
        }
    }
};

TEST_P(VertexFamilies, TheBoxCullGivesTheScalarCodes) {
    c3Dprojector projector{nullptr};
    drawtest::CameraSpaceProjection(projector);
    _tMatrix turned = MatrixIdentity();
    turned.m[0][0] = 0.6f, turned.m[0][2] = 0.8f, turned.m[2][0] = -0.8f, turned.m[2][2] = 0.6f, turned.m[2][3] = 3;
    const struct {
        _tVector lo, hi;
    } boxes[] = {
        {{-1, -1, 5}, {1, 1, 6}},         {{-1, -1, 0.2f}, {1, 1, 0.5f}},  {{-0.1f, -0.1f, 0.5f}, {0.1f, 0.1f, 5}},
        {{-1, -1, 50}, {1, 1, 150}},      {{-20, -1, 5}, {-10, 1, 6}},     {{0, 0, 1}, {0, 0, 1}},
        {{-3e38f, -3e38f, -3e38f}, {3e38f, 3e38f, 3e38f}},                  {{kNan, 0, 1}, {1, kNan, 2}},
        {{-kInf, 0, 1}, {kInf, 1, 2}},
    };
    for (const _tMatrix& view : {MatrixIdentity(), turned})
        for (const auto& box : boxes) {
            _tVector corners[8];
            ComputeBoxCorners({box.lo, box.hi}, corners);
            UseVertexFamily(VertexFamily::kScalar);
            const _tBoxCodes scalar = CullBox(projector, view, corners);
            UseVertexFamily(GetParam());
            const _tBoxCodes wide = CullBox(projector, view, corners);
            EXPECT_EQ(scalar.all, wide.all) << box.lo.z << " to " << box.hi.z;
            EXPECT_EQ(scalar.any, wide.any) << box.lo.z << " to " << box.hi.z;
        }
}

TEST_P(VertexFamilies, TransformGivesTheScalarCameraPointsAndReflectionCoordinates) {
    for (size_t count : kCounts)
        Differ(count, [&](c3Dmesh& mesh) { TransformVertices(mesh, mesh.baseVertices, count); },
               [](const c3Dmesh& scalar, const c3Dmesh& wide) {
                   EXPECT_TRUE(SameBits(scalar.cameraVertices, wide.cameraVertices));
                   EXPECT_TRUE(SameBits(scalar.envCoords, wide.envCoords));
               });
}

TEST_P(VertexFamilies, OmniAndSpotLightsGiveTheScalarLightSums) {
    const float hot = std::cos(0.26f), fall = std::cos(0.44f);
    const struct {
        const char* name;
        _tPointLight light;
    } lights[] = {
        {"omni", {{30, -30, 30}, {0.6f, 0.55f, 0.5f}, false, {}, 0, 0}},
        {"omni at the origin", {{0, 0, 0}, {1, 1, 1}, false, {}, 0, 0}},
        {"omni far off", {{3e30f, -1e30f, 2e30f}, {0.2f, 0.3f, 0.4f}, false, {}, 0, 0}},
        {"omni at NaN", {{kNan, 0, 0}, {1, 1, 1}, false, {}, 0, 0}},
        {"spot", {{-3, -4, 2}, {0.2f, 0.3f, 0.6f}, true, {-0.557086f, -0.742781f, 0.371391f}, hot, fall}},
        {"spot with hotspot = falloff", {{-3, -4, 2}, {0.2f, 0.3f, 0.6f}, true, {0, -1, 0}, hot, hot}},
        {"spot wide open", {{1, 1, 1}, {1, 0.5f, 0.25f}, true, {0, 0, 1}, -1, -1}},
        {"spot of no angle on a point", {{1, 1, 1}, {1, 0.5f, 0.25f}, true, {0, 0, 1}, 1, 1}},
    };
    for (const auto& l : lights) {
        SCOPED_TRACE(l.name);
        for (size_t count : kCounts)
            Differ(count, [&](c3Dmesh& mesh) { AddPointLight(mesh, l.light); },
                   [](const c3Dmesh& scalar, const c3Dmesh& wide) {
                       EXPECT_TRUE(SameBits(scalar.vertexColor, wide.vertexColor));
                       EXPECT_TRUE(SameBits(scalar.faces, wide.faces));
                   });
    }
}

TEST_P(VertexFamilies, AmbientLightGivesTheScalarLightSums) {
    const _tVector colours[] = {{0.1f, 0.1f, 0.1f}, {-0.0f, kNan, kInf}, {3e38f, -1e-40f, 0}};
    for (const _tVector& colour : colours)
        for (size_t count : kCounts)
            Differ(count, [&](c3Dmesh& mesh) { AddAmbientLight(mesh, colour); },
                   [](const c3Dmesh& scalar, const c3Dmesh& wide) {
                       EXPECT_TRUE(SameBits(scalar.vertexColor, wide.vertexColor));
                       EXPECT_TRUE(SameBits(scalar.faces, wide.faces));
                   });
}

TEST_P(VertexFamilies, ProjectionGivesTheScalarScreenVertices) {
    cMaterial plain, mapped;
    plain.selfIllumination = 0.25f;
    plain.drawColor[0] = 255, plain.drawColor[1] = 128, plain.drawColor[2] = 3;
    plain.drawAmbient[0] = 20, plain.drawAmbient[1] = 0, plain.drawAmbient[2] = 300;
    mapped.textureMap = std::make_unique<cMap>();
    mapped.textureMap->uScale = 2.5f, mapped.textureMap->uOffset = -0.125f;
    mapped.textureMap->vScale = -1, mapped.textureMap->vOffset = 3e38f;
    mapped.environmentMap = std::make_unique<cMap>();
    mapped.environmentMap->uScale = 0.5f, mapped.environmentMap->vOffset = 0.75f;
    _tScreenMapping mapping{};
    mapping.centreX = 320, mapping.centreY = 240;
    mapping.p00 = 277.1f, mapping.p11 = -277.1f, mapping.p33 = 0.25f;
    mapping.alphaByte = 0xFF000000u;
    mapping.tint[0] = 1, mapping.tint[1] = 0.5f, mapping.tint[2] = 1.5f;
    const struct {
        const char* name;
        const cMaterial* material;
        bool fog;
        u32 alpha;
        float p22, p23, fogStart, fogEnd;
    } cases[] = {
        {"plain", &plain, false, 0xFF000000u, 1.0101f, -1.0101f, 0.3f, 0.9f},
        {"mapped in fog", &mapped, true, 0x80000000u, 1.0101f, -1.0101f, 0.3f, 0.9f},
        {"plain in fog, see-through", &plain, true, 0x10000000u, 1.0101f, -1.0101f, 0.3f, 0.9f},
        // Every depth 0 (or NaN), where the fog starts and ends.
        {"fog starting and ending at every depth", &plain, true, 0xFF000000u, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mapping.fog = c.fog, mapping.fogStart = c.fogStart, mapping.fogEnd = c.fogEnd;
        mapping.p22 = c.p22, mapping.p23 = c.p23;
        mapping.alphaByte = c.alpha;
        for (size_t count : kCounts) {
            std::vector<render::TLVertex> screen[2];
            std::vector<const cMaterial*> material[2];
            int run = 0;
            Differ(count,
                   [&](c3Dmesh& mesh) {
                       // Camera points as the transform leaves them, on the eye plane included.
                       TransformVertices(mesh, mesh.baseVertices, count);
                       screen[run].assign(count, render::TLVertex{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
                       material[run].assign(count, &plain);
                       ProjectVertices(mesh, count, c.material, mapping, screen[run], material[run]);
                       run = 1 - run;
                   },
                   [&](const c3Dmesh&, const c3Dmesh&) {
                       EXPECT_TRUE(SameBits(screen[0], screen[1]));
                       EXPECT_EQ(material[0], material[1]);
                   });
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, VertexFamilies, ::testing::Values(VertexFamily::kAvx2, VertexFamily::kAvx512),
                         [](const ::testing::TestParamInfo<VertexFamily>& info) {
                             return std::string(info.param == VertexFamily::kAvx2 ? "Avx2" : "Avx512");
                         });

}  // namespace
