// The projector: clipping at the near and far planes, projection, colour packing and fog, and
// the camera that fills it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "drawtest.h"
#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/material.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/model/nodes3ds.h"
#include "scenetest.h"

using namespace render;
using drawtest::DeviceScope;
using drawtest::RecordingDevice;
using scenetest::Translate;

namespace {

// Builds a camera-space vertex; its colour, mapping and environment coordinates default to zero.
_tVertex At(float x, float y, float z, float r = 0, float g = 0, float b = 0, float u = 0, float v = 0,
            float envU = 0, float envV = 0) {
    return {x, y, z, r, g, b, u, v, envU, envV};
}

_tPolygon Triangle(cMaterial* material, const _tVertex& a, const _tVertex& b, const _tVertex& c) {
    _tPolygon p;
    p.count = 3;
    p.material = material;
    p.vertices[0] = a, p.vertices[1] = b, p.vertices[2] = c;
    return p;
}

// What one drawn vertex must hold; its diffuse value is checked against specular as well.
struct Expected {
    float sx, sy, sz, rhw;
    u32 diffuse;
    float u, v, envU, envV;
};

void ExpectVertices(const std::vector<TLVertex>& got, const std::vector<Expected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(testing::Message() << "vertex " << i);
        EXPECT_NEAR(got[i].sx, want[i].sx, 1e-3);
        EXPECT_NEAR(got[i].sy, want[i].sy, 1e-3);
        EXPECT_NEAR(got[i].sz, want[i].sz, 1e-6);
        EXPECT_NEAR(got[i].rhw, want[i].rhw, 1e-7);
        EXPECT_EQ(got[i].diffuse, want[i].diffuse);
        // Specular must equal diffuse: without fog its alpha stays 0xFF, like diffuse's.
        EXPECT_EQ(got[i].specular, want[i].diffuse);
        EXPECT_NEAR(got[i].tu, want[i].u, 1e-6);
        EXPECT_NEAR(got[i].tv, want[i].v, 1e-6);
        EXPECT_NEAR(got[i].tu2, want[i].envU, 1e-6);
        EXPECT_NEAR(got[i].tv2, want[i].envV, 1e-6);
    }
}

// Projects camera-space polygons into a recording device whose calls the tests read back; each
// test starts with planes 4 and 12.
class Projecting : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStateCache();
        // FOV 90 on a 640 x 480 screen window: 320 pixels per unit at depth 1.
        Planes(4, 12);
    }
    // Gives sz = f (z - n) / ((f - n) z), which is 0 at the near plane and 1 at the far one. With
    // n 4 and f 12, depth 8 gives 12 x 4 / (8 x 8) = 0.75. The negative y scale puts larger y
    // higher on screen, and the expected values put the centre at (320, 240).
    void Planes(float n, float f) {
        projector.nearPlane = n;
        projector.farPlane = f;
        projector.projection = {};
        projector.projection.m[0][0] = 320;
        projector.projection.m[1][1] = -320;
        projector.projection.m[2][2] = f / (f - n);
        projector.projection.m[2][3] = -n * f / (f - n);
        projector.projection.m[3][2] = 1;
    }
    // The last draw's vertices, or none when nothing was drawn.
    std::vector<TLVertex> Drawn() const {
        const auto draws = device.draws();
        return draws.empty() ? std::vector<TLVertex>{} : draws.back().vertices;
    }

    RecordingDevice device;
    DeviceScope scope{&device};
    c3Ddrawer drawer{16};
    c3Dprojector projector{&drawer};
    cMaterial material;
};

}  // namespace

TEST_F(Projecting, ATriangleCrossingTheNearPlaneBecomesAQuadrilateral) {
    Planes(1, 11);
    _tPolygon p = Triangle(&material, At(0, 0, 0, 0, 10, 20, 0, 0, 0.5f, 0.5f),
                           At(0.4f, 0, 2, 200, 110, 20, 1, 0, 1, 0.5f), At(0, 0.4f, 2, 100, 60, 220, 0, 1, 0.5f, 1));
    // A at z 0 lies before the near plane 1. C-A is cut halfway at (0, 0.2, 1): colour (50, 35,
    // 120) = 0x322378, sy 240 - 320 x 0.2 = 176. A-B is cut at (0.2, 0, 1): sx 384, colour (100,
    // 60, 20). B and C at depth 2 get rhw 0.5 and sz 11 x 1 / (10 x 2) = 0.55.
    ASSERT_EQ(projector.drawPolygon(p, kOutNear | kOutFar), 1);
    // The far plane is not crossed; the two new vertices lie halfway along their edges at
    // depth 1, with sz 0.
    ExpectVertices(Drawn(), {
                                {320, 176, 0, 1, 0xFF322378, 0, 0.5f, 0.5f, 0.75f},
                                {384, 240, 0, 1, 0xFF643C14, 0.5f, 0, 0.75f, 0.5f},
                                {384, 240, 0.55f, 0.5f, 0xFFC86E14, 1, 0, 1, 0.5f},
                                {320, 176, 0.55f, 0.5f, 0xFF643CDC, 0, 1, 0.5f, 1},
                            });
}

TEST_F(Projecting, ATriangleCrossingBothPlanesHasFiveVertices) {
    _tPolygon p = Triangle(&material, At(0, 0, 0, 0, 0, 0), At(1.6f, 0, 16, 160, 0, 0, 1, 0),
                           At(0, 1.6f, 8, 80, 0, 0, 0, 1));
    // After the cut on C-A, A-B is cut a quarter along at z 4, giving (0.4, 0, 4), red 40 and sx
    // 352, then three quarters along at z 12. B-C meets z 12 halfway at (0.8, 0.8, 12), which puts
    // it 64 / 3 pixels right of and above the centre.
    ASSERT_EQ(projector.drawPolygon(p, kOutNear | kOutFar), 1);
    ExpectVertices(Drawn(), {
                                {320, 176, 0, 0.25f, 0xFF280000, 0, 0.5f, 0, 0},                  // C-A at near
                                {352, 240, 0, 0.25f, 0xFF280000, 0.25f, 0, 0, 0},                 // A-B at near
                                {352, 240, 1, 1 / 12.0f, 0xFF780000, 0.75f, 0, 0, 0},             // A-B at far
                                {320 + 64 / 3.0f, 240 - 64 / 3.0f, 1, 1 / 12.0f, 0xFF780000, 0.5f, 0.5f, 0, 0},
                                {320, 176, 0.75f, 0.125f, 0xFF500000, 0, 1, 0, 0},
                            });
}

TEST_F(Projecting, WithoutClipFlagsEveryVertexIsProjectedAndOutsideTrianglesVanishWithThem) {
    const _tPolygon p = Triangle(&material, At(0, 0, 2), At(1, 0, 20), At(0, 1, 8));
    _tPolygon copy = p;
    // With no flags nothing is clipped. B at depth 20, beyond the far plane 12, lands at sx 320 +
    // 320 / 20 = 336 with sz (20 x 1.5 - 6) / 20 = 1.2.
    ASSERT_EQ(projector.drawPolygon(copy, 0), 1);
    ASSERT_EQ(Drawn().size(), 3u);
    EXPECT_NEAR(Drawn()[1].sx, 336, 1e-3);
    EXPECT_NEAR(Drawn()[1].sz, (20 * 1.5f - 6) / 20, 1e-6);

    device.calls.clear();
    _tPolygon behind = Triangle(&material, At(0, 0, -1), At(1, 0, 3), At(0, 1, 0));
    _tPolygon beyond = Triangle(&material, At(0, 0, 13), At(1, 0, 30), At(0, 1, 12.5f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    _tPolygon broken = Triangle(&material, At(0, 0, nan), At(1, 0, nan), At(0, 1, nan));
    _tPolygon unmaterialised = Triangle(nullptr, At(0, 0, 5), At(1, 0, 5), At(0, 1, 5));
    // Wholly before the near plane, wholly beyond the far plane, at NaN depth, or without a
    // material: each call returns 1 and nothing is drawn.
    for (_tPolygon* q : {&behind, &beyond, &broken, &unmaterialised}) EXPECT_EQ(projector.drawPolygonClipped(*q), 1);
    EXPECT_TRUE(device.draws().empty());
}

TEST_F(Projecting, AlphaAndTintGoIntoTheColoursAndAlphaQueuesThePolygon) {
    // Alpha 0.5 becomes 0x7F in each colour; the tint scales red by 0.5 and green by 2.
    projector.alpha = 0.5f;
    projector.tint[0] = 0.5f, projector.tint[1] = 2, projector.tint[2] = 1;
    _tPolygon p = Triangle(&material, At(0, 0, 5, 100, 100, 7), At(1, 0, 5, 100, 200, 7), At(0, 1, 5, 0, 0, 0));
    ASSERT_EQ(projector.drawPolygon(p, 0), 1);
    EXPECT_TRUE(device.draws().empty());
    ASSERT_EQ(drawer.queueCount, 1);
    EXPECT_EQ(drawer.lastQueued, 1);
    // Vertex 0: red 100 x 0.5 = 50 (0x32), green 100 x 2 = 200 (0xC8), blue 7 unchanged.
    EXPECT_EQ(drawer.queueVertices[drawer.queue[0].first].diffuse, 0x7F32C807u);
    EXPECT_EQ(drawer.queueVertices[drawer.queue[0].first + 1].diffuse, 0x7F32FF07u) << "capped at 255";

    // Opaque projector, transparent material: queued too.
    projector.alpha = 1;
    // With full alpha, a transparent material alone still sends the polygon to the queue, while an
    // opaque one is drawn at once.
    material.transparent = 1;
    ASSERT_EQ(projector.drawPolygon(p, 0), 1);
    EXPECT_EQ(drawer.queueCount, 2);
    material.transparent = 0;
    ASSERT_EQ(projector.drawPolygon(p, 0), 1);
    EXPECT_EQ(drawer.queueCount, 2);
    EXPECT_EQ(device.draws().size(), 1u);
}

TEST_F(Projecting, FogIsLinearInTheProjectedDepth) {
    struct Case {
        float start, end, sz;
        u32 factor;
    } cases[] = {
        {0, 1, 0, 255},        {0, 1, 0.25f, 191},  {0, 1, 0.5f, 127},    {0, 1, 1, 0},
        {0.5f, 0.75f, 0.4f, 255}, {0.5f, 0.75f, 0.5f, 255}, {0.5f, 0.75f, 0.625f, 127}, {0.5f, 0.75f, 0.75f, 0},
        {0.5f, 0.75f, 0.9f, 0},   {0.6f, 0.6f, 0.59f, 255}, {0.6f, 0.6f, 0.6f, 255},    {0.6f, 0.6f, 0.61f, 0},
        {0.7f, 0.2f, 0.5f, 255},  {0.7f, 0.2f, 0.8f, 0},
    };
    // The factor is 255 at fogStart and 0 at fogEnd, linear in between: for 0 to 1 at 0.25 it is
    // 255 x 0.75 = 191. Equal ends make a step at that depth, and the reversed range 0.7 to 0.2
    // still gives 255 at 0.5 and 0 at 0.8.
    for (const Case& c : cases) {
        drawer.fogStart = c.start;
        drawer.fogEnd = c.end;
        EXPECT_EQ(projector.fogFactor(c.sz), c.factor) << c.start << ".." << c.end << " at " << c.sz;
    }

    // In the specular alpha of drawn vertices, only with fog on. Depth 8 gives sz 0.75.
    drawer.fogStart = 0.5f, drawer.fogEnd = 1;
    // All corners are at depth 8 (sz 0.75), halfway through the fog range 0.5 to 1, so the factor
    // is 127.
    _tPolygon p = Triangle(&material, At(0, 0, 8, 16, 32, 48), At(1, 0, 8), At(0, 1, 8));
    ASSERT_EQ(projector.drawPolygon(p, 0), 1);
    // With fog off the specular alpha is 0xFF. Only fogEnabled puts the factor 0x7F there, and
    // diffuse keeps 0xFF.
    EXPECT_EQ(Drawn()[0].specular, 0xFF102030u);
    drawer.fogEnabled = 1;
    ASSERT_EQ(projector.drawPolygon(p, 0), 1);
    EXPECT_EQ(Drawn()[0].specular, 0x7F102030u);
    EXPECT_EQ(Drawn()[0].diffuse, 0xFF102030u);
}

TEST_F(Projecting, OutcodesAndLines) {
    // In the cases below, a point is outside a side plane when its dot product with the plane's
    // vector is negative: (-6, 0, 5) against (1, 0, 1) gives -1, so it is out on the left. Near
    // and far come from planes 4 and 12.
    projector.sidePlanes[0] = {1, 0, 1};
    projector.sidePlanes[1] = {-1, 0, 1};
    projector.sidePlanes[2] = {0, 1, 1};
    projector.sidePlanes[3] = {0, -1, 1};
    struct Case {
        float x, y, z;
        int code;
    } cases[] = {
        {0, 0, 5, 0},
        {0, 0, 3, kOutNear},
        {0, 0, 13, kOutFar},
        {-6, 0, 5, kOutLeft},
        {6, 0, 5, kOutRight},
        {0, -6, 5, kOutTop},
        {0, 6, 5, kOutBottom},
        {6, 6, 2, kOutNear | kOutRight | kOutBottom},
    };
    for (const Case& c : cases) EXPECT_EQ(projector.outcode(c.x, c.y, c.z), c.code) << c.x << " " << c.y << " " << c.z;

    projector.addRay({1, 2, 3}, {4, 5, 6});
    projector.addLine({1, 0, 0}, {0, 1, 0});
    projector.viewMatrix = Translate(0, 0, 10);
    // prepareLines fills each line's view-space ends from viewMatrix and keeps the world ends: the
    // translation by 10 takes z 6 to 16 and z 0 to 10.
    projector.prepareLines();
    ASSERT_EQ(projector.lines.size(), 2u);
    EXPECT_EQ(projector.lines[0].viewTo.z, 16);
    EXPECT_EQ(projector.lines[1].to.y, 1);
    EXPECT_EQ(projector.lines[1].viewFrom.z, 10);
    projector.clearLines();
    EXPECT_TRUE(projector.lines.empty());
}

namespace {

// A camera at `eye` looking at a target at `at`, with its FOV and roll.
struct CameraRig {
    // Camera and target are placed by their world matrices alone; the camera is tied to its target
    // through target.set.
    CameraRig(_tVector eye, _tVector at, float fov, float roll = 0) {
        camera.worldMatrix = Translate(eye.x, eye.y, eye.z);
        target.worldMatrix = Translate(at.x, at.y, at.z);
        camera.target.set(&target);
        camera.fovTrack->values = {fov};
        camera.rollTrack->values = {roll};
    }
    c3DScamera camera;
    c3DStarget target;
};

// True when every value that setup writes to the projector is finite: focal, both planes, both
// matrices and the side planes.
bool Finite(const c3Dprojector& p) {
    bool ok = std::isfinite(p.focal) && std::isfinite(p.nearPlane) && std::isfinite(p.farPlane);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) ok = ok && std::isfinite(p.viewMatrix.m[i][j]) && std::isfinite(p.projection.m[i][j]);
    for (const _tVector& s : p.sidePlanes) ok = ok && std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z);
    return ok;
}

}  // namespace

TEST_F(Projecting, CameraWithFov90ProjectsKnownPoints) {
    CameraRig rig({0, -10, 0}, {0, 0, 0}, 90);
    rig.camera.nearPlane = 2;
    rig.camera.farPlane = 100;
    rig.camera.setup(&projector);
    // FOV 90 gives focal 1. The camera planes 2 and 100 come out as 3 and 101, so m22 = 101 / (101
    // - 3) = 101 / 98.
    EXPECT_FLOAT_EQ(projector.focal, 1);
    EXPECT_FLOAT_EQ(projector.nearPlane, 3);
    EXPECT_FLOAT_EQ(projector.farPlane, 101);
    const _tMatrix& p = projector.projection;
    EXPECT_FLOAT_EQ(p.m[0][0], 1);
    EXPECT_FLOAT_EQ(p.m[1][1], -1);
    EXPECT_FLOAT_EQ(p.m[2][2], 101 / 98.0f);
    EXPECT_FLOAT_EQ(p.m[2][3], -3 * 101 / 98.0f);
    EXPECT_EQ(p.m[3][2], 1);
    EXPECT_EQ(p.m[3][3], 0);
    // The far plane is the only call the device receives.
    EXPECT_EQ(device.texts(), (std::vector<std::string>{"wfar 101"}));
    EXPECT_FLOAT_EQ(projector.cameraPosition.y, -10);

    // World x is right, world z up, the view runs along +y.
    struct Case {
        _tVector world, view;
    } cases[] = {{{0, 0, 0}, {0, 0, 10}}, {{1, 0, 0}, {1, 0, 10}}, {{0, 0, 1}, {0, 1, 10}}, {{0, 5, 0}, {0, 0, 15}}};
    for (const Case& c : cases) {
        const _tVector v = TransformPoint(projector.viewMatrix, c.world);
        EXPECT_NEAR(v.x, c.view.x, 1e-5);
        EXPECT_NEAR(v.y, c.view.y, 1e-5);
        EXPECT_NEAR(v.z, c.view.z, 1e-5);
    }

    // On screen (the camera command's pixel scale): right of and above the centre.
    projector.projection.m[0][0] *= 320;
    // 240 x 4 / 3 = 320, the same factor as m[0][0], so at view depth 10 world (1, 0, 0) goes 32
    // right to 352 and (0, 0, 1) goes 32 up to 208.
    projector.projection.m[1][1] *= 240 * 4 / 3.0f;
    _tVector a = TransformPoint(projector.viewMatrix, {1, 0, 0});
    _tVector b = TransformPoint(projector.viewMatrix, {0, 0, 1});
    _tVector c = TransformPoint(projector.viewMatrix, {0, 0, 0});
    _tPolygon polygon = Triangle(&material, At(a.x, a.y, a.z), At(b.x, b.y, b.z), At(c.x, c.y, c.z));
    ASSERT_EQ(projector.drawPolygonClipped(polygon), 1);
    // All three points are at view depth 10: sz (10 - 3) x 101 / 98 / 10, rhw 1 / 10.
    ExpectVertices(Drawn(), {{352, 240, (10 - 3) * 101 / 98.0f / 10, 0.1f, 0xFF000000, 0, 0, 0, 0},
                             {320, 208, (10 - 3) * 101 / 98.0f / 10, 0.1f, 0xFF000000, 0, 0, 0, 0},
                             {320, 240, (10 - 3) * 101 / 98.0f / 10, 0.1f, 0xFF000000, 0, 0, 0, 0}});
}

TEST_F(Projecting, CameraSidePlanesFollowTheScreenShapeAndRollTurnsTheView) {
    struct Case {
        int width, height;
        _tVector inside, outside;  // camera space
    } cases[] = {
        {640, 480, {0, 7.4f, 10}, {0, 7.6f, 10}},   // 4:3: y / z up to 0.75
        {800, 400, {0, 4.9f, 10}, {0, 5.1f, 10}},   // 2:1: up to 0.5
        {800, 400, {9.9f, 0, 10}, {10.1f, 0, 10}},  // x / z up to 1 whatever the shape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // The device viewport size is set before setup, which shapes the side planes from it.
        device.viewport.width = c.width, device.viewport.height = c.height;
        CameraRig rig({0, -10, 0}, {0, 0, 0}, 90);
        rig.camera.setup(&projector);
        EXPECT_EQ(projector.outcode(c.inside.x, c.inside.y, c.inside.z), 0);
        // Near and far bits are masked off, so only the side a point leaves by is checked; y
        // beyond the limit is bottom, and -y is top.
        EXPECT_EQ(projector.outcode(c.outside.x, c.outside.y, c.outside.z) & ~(kOutNear | kOutFar),
                  c.outside.x > 0 ? kOutRight : kOutBottom);
        EXPECT_EQ(projector.outcode(-c.outside.x, -c.outside.y, c.outside.z) & ~(kOutNear | kOutFar),
                  c.outside.x > 0 ? kOutLeft : kOutTop);
    }

    // A quarter roll puts world up to the right.
    CameraRig rolled({0, -10, 0}, {0, 0, 0}, 90, 90);
    // Roll 90 turns the view a quarter about its axis.
    rolled.camera.setup(&projector);
    const _tVector v = TransformPoint(projector.viewMatrix, {0, 0, 1});
    EXPECT_NEAR(v.x, 1, 1e-5);
    EXPECT_NEAR(v.y, 0, 1e-5);
}

TEST_F(Projecting, DegenerateCamerasKeepTheLastSaneValues) {
    CameraRig sane({0, -10, 0}, {0, 0, 0}, 60);
    sane.camera.setup(&projector);
    const _tMatrix view = projector.viewMatrix;
    const _tMatrix projection = projector.projection;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        _tVector eye, at;
        float fov;
        bool keepsView, keepsProjection;
    } cases[] = {
        {"at its target", {1, 2, 3}, {1, 2, 3}, 60, true, false},
        {"target straight above", {0, 0, 0}, {0, 0, 5}, 60, false, false},
        {"target straight below", {0, 0, 5}, {0, 0, 0}, 60, false, false},
        {"FOV 0", {0, -10, 0}, {0, 0, 0}, 0, false, true},
        {"FOV 180", {0, -10, 0}, {0, 0, 0}, 180, false, true},
        {"FOV NaN", {0, -10, 0}, {0, 0, 0}, nan, false, true},
        {"camera at NaN", {nan, 0, 0}, {0, 0, 0}, 60, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the sane camera's matrices, so a kept value is compared exactly,
        // with tolerance 0.
        projector.viewMatrix = view;
        projector.projection = projection;
        CameraRig rig(c.eye, c.at, c.fov);
        rig.camera.setup(&projector);
        // Whatever the case, setup leaves every projector value finite.
        EXPECT_TRUE(Finite(projector));
        // A camera at its own target gives no direction, so the view is kept; a FOV of 0, 180 or
        // NaN keeps the projection. Straight up or down changes both, yet they stay finite.
        if (c.keepsView) {
            EXPECT_TRUE(scenetest::Near(projector.viewMatrix, view, 0));
        }
        if (c.keepsProjection) {
            EXPECT_TRUE(scenetest::Near(projector.projection, projection, 0));
        }
    }

    // Looking straight down, the target still lies ahead.
    CameraRig down({0, 0, 5}, {0, 0, 0}, 60);
    down.camera.setup(&projector);
    const _tVector ahead = TransformPoint(projector.viewMatrix, {0, 0, 0});
    // The target 5 below lies 5 ahead on the view axis, at its centre.
    EXPECT_NEAR(ahead.z, 5, 1e-5);
    EXPECT_NEAR(ahead.x, 0, 1e-5);

    // Without a target the camera sits at the origin looking along z.
    c3DScamera alone;
    alone.fovTrack->values = {60};
    alone.setup(&projector);
    // With no target, setup makes the view matrix the identity.
    EXPECT_TRUE(scenetest::Near(projector.viewMatrix, MatrixIdentity(), 0));
}
