// view3D frames: the values each subcommand leaves in the scene, the projector, the drawer
// and the device, and the pixels of fades and flares.
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/backends.h"
#include "base/random.h"
#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/scenetest.h"
#include "render/display.h"
#include "render/render3d.h"
#include "view3d/camera3d.h"
#include "view3d/frames3d.h"
#include "view3dtest.h"

using namespace render;
using view3dtest::View3DTest;

namespace {

class View3DFrame : public View3DTest {
protected:
    // The view of the body after one frame at the local time rel.
    std::unique_ptr<cZELTview3D> Run(const std::string& body, float rel = 0) {
        auto view = View(body);
        EXPECT_EQ(view->Work(rel, rel, rel), 1) << body << "\n" << Log();
        return view;
    }
    // A projection with the eye 5 before a node at (x, 0, 5): its point falls at (160 + 32 x,
    // 120) on the 320x240 screen, at depth 0.8 (z = (5 - 1) / 5), w 5.
    static void Project(cZELTview3D& view) {
        _tMatrix& p = view.projector->projection;
        p = {};
        p.m[0][0] = 160;
        p.m[1][1] = -160;
        p.m[2][2] = 1;
        p.m[2][3] = -1;
        p.m[3][2] = 1;
        // The w-buffer holds w / 6.25: the node's 0.8 as well.
        D3Ddevice->SetWFar(6.25f);
    }
    // The pixels of the render target that differ from value.
    static std::vector<std::pair<int, int>> Differing(u16 value) {
        std::vector<std::pair<int, int>> at;
        for (int y = 0; y < DDSsecondary->Height(); y++)
            for (int x = 0; x < DDSsecondary->Width(); x++)
                if (Pixel(x, y) != value) at.emplace_back(x, y);
        return at;
    }
};

TEST(SceneFrame, ClampsOrWrapsLikeSubtractingTheFrameCount) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float f, frames;
        bool wrap;
        float expected;
    } cases[] = {
        {50, 100, false, 50},    {150, 100, false, 100},  {-5, 100, false, 0},     {inf, 100, false, 100},
        {nan, 100, false, 0},    {50, 100, true, 50},     {100, 100, true, 100},   {150, 100, true, 50},
        {200, 100, true, 100},   {300.5f, 100, true, 0.5f}, {-5, 100, true, 95},   {-100, 100, true, 0},
        {-250, 100, true, 50},   {0, 100, true, 0},       {nan, 100, true, 0},     {inf, 100, true, 0},
        {-inf, 100, true, 0},    {250, 0, true, 0},       {-3, 0, true, 0},        {250, 0, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SceneFrame(c.f, c.frames, c.wrap), c.expected) << c.f << " of " << c.frames << " wrap " << c.wrap;
    // Far out the result still lands inside the scene, at once.
    const float far = SceneFrame(3e38f, 100, true);
    EXPECT_TRUE(far > 0 && far <= 100) << far;
}

TEST_F(View3DFrame, FramesHoldTheLastFrameOrWrap) {
    // Root's x is the frame it was updated at.
    const struct {
        const char* frames;
        float rel;
        float x;
    } cases[] = {
        {"linear 0 to 200", 0.25f, 50},   {"linear 0 to 200", 0.5f, 100},   {"linear 0 to 200", 0.75f, 100},
        {"linear 0 to 200", 1, 100},      {"linear 0 to 200, 1", 0.25f, 50}, {"linear 0 to 200, 1", 0.5f, 100},
        {"linear 0 to 200, 1", 0.75f, 50}, {"linear 0 to 200, 1", 1, 100},  {"linear 0 to 200, 0", 0.75f, 100},
        {"linear 0 to -150, 1", 1, 50},   {"linear 0 to -150", 1, 0},
    };
    for (const auto& c : cases) {
        auto view = Run(std::string("use \"scene\"; frames ") + c.frames + "; }", c.rel);
        EXPECT_EQ(Node("Root")->worldMatrix.m[0][3], c.x) << c.frames << " at " << c.rel;
    }
}

TEST_F(View3DFrame, MagnetsPushVerticesOutToTheMeanOfTheirDistanceAndTheReach) {
    const struct {
        const char* body;
        float scale;  // of Ball
        std::vector<_tVector> ball;
    } cases[] = {
        // Radius 1, reach 2: distance 1 goes to 1.5, 0.5 to 1.25; the centre and 3 stay.
        {"magnet \"Magnet\" at all;", 1, {{1.5f, 0, 0}, {0, 0, 0}, {0, 1.25f, 0}, {3, 0, 0}}},
        {"magnet \"Magnet\" at \"Ball\" radius 3;", 1, {{3.5f, 0, 0}, {0, 0, 0}, {0, 3.25f, 0}, {4.5f, 0, 0}}},
        {"magnet \"Magnet\" at \"Ball\" radius 0;", 1, {{1, 0, 0}, {0, 0, 0}, {0, 0.5f, 0}, {3, 0, 0}}},
        {"magnet \"Magnet\" at \"Ball\" radius -2;", 1, {{1, 0, 0}, {0, 0, 0}, {0, 0.5f, 0}, {3, 0, 0}}},
        // A mesh magnet's radius is its first box corner's largest component: 0.5, reach 1.
        {"magnet \"Rock\" at \"Ball\";", 1, {{1, 0, 0}, {0, 0, 0}, {0, 0.75f, 0}, {3, 0, 0}}},
        // Two magnets in a frame: the second starts where the first left the vertices.
        {"magnet \"Rock\" at \"Ball\"; magnet \"Rock\" at \"Ball\";", 1,
         {{1, 0, 0}, {0, 0, 0}, {0, 0.875f, 0}, {3, 0, 0}}},
        // Scaled by 2 the mesh sees a quarter of the reach in its own space (s = 3 / 4).
        {"frames 0; magnet \"Magnet\" at \"Ball\" radius 2;", 2, {{1, 0, 0}, {0, 0, 0}, {0, 0.75f, 0}, {3, 0, 0}}},
    };
    for (const auto& c : cases) {
        auto view = View(std::string("use \"scene\"; ") + c.body + " }");
        auto* ball = static_cast<c3Dmesh*>(Node("Ball"));
        if (c.scale != 1) ball->scaleTrack = scenetest::Constant({c.scale, c.scale, c.scale});
        // Every frame starts from the loaded vertices again.
        for (int frame = 0; frame < 2; frame++) ASSERT_EQ(view->Work(0, 0, 0), 1) << c.body << "\n" << Log();
        // What the mesh draws: the working vertices once deformed, else the loaded ones.
        const std::vector<_tVector>& drawn = ball->deformed ? ball->vertices : ball->baseVertices;
        ASSERT_EQ(drawn.size(), c.ball.size());
        for (size_t i = 0; i < c.ball.size(); i++) {
            EXPECT_FLOAT_EQ(drawn[i].x, c.ball[i].x) << c.body << " vertex " << i;
            EXPECT_FLOAT_EQ(drawn[i].y, c.ball[i].y) << c.body << " vertex " << i;
        }
        EXPECT_EQ(ball->baseVertices[0].x, 1) << "the loaded vertices stay";
        ball->scaleTrack.reset();
    }
}

TEST_F(View3DFrame, AfterAMagnetTheMeshHasItsOwnNormalsAndCentresAgain) {
    // Stare.target at (3, 3, 3) pulls the wall's corners out of its plane by different amounts.
    auto pushed =
        View("use \"stage\"; frames 0; magnet \"Stare.target\" at \"Wall\" radius 12; camera \"Eye\"; draw all; }");
    auto after = View("use \"stage\"; frames 0; camera \"Eye\"; draw all; }");
    auto* wall = static_cast<c3Dmesh*>(Node("Wall"));
    ASSERT_NE(wall, nullptr);
    const std::vector<_tFace> loaded = wall->faces;
    const std::vector<_tVector> loadedNormals = wall->vertexNormals;
    auto same = [](const _tVector& a, const _tVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    ASSERT_EQ(pushed->Work(0, 0, 0), 1) << Log();
    ASSERT_FALSE(same(wall->faces[0].normal, loaded[0].normal)) << "the magnet bends the wall";
    ASSERT_FALSE(same(wall->faces[1].centre, loaded[1].centre));
    ASSERT_EQ(after->Work(0.5f, 0.5f, 0), 1) << Log();
    for (size_t f = 0; f < loaded.size(); f++) {
        EXPECT_TRUE(same(wall->faces[f].normal, loaded[f].normal)) << "face " << f;
        EXPECT_TRUE(same(wall->faces[f].centre, loaded[f].centre)) << "face " << f;
    }
    for (size_t v = 0; v < loadedNormals.size(); v++)
        EXPECT_TRUE(same(wall->vertexNormals[v], loadedNormals[v])) << "vertex " << v;
}

TEST_F(View3DFrame, ShowAndHideMarkTheListedNodesOnlyOrAll) {
    const struct {
        const char* body;
        std::vector<int> shown;  // Root, Ball, Inner, Cam
    } cases[] = {
        {"show \"Root\", \"Cam\";", {1, 7, 7, 1}},
        {"hide \"Ball\";", {7, 0, 7, 7}},
        {"show all;", {1, 1, 1, 1}},
        {"hide all;", {0, 0, 0, 0}},
        {"hide all; show \"Inner\";", {0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        auto view = View(std::string("use \"scene\"; ") + c.body + " }");
        for (const char* name : {"Root", "Ball", "Inner", "Cam"}) Node(name)->extra[0] = 7;
        ASSERT_EQ(view->Work(0, 0, 0), 1) << Log();
        std::vector<int> shown;
        for (const char* name : {"Root", "Ball", "Inner", "Cam"}) shown.push_back(Node(name)->extra[0]);
        EXPECT_EQ(shown, c.shown) << c.body;
    }
}

TEST_F(View3DFrame, AlphaAndTintAreClampedAndStartOverEveryFrame) {
    const struct {
        const char* body;
        float alpha;
        std::vector<float> tint;
    } cases[] = {
        {"", 1, {1, 1, 1}},
        {"alpha 0.25;", 0.25f, {1, 1, 1}},
        {"alpha 2;", 1, {1, 1, 1}},
        {"alpha -1;", 0, {1, 1, 1}},
        {"tint (-1, 0.5, 3);", 1, {0, 0.5f, 3}},
        {"alpha linear 0 to 1; tint linear (0, 0, 0) to (2, 4, 6);", 0.5f, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        auto view = View(std::string("use \"scene\"; ") + c.body + " }");
        view->projector->alpha = 0.5f;
        view->projector->tint[0] = 0.5f;
        ASSERT_EQ(view->Work(0.5f, 0.5f, 0.5f), 1) << Log();
        EXPECT_EQ(view->projector->alpha, c.alpha) << c.body;
        EXPECT_EQ(std::vector<float>(view->projector->tint, view->projector->tint + 3), c.tint) << c.body;
    }
}

TEST_F(View3DFrame, WireframeAndCullingReachTheDrawerAndProjector) {
    auto view = Run("use \"scene\"; wireframed 1; culling 0; }");
    EXPECT_EQ(view->drawer->getWireframe(), 1);
    EXPECT_EQ(view->projector->cullBackfaces, 0);
    EXPECT_EQ(view->drawer->culling, 0);
    view = Run("use \"scene\"; wireframed interpolate { 0 : 1, 0.5 : 0 }; culling interpolate { 0 : 0, 0.5 : 1 }; }", 0.75f);
    EXPECT_EQ(view->drawer->getWireframe(), 0);
    EXPECT_EQ(view->projector->cullBackfaces, 1);
    EXPECT_EQ(view->drawer->culling, 1);
}

TEST_F(View3DFrame, FogSetsColourAndRangeOrSwitchesOff) {
    const struct {
        const char* body;
        i32 enabled;
        u32 color;
        float start, end;
    } cases[] = {
        {"fog (1, 0, 0);", 1, 0xFFFF0000, 0, 1},
        {"fog (0, 0.5, 1) ranged 10, linear 20 to 40;", 1, 0xFF007FFF, 10, 30},
        {"fog (2, -1, 0.2);", 1, 0xFFFF0033, 0, 1},
        {"fog (1, 0, 0) ranged 5, 6; fog disabled;", 0, 0xFFFF0000, 5, 6},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(D3Ddevice->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0), D3D_OK);
        auto view = Run(std::string("use \"scene\"; ") + c.body + " }", 0.5f);
        EXPECT_EQ(view->drawer->fogEnabled, c.enabled) << c.body;
        EXPECT_EQ(view->drawer->fogStart, c.start) << c.body;
        EXPECT_EQ(view->drawer->fogEnd, c.end) << c.body;
        u32 color = 0;
        ASSERT_EQ(D3Ddevice->GetRenderState(D3DRENDERSTATE_FOGCOLOR, &color), D3D_OK);
        EXPECT_EQ(color, c.color) << c.body;
    }
    // Switched off it is off on the device at once.
    auto view = View("use \"scene\"; fog (1, 1, 1); fog disabled; }");
    ASSERT_EQ(view->subcommands[1]->Execute(0, 0, 0), 1);
    u32 on = 0;
    ASSERT_EQ(D3Ddevice->GetRenderState(D3DRENDERSTATE_FOGENABLE, &on), D3D_OK);
    EXPECT_EQ(on, 1u);
    ASSERT_EQ(view->subcommands[2]->Execute(0, 0, 0), 1);
    ASSERT_EQ(D3Ddevice->GetRenderState(D3DRENDERSTATE_FOGENABLE, &on), D3D_OK);
    EXPECT_EQ(on, 0u);
}

TEST(ScreenScales, HalfTheWidthForBothAxesSoCirclesStayRound) {
    const struct {
        int width, height;
        float x, y;
    } cases[] = {{320, 240, 160, 160}, {640, 480, 320, 320}, {400, 200, 200, 200}, {200, 400, 100, 100}, {1, 1, 0.5f, 0.5f}};
    for (const auto& c : cases) {
        float x = 0, y = 0;
        ScreenScales(c.width, c.height, x, y);
        EXPECT_EQ(x, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(y, c.y) << c.width << "x" << c.height;
    }
}

TEST_F(View3DFrame, CameraScalesTheProjectionToTheViewportAndStretchScalesItFurther) {
    const struct {
        const char* body;
        float x, y;  // projection [0][0], [1][1] from the identity
        float nearPlane, farPlane;
    } cases[] = {
        {"camera \"Cam\";", 160, 160, 0, 1000},
        {"camera \"Cam\" at \"Tgt\", 5 to 0; camera_stretch 2, 0.5;", 320, 80, 5, 1000},
        {"camera \"Cam\", -3 to linear 600 to 800; camera_stretch linear 1 to 3, 1;", 320, 160, 0, 700},
    };
    for (const auto& c : cases) {
        auto view = View(std::string("use \"scene\"; ") + c.body + " }");
        auto* camera = static_cast<c3Dcamera*>(Node("Cam"));
        camera->nearPlane = 0;
        camera->farPlane = 1000;
        // A camera that fills in nothing leaves the identity, scaled once per frame.
        for (int frame = 0; frame < 2; frame++) ASSERT_EQ(view->Work(0.5f, 0.5f, 0.5f), 1) << Log();
        EXPECT_FLOAT_EQ(view->projector->projection.m[0][0], c.x) << c.body;
        EXPECT_FLOAT_EQ(view->projector->projection.m[1][1], c.y) << c.body;
        EXPECT_EQ(camera->nearPlane, c.nearPlane) << c.body;
        EXPECT_EQ(camera->farPlane, c.farPlane) << c.body;
    }
}

TEST_F(View3DFrame, FadeToColorBlendsTheViewportByItsAlpha) {
    const struct {
        const char* color;
        u16 inside;
    } cases[] = {
        {"(0, 255, 255, 255)", 0xFFFF},
        {"(128, 0, 0, 0)", 0x7BEF},  // 255 x 127 / 255 = 127 in every channel
        {"(255, 0, 0, 255)", 0x001F},
        {"(300, 0, 0, 300)", 0x001F},  // channels stop at 255
    };
    const Rect screen = {0, 0, DDSsecondary->Width(), DDSsecondary->Height()};
    for (const auto& c : cases) {
        auto view = View(std::string("use \"scene\"; fade_to_color ") + c.color + "; }");
        ASSERT_EQ(DDSsecondary->Fill(nullptr, 0xFFFF), DD_OK);
        const Viewport whole = D3Ddevice->GetViewport();
        ASSERT_EQ(D3Ddevice->SetViewport({10, 20, 100, 50}), D3D_OK);
        ASSERT_EQ(D3Ddevice->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 0), D3D_OK);
        ASSERT_EQ(D3Ddevice->BeginScene(), D3D_OK);
        EXPECT_EQ(view->subcommands[1]->Execute(0, 0, 0), 1) << c.color;
        ASSERT_EQ(D3Ddevice->EndScene(), D3D_OK);
        for (int y = screen.top; y < screen.bottom; y += 1) {
            for (int x = screen.left; x < screen.right; x++) {
                const bool in = x >= 10 && x < 110 && y >= 20 && y < 70;
                ASSERT_EQ(Pixel(x, y), in ? c.inside : 0xFFFF) << c.color << " at " << x << ", " << y;
            }
        }
        u32 depth = 0, write = 0;
        D3Ddevice->GetRenderState(D3DRENDERSTATE_ZENABLE, &depth);
        D3Ddevice->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &write);
        if (c.inside != 0xFFFF) {
            EXPECT_EQ(depth, c3Ddrawer::DepthMode()) << "the frame's depth mode comes back";
            EXPECT_EQ(write, 1u);
        }
        ASSERT_EQ(D3Ddevice->SetViewport(whole), D3D_OK);
    }
}

}  // namespace

namespace {

TEST_F(View3DFrame, FlareDrawsOnlyWhereItsPointPassesTheDepthTest) {
    memory.files["textures\\glow.TGA"] = picturetest::TgaHeader(10, 2, 1, 32) + "\x81\x10\x20\x30\x40";
    const struct {
        const char* before;
        float x;       // of the node, 5 in front of the eye
        float zClear;  // the picture's depth; the node's is 0.8
        const char* size;
        bool drawn;
    } cases[] = {
        {"", 0, 1.0f, "0.1", true},
        {"", 0, 0.5f, "0.1", false},     // covered
        {"clearzbuffer;", 0, 0.5f, "0.1", true},
        {"", 0, 1.0f, "0", false},       // seen, but the element has no size: the test pixel is put back
        {"", 1000, 1.0f, "0.1", false},  // off the viewport
    };
    for (const bool wBuffer : {true, false}) for (const auto& c : cases) {
        dd_wBufferAllowed = wBuffer;
        auto view = View(std::string("use \"scene\"; ") + c.before + " flare \"Root\" { \"glow\", 1, " + c.size +
                         ", (1, 1, 1, 1), filter; } }");
        Node("Root")->viewMatrix = scenetest::Translate(c.x, 0, 5);
        Project(*view);
        Clear(0x1234, c.zClear);
        ASSERT_EQ(D3Ddevice->BeginScene(), D3D_OK);
        for (size_t i = 1; i < view->subcommands.size(); i++) EXPECT_EQ(view->subcommands[i]->Execute(0, 0, 0), 1) << Log();
        ASSERT_EQ(D3Ddevice->EndScene(), D3D_OK);
        const auto changed = Differing(0x1234);
        if (!c.drawn) {
            EXPECT_TRUE(changed.empty()) << c.before << c.x << " " << c.zClear << " " << c.size << " w " << wBuffer;
            continue;
        }
        // A square of 0.1 screen widths about the node's point (160, 120).
        ASSERT_EQ(changed.size(), 32u * 32u);
        EXPECT_EQ(changed.front(), std::make_pair(144, 104));
        EXPECT_EQ(changed.back(), std::make_pair(175, 135));
    }
}

// White on a 5-5-5 screen lies below 0x8000: the test marker must still differ from it.
TEST_F(View3DFrame, FlareShowsOverWhiteOnA555Screen) {
    DDReleaseAll();
    dd_rgb555 = true;
    ASSERT_TRUE(InitDD(NewDevice3D));
    memory.files["textures\\glow.TGA"] = picturetest::TgaHeader(10, 2, 1, 32) + "\x81\x10\x20\x30\x40";
    auto view = View("use \"scene\"; flare \"Root\" { \"glow\", 1, 0.1, (1, 1, 1, 1), filter; } }");
    Node("Root")->viewMatrix = scenetest::Translate(0, 0, 5);
    Project(*view);
    for (const u16 background : {u16(0x7FFF), u16(0x4000), u16(0x3FFF), u16(0)}) {
        Clear(background, 1.0f);
        ASSERT_EQ(D3Ddevice->BeginScene(), D3D_OK);
        EXPECT_EQ(view->subcommands[1]->Execute(0, 0, 0), 1) << Log();
        ASSERT_EQ(D3Ddevice->EndScene(), D3D_OK);
        EXPECT_EQ(Count(background), 320 * 240 - 32 * 32) << std::hex << background;
    }
}

// The depth the projection gives a point at camera z: the Part's sz = F / (F - N) (1 - N / z)
// with the planes N and F that the camera set.
float DepthAt(const c3Dprojector& projector, float z) {
    const float n = projector.nearPlane, f = projector.farPlane;
    return f / (f - n) * (1 - n / z);
}

TEST_F(View3DFrame, FogDistancesBecomeDepthsWithTheCamerasPlanes) {
    // Eye: FOV 90 (focal 1), near 0 and far 1000 from the file, so the planes lie at 1 and 1001.
    const struct {
        const char* fog;
        float rel;
        float clear, full;  // the distances that become fogStart and fogEnd
    } cases[] = {
        {"distance 12 to 20", 0, 12, 20},
        {"distance linear 0 to 40 to 50", 0.5f, 20, 50},
        {"distance 0.5 to 20", 0, 1, 20},    // before the near plane: at it
        {"distance -5 to 0.5", 0, 1, 1},     // both before it: a wall at the near plane
        {"distance 20 to 12", 0, 20, 20},    // a wall at the first distance
        {"distance 20 to 20", 0, 20, 20},
        {"distance 2000 to 3000", 0, 2000, 3000},  // beyond the far plane: no fog on anything drawn
    };
    for (const auto& c : cases) {
        auto view = Run(std::string("use \"stage\"; frames 0; camera \"Eye\"; fog (1, 1, 1) ") + c.fog + "; }", c.rel);
        const c3Dprojector& projector = *view->projector;
        ASSERT_FLOAT_EQ(projector.nearPlane, 1);
        ASSERT_FLOAT_EQ(projector.farPlane, 1001);
        EXPECT_EQ(view->drawer->fogEnabled, 1) << c.fog;
        EXPECT_NEAR(view->drawer->fogStart, DepthAt(projector, c.clear), 1e-6) << c.fog;
        EXPECT_NEAR(view->drawer->fogEnd, DepthAt(projector, c.full), 1e-6) << c.fog;
    }
    // The planes of the frame: a far track moves the depths with it.
    auto view = Run("use \"stage\"; frames 0; camera \"Eye\", 0 to 99; fog (1, 1, 1) distance 10 to 50; }");
    EXPECT_FLOAT_EQ(view->projector->farPlane, 100);
    EXPECT_NEAR(view->drawer->fogStart, 100.0 / 99 * (1 - 1.0 / 10), 1e-6);
    EXPECT_NEAR(view->drawer->fogEnd, 100.0 / 99 * (1 - 1.0 / 50), 1e-6);
}

// Box's box over the frames runs from (0, 0, 0) to (8, 4, 4): centre (4, 2, 2), radius
// half of sqrt(96). Far, Under, Ghost (hidden in the body) and the dummy Marker lie outside.
TEST_F(View3DFrame, CameraAutoLooksAtTheSphereOfTheShownMeshes) {
    const double pi = std::numbers::pi, r = std::sqrt(96.0) / 2, cx = 4, cy = 2, cz = 2;
    const double focal = 1 / std::tan(pi / 8);
    const double d = r / std::sin(std::atan(0.6 / focal));
    const double nearZ = d - 2 * r, farZ = d + 2 * r;
    const struct {
        const char* camera;
        float rel;
        double azimuth, elevation;  // degrees
    } cases[] = {
        {"camera auto;", 0.5f, 0, 25},
        {"camera auto turn 2;", 0.5f, 90, 25},
        {"camera auto turn 4 elevation -30;", 0.5f, 45, -30},
        {"camera auto elevation linear 0 to 50 turn 1;", 0.5f, 180, 25},
        {"camera auto elevation 90;", 0.5f, 0, 85},
        {"camera auto elevation -120 turn 0;", 0.5f, 0, -85},
        {"camera auto turn -3;", 0.75f, 0, 25},
    };
    for (const auto& c : cases) {
        auto view = Run(std::string("use \"boxes\"; hide \"Ghost\"; frames 0; ") + c.camera + " }", c.rel);
        const c3Dprojector& projector = *view->projector;
        const double a = c.azimuth * pi / 180, e = c.elevation * pi / 180;
        const double eye[3] = {cx + d * std::sin(a) * std::cos(e), cy - d * std::cos(a) * std::cos(e), cz + d * std::sin(e)};
        // Right along the ground, up towards +z, forward to the centre.
        const double axes[3][3] = {{std::cos(a), std::sin(a), 0},
                                   {-std::sin(a) * std::sin(e), std::cos(a) * std::sin(e), std::cos(e)},
                                   {-std::sin(a) * std::cos(e), std::cos(a) * std::cos(e), -std::sin(e)}};
        float rows[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        for (int i = 0; i < 3; i++) {
            for (int k = 0; k < 3; k++) rows[i * 4 + k] = float(axes[i][k]);
            rows[i * 4 + 3] = float(-(axes[i][0] * eye[0] + axes[i][1] * eye[1] + axes[i][2] * eye[2]));
        }
        EXPECT_TRUE(scenetest::Near(projector.viewMatrix, scenetest::FromRows(rows), 2e-5f)) << c.camera;
        EXPECT_NEAR(projector.cameraPosition.x, eye[0], 2e-5) << c.camera;
        EXPECT_NEAR(projector.cameraPosition.y, eye[1], 2e-5) << c.camera;
        EXPECT_NEAR(projector.cameraPosition.z, eye[2], 2e-5) << c.camera;
        // A field of view of 45 degrees on the 320x240 screen; the planes hold the sphere.
        const float projection[16] = {float(focal * 160), 0, 0, 0,
                                      0, float(-focal * 160), 0, 0,
                                      0, 0, float(farZ / (farZ - nearZ)), float(-nearZ * farZ / (farZ - nearZ)),
                                      0, 0, 1, 0};
        EXPECT_TRUE(scenetest::Near(projector.projection, scenetest::FromRows(projection), 2e-4f)) << c.camera;
        EXPECT_NEAR(projector.nearPlane, nearZ, 2e-5) << c.camera;
        EXPECT_NEAR(projector.farPlane, farZ, 2e-5) << c.camera;
        EXPECT_NEAR(projector.focal, focal, 1e-6) << c.camera;
    }
}

// A node whose update draws from the shared random sequence, as particle systems do.
class Dice : public c3Dobject {
public:
    int update(float time, float a, float b, float c) override {
        RandomNext();
        return c3Dobject::update(time, a, b, c);
    }
    std::unique_ptr<c3Dobject> clone() const override {
        auto copy = std::make_unique<Dice>();
        copyTo(*copy);
        return copy;
    }
};

TEST_F(View3DFrame, CameraAutoTakesItsSphereOnceFromACopyOfTheScene) {
    // Root carries Ball from x = 0 at frame 0 to 100 at the last frame, 100: with Ball's
    // vertices at x 0..3 and Rock's at -0.5..0.25, the box runs from x -0.5 to 103.
    std::unique_ptr<c3Dfile> scene = view3dtest::SmallScene();
    scene->root->appendSibling(std::make_unique<Dice>());
    scene->root->linkTree(scene.get());
    ASSERT_EQ(scene->root->updateTree(30, 0, 0, 0), 1);
    RandomSeed(7);
    const u32 random = RandomState();
    _tVector centre;
    float radius = 0;
    ASSERT_TRUE(SceneSphere(*scene, 0, 0, 0, centre, radius));
    EXPECT_FLOAT_EQ(centre.x, 51.25f);
    EXPECT_FLOAT_EQ(centre.y, 0.125f);
    EXPECT_FLOAT_EQ(centre.z, 0.125f);
    EXPECT_FLOAT_EQ(radius, float(std::sqrt(103.5 * 103.5 + 0.75 * 0.75 + 0.25 * 0.25) / 2));
    // The scene stays at its frame, and the demo's random numbers as they were.
    EXPECT_FLOAT_EQ(scene->findObject("Root")->worldMatrix.m[0][3], 30);
    EXPECT_EQ(RandomState(), random);

    // Through the view: the frame that `frames` chose stays; the sphere is not taken again.
    auto view = Run("use \"scene\"; frames 30; camera auto; }");
    EXPECT_FLOAT_EQ(Node("Root")->worldMatrix.m[0][3], 30);
    EXPECT_FLOAT_EQ(view->projector->cameraPosition.x, 51.25f);
    static_cast<c3Dmesh*>(Node("Rock"))->baseVertices[0] = {-500, 0, 0};
    ASSERT_EQ(view->Work(0, 0, 0), 1);
    EXPECT_FLOAT_EQ(view->projector->cameraPosition.x, 51.25f);

    // A single point, nothing shown, nothing at all.
    std::unique_ptr<c3Dfile> point = std::make_unique<c3Dfile>();
    point->root = view3dtest::Mesh("Dot", {{1, 2, 3}});
    point->root->linkTree(point.get());
    ASSERT_TRUE(SceneSphere(*point, 0, 0, 0, centre, radius));
    EXPECT_EQ(centre.x, 1);
    EXPECT_EQ(centre.z, 3);
    EXPECT_EQ(radius, 1);
    point->root->extra[0] = 0;
    EXPECT_FALSE(SceneSphere(*point, 0, 0, 0, centre, radius));
    EXPECT_FALSE(SceneSphere(c3Dfile(), 0, 0, 0, centre, radius));
}

TEST_F(View3DFrame, CameraAutoOnNothingShownDrawsNothingAndFailsNothing) {
    for (const char* body : {"use \"empty\"; clearzbuffer; camera auto; draw all; }",
                             "use \"boxes\"; clearzbuffer; hide all; camera auto turn 2; draw all; }",
                             "use \"stage\"; clearzbuffer; hide \"Wall\"; camera auto; draw all; }"}) {
        auto view = View(body);
        for (float rel : {0.0f, 0.5f}) {
            Clear(0x1234, 1.0f);
            EXPECT_EQ(view->Work(rel, rel, rel), 1) << body << "\n" << Log();
            EXPECT_EQ(Count(0x1234), 320 * 240) << body;
        }
    }
}

}  // namespace
