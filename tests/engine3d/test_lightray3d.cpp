// Light rays: their statements and errors, the ends following positions, nodes and vertices,
// copies, and the additive beam the device receives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bodytest.h"
#include "drawtest.h"
#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/model/mesh3d.h"
#include "engine3d/shapes/lightray3d.h"
#include "render/render3d.h"
#include "scenetest.h"

using bodytest::AddParsed;
using drawtest::DeviceScope;
using drawtest::RecordingDevice;
using scenetest::Constant;

namespace {

// A scene with the dummy "Lamp" moving from (0, 0, 0) at frame 0 to (10, 0, 0) at frame 10,
// and the mesh "Rock" at (0, 0, 2) with the vertices (0, 0, 0) and (1, 0, 0).
struct RayScene {
    // Lamp's linear track puts it at x equal to the frame number, so it is at (5, 0, 0) at frame 5
    // and at (8, 0, 0) at frame 8. Rock's vertex 1 ends up at (1, 0, 2) in world space once Rock's
    // constant position is added. linkTree runs only after both nodes are on the chain.
    RayScene() {
        file.frameCount = 10;
        auto lamp = std::make_unique<c3Dobject>();
        lamp->name = "Lamp";
        auto path = std::make_unique<cView3Di_linear>(3);
        const float first[3] = {0, 0, 0}, last[3] = {10, 0, 0};
        path->AddKey(0, first);
        path->AddKey(10, last);
        path->Prepare();
        lamp->positionTrack = std::move(path);
        file.root = std::move(lamp);
        auto rock = std::make_unique<c3Dmesh>();
        rock->name = "Rock";
        rock->allocate(2, 0);
        rock->baseVertices = {{0, 0, 0}, {1, 0, 0}};
        // vertices starts as a copy of baseVertices, so the rock is undeformed until a test writes
        // into vertices.
        rock->vertices = rock->baseVertices;
        rock->positionTrack = Constant({0, 0, 2});
        file.root->appendSibling(std::move(rock));
        file.root->linkTree(&file);
    }
    // Parses text as the statements of a ray named "Ray" in this file. The tests treat a null
    // return as failure and read the code and message in result to learn why.
    c3Dlightray* add(const std::string& text) { return AddParsed<c3Dlightray>(file, "Ray", text, result); }

    cText3Dfile file;
    bodytest::Result result;
};

// Compares each component within gtest's float tolerance of four units in the last place.
void ExpectAt(const _tVector& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// Camera space as the view: 32 pixels per unit at depth 10 on the 640x480 recording device.
class RayDrawing : public ::testing::Test {
protected:
    // Runs before each test. It resets the state cache before anything is drawn and sets the
    // projector to camera space, so screen positions follow directly from camera coordinates.
    void SetUp() override {
        ResetStateCache();
        drawtest::CameraSpaceProjection(projector);
    }
    // The ray's polygons as the device draws them.
    std::vector<drawtest::Call> draw(c3Dlightray& ray) {
        // The ends and track values come from the update at frame 0. The identity transform keeps
        // camera space equal to world space. The beam reaches the device only when the transparent
        // polygons are flushed, and exactly one flush is expected.
        EXPECT_EQ(ray.updateTree(0, 0, 0, 0), 1);
        ray.transform(MatrixIdentity());
        EXPECT_EQ(ray.draw(&projector), 1);
        EXPECT_EQ(drawer.flushTransparent(), 1);
        return device.draws();
    }

    // Members initialise in declaration order, so the device exists before the scope takes its
    // address, and the drawer exists before the projector takes its address.
    RecordingDevice device;
    DeviceScope scope{&device};
    c3Ddrawer drawer{256};
    c3Dprojector projector{&drawer};
};

}  // namespace

TEST(LightRay, StatementsSetTheValuesUnderTheirNames) {
    RayScene scene;
    c3Dlightray* ray = scene.add("origin object \"Lamp\"; target vertex 1 of \"Rock\"; hotspot 0.25; width 3;"
                                 "intensity linear 0 to 1");
    ASSERT_TRUE(ray) << scene.result.message;
    EXPECT_EQ(ray->origin.kind, _tRayPoint::kObject);
    EXPECT_EQ(ray->origin.node.target, scene.file.findObject("Lamp"));
    EXPECT_EQ(ray->target.kind, _tRayPoint::kVertex);
    EXPECT_EQ(ray->target.node.target, scene.file.findObject("Rock"));
    EXPECT_EQ(ray->target.vertex, 1);
    // hotspot, width and intensity are read only after an update has evaluated their tracks. At
    // frame 5 of the scene's 10 frames, intensity linear 0 to 1 gives 0.5.
    ASSERT_EQ(ray->update(5, 0, 0, 0), 1);
    EXPECT_EQ(ray->hotspot, 0.25f);
    EXPECT_EQ(ray->width, 3.0f);
    EXPECT_EQ(ray->intensity, 0.5f);
}

TEST(LightRay, BadStatementsAreTheScriptsErrors) {
    struct Case {
        const char* text;
        i32 code;
        const char* message;
    };
    // Rock has only vertices 0 and 1, so 2 and -1 are both out of range. Unknown names, a missing
    // "of" and a non-mesh all give code -1, while the parser's own errors give 2 and 100.
    const Case cases[] = {
        {"origin object \"Nobody\"", -1, "Could not find object \"Nobody\""},
        {"target vertex 0 of \"Nobody\"", -1, "Could not find object \"Nobody\""},
        {"target vertex 0 \"Rock\"", -1, "\"of\" expected!"},
        {"target vertex 0 of \"Lamp\"", -1, "Object \"Lamp\" is no mesh!"},
        {"target vertex 2 of \"Rock\"", -1, "Vertex 2 of \"Rock\" does not exist!"},
        {"target vertex -1 of \"Rock\"", -1, "Vertex -1 of \"Rock\" does not exist!"},
        {"origin 5", 2, "( expected, but found Number!"},
        {"beam 1", 100, "Syntax error!"},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case means each result starts empty and no earlier ray is left in
        // the file.
        RayScene scene;
        EXPECT_FALSE(scene.add(c.text)) << c.text;
        EXPECT_EQ(scene.result.code, c.code) << c.text;
        EXPECT_EQ(scene.result.message, c.message) << c.text;
    }
}

TEST(LightRay, TheEndsFollowPositionsNodesAndVertices) {
    RayScene scene;
    c3Dlightray* ray = scene.add("origin (0, 0, 1); target linear (0, 0, 0) to (0, 10, 0)");
    ASSERT_TRUE(ray) << scene.result.message;
    ray->positionTrack = Constant({1, 2, 3});
    // The ray sits at (1, 2, 3), so origin (0, 0, 1) ends at (1, 2, 4). The target is halfway from
    // (0, 0, 0) to (0, 10, 0) at frame 5, which is (0, 5, 0), and it ends at (1, 7, 3).
    ASSERT_EQ(scene.file.root->updateTree(5, 0, 0, 0), 1);
    _tVector from, to;
    ASSERT_TRUE(ray->ends(from, to));
    ExpectAt(from, 1, 2, 4);  // in the ray's own frame
    ExpectAt(to, 1, 7, 3);

    RayScene followed;
    ray = followed.add("origin object \"Lamp\"; target vertex 1 of \"Rock\"");
    ASSERT_TRUE(ray) << followed.result.message;
    // At frame 5 Lamp is at (5, 0, 0). Rock's vertex 1, (1, 0, 0) plus Rock's position (0, 0, 2),
    // gives (1, 0, 2).
    ASSERT_EQ(followed.file.root->updateTree(5, 0, 0, 0), 1);
    ASSERT_TRUE(ray->ends(from, to));
    ExpectAt(from, 5, 0, 0);
    ExpectAt(to, 1, 0, 2);
    // A moved vertex takes the end with it.
    auto* rock = static_cast<c3Dmesh*>(followed.file.findObject("Rock"));
    rock->vertices[1] = {1, 1, 1};
    rock->deformed = 1;
    // At frame 8 the origin follows Lamp to (8, 0, 0), and the target reads the moved vertex (1,
    // 1, 1) plus (0, 0, 2).
    ASSERT_EQ(followed.file.root->updateTree(8, 0, 0, 0), 1);
    ASSERT_TRUE(ray->ends(from, to));
    ExpectAt(from, 8, 0, 0);
    ExpectAt(to, 1, 1, 3);

    // Without statements: from the ray's position 10 units down.
    RayScene bare;
    ray = bare.add("");
    ASSERT_TRUE(ray) << bare.result.message;
    ray->positionTrack = Constant({0, 0, 4});
    // Only the ray is updated here. Its default target lies 10 units below its position along z,
    // so a position of (0, 0, 4) gives (0, 0, -6).
    ASSERT_EQ(ray->update(0, 0, 0, 0), 1);
    ASSERT_TRUE(ray->ends(from, to));
    ExpectAt(from, 0, 0, 4);
    ExpectAt(to, 0, 0, -6);
}

TEST(LightRay, ACopyKeepsEverythingAndFollowsItsOwnNodes) {
    RayScene scene;
    ASSERT_TRUE(scene.add("origin object \"Lamp\"; target vertex 0 of \"Rock\"; hotspot 0.75; width linear 1 to 3;"
                          "intensity 0.5"))
        << scene.result.message;
    cText3Dfile copy;
    // copyInto fills a separate file, and the checks below compare against that file's nodes, not
    // the scene's.
    ASSERT_EQ(scene.file.copyInto(copy), 1);
    auto* ray = dynamic_cast<c3Dlightray*>(copy.findObject("Ray"));
    ASSERT_TRUE(ray);
    EXPECT_EQ(ray->origin.node.target, copy.findObject("Lamp"));
    EXPECT_EQ(ray->target.node.target, copy.findObject("Rock"));
    EXPECT_EQ(ray->target.vertex, 0);
    // Moving only the copy's Lamp shows that the ray follows it: from becomes (0, 4, 0). width
    // linear 1 to 3 at frame 5 of 10 gives 2, and vertex 0 plus Rock's (0, 0, 2) gives (0, 0, 2).
    copy.findObject("Lamp")->positionTrack = Constant({0, 4, 0});
    ASSERT_EQ(copy.root->updateTree(5, 0, 0, 0), 1);
    EXPECT_EQ(ray->hotspot, 0.75f);
    EXPECT_EQ(ray->width, 2.0f);
    EXPECT_EQ(ray->intensity, 0.5f);
    _tVector from, to;
    ASSERT_TRUE(ray->ends(from, to));
    ExpectAt(from, 0, 4, 0);
    ExpectAt(to, 0, 0, 2);
}

TEST_F(RayDrawing, TheBeamIsAnAdditiveFanOfBandsFacingTheEye) {
    RayScene scene;
    c3Dlightray* ray = scene.add("origin (0, 0, 10); target (0, 4, 10); width 2; hotspot 0.5; intensity 0.8");
    ASSERT_TRUE(ray) << scene.result.message;
    ray->colorTrack = Constant({1, 0.5f, 0});
    const std::vector<drawtest::Call> draws = draw(*ray);
    // There is one draw per band of each segment. Blending source alpha onto one adds the beam to
    // whatever lies behind it.
    ASSERT_EQ(draws.size(), size_t(c3Dlightray::kSegments * c3Dlightray::kBands));
    EXPECT_EQ(device.states[render::D3DRENDERSTATE_SRCBLEND], u32(render::D3DBLEND_SRCALPHA));
    EXPECT_EQ(device.states[render::D3DRENDERSTATE_DESTBLEND], u32(render::D3DBLEND_ONE));
    // The last segment's core band: rows at 7/8 and all of the way, across x = -1 .. 1 at
    // the target; brightness falls along the beam to a quarter, full on the core, black at
    // the edges.
    const drawtest::Call& core = draws[size_t((c3Dlightray::kSegments - 1) * c3Dlightray::kBands + 1)];
    ASSERT_EQ(core.vertices.size(), 4u);
    const float near = 0.875f;
    EXPECT_FLOAT_EQ(core.vertices[0].sx, 320 - 32 * (2 * near * 0.5f));
    EXPECT_FLOAT_EQ(core.vertices[2].sx, 320 + 32 * 1.0f);
    EXPECT_FLOAT_EQ(core.vertices[2].sy, 240 - 32 * 4.0f);
    // Brightness is 255 × intensity × (1 − 0.75 × fraction). At 7/8 that is 255 × 0.8 × 0.34375,
    // which gives 70 red and 35 green for the colour (1, 0.5, 0). At the target it gives 51 red
    // and 25 green.
    const u32 light = u32(255 * 0.8f * (1 - 0.75f * near));
    EXPECT_EQ(core.vertices[0].diffuse, 0xFF000000u | light << 16 | (light / 2) << 8);
    EXPECT_EQ(core.vertices[2].diffuse, 0xFF000000u | u32(255 * 0.8f * 0.25f) << 16 | u32(255 * 0.8f * 0.25f / 2) << 8);
    // draws[0] is the first segment's outer band. Its vertex 0 lies on the edge and is black,
    // while vertex 1 has the undimmed start colour of 204 red and 102 green.
    const drawtest::Call& edge = draws[0];
    EXPECT_EQ(edge.vertices[0].diffuse & 0x00FFFFFFu, 0u);
    EXPECT_EQ(edge.vertices[1].diffuse, 0xFF000000u | u32(255 * 0.8f) << 16 | u32(255 * 0.8f / 2) << 8);
}

// A huge width and NaN intensity, hotspot and colour must still give finite screen positions. A
// NaN end leaves the ray with nothing to draw, although update, draw and flush still report 1.
TEST_F(RayDrawing, NothingNotFiniteReachesTheDevice) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RayScene scene;
    c3Dlightray* ray = scene.add("origin (0, 0, 10); target (0, 4, 10)");
    ASSERT_TRUE(ray) << scene.result.message;
    ray->widthTrack = Constant({1e30f});
    ray->intensityTrack = Constant({nan});
    ray->hotspotTrack = Constant({nan});
    ray->colorTrack = Constant({nan, nan, nan});
    for (const drawtest::Call& call : draw(*ray))
        for (const render::TLVertex& v : call.vertices)
            for (float value : {v.sx, v.sy, v.sz, v.rhw}) EXPECT_TRUE(std::isfinite(value));
    // Clearing the recorded calls makes the second draw's list hold only its own polygons.
    device.calls.clear();
    ray->target.position = Constant({nan, 0, 10});
    EXPECT_TRUE(draw(*ray).empty());
}
