// view3D frames drawn on the software device: a self-lit square seen by a 3DS camera, and
// what the subcommands around the drawing do to its pixels.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/draw/projector3d.h"
#include "engine3d/model/nodes3ds.h"
#include "render/display.h"
#include "testutil.h"
#include "view3dtest.h"

using namespace render;
using view3dtest::View3DTest;

namespace {

class View3DScene : public View3DTest {
protected:
    void SetUp() override {
        View3DTest::SetUp();
        memory.files["textures\\glow.TGA"] = picturetest::TgaHeader(10, 2, 1, 32) + "\x81\x10\x20\x30\x40";
    }
    // Draws one frame of the body (after `use "stage"; show all; frames 0;`) over a black
    // picture with a cleared z-buffer.
    void Frame(const std::string& body) {
        auto view = View("use \"stage\"; show all; frames 0; " + body + " }");
        // Planes that a body moved stay with the scene's camera.
        auto* eye = static_cast<c3DScamera*>(Node("Eye"));
        eye->nearPlane = 0;
        eye->farPlane = 1000;
        Clear(0, 1.0f);
        ASSERT_EQ(D3Ddevice->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 0), D3D_OK);
        ASSERT_EQ(view->Work(0, 0, 0), 1) << body << "\n" << Log();
    }
};

TEST_F(View3DScene, SubcommandsAroundTheDrawingChangeItsCentre) {
    const struct {
        const char* body;
        u16 centre;
    } cases[] = {
        {"camera \"Eye\"; draw all;", 0xFFFF},
        {"camera \"Eye\"; draw \"Wall\";", 0xFFFF},
        {"camera \"Eye\"; draw \"Front\";", 0x0000},
        {"hide \"Wall\"; camera \"Eye\"; draw all;", 0x0000},
        {"hide all; show \"Wall\"; camera \"Eye\"; draw all;", 0xFFFF},
        {"camera \"Eye\"; draw all; fade_to_color (128, 0, 0, 0);", 0x7BEF},
        {"camera \"Eye\"; tint (1, 0, 0); draw all;", 0xF800},
        {"camera \"Eye\"; alpha 0.5; draw all;", 0x7BEF},
        {"camera \"Eye\"; fog (0, 0, 1) ranged 0, 0.01; draw all;", 0x001F},
        {"camera \"Eye\", 20 to 0; draw all;", 0x0000},       // the near plane lies behind the square
        {"camera \"Eye\" at \"Side\"; draw all;", 0x0000},    // looking away
        {"camera \"Eye\"; draw all; flare \"Front\" { \"glow\", 1, 0.05, (1, 1, 1, 1), filter; }", 0x3102},
        {"camera \"Eye\"; draw all; flare \"Back\" { \"glow\", 1, 0.05, (1, 1, 1, 1), filter; }", 0xFFFF},
    };
    for (const auto& c : cases) {
        Frame(c.body);
        EXPECT_EQ(Pixel(160, 120), c.centre) << c.body;
        EXPECT_EQ(Pixel(5, 5), 0) << c.body;
    }
    // `at` looks elsewhere for this view only: the camera keeps its own target.
    EXPECT_EQ(static_cast<c3DScamera*>(Node("Eye"))->target.target, Node("Eye.target"));
    // A camera standing on its target has no direction to look in: the frame still draws.
    Frame("camera \"Stare\"; draw all;");
    // Nor has one whose far plane lies before its near one: its projection does not grow
    // from frame to frame.
    auto view = View("use \"stage\"; frames 0; camera \"Eye\", 600 to 500; draw all; }");
    for (int frame = 0; frame < 3; frame++) {
        ASSERT_EQ(view->Work(0, 0, 0), 1) << Log();
        EXPECT_EQ(view->projector->projection.m[0][0], 160) << frame;
    }
}

TEST_F(View3DScene, CullingOffShowsTheBackOfAOneSidedWall) {
    auto culled = View("use \"stage\"; show all; frames 0; camera \"Eye\"; draw all; }");
    auto both = View("use \"stage\"; show all; frames 0; culling 0; camera \"Eye\"; draw all; }");
    // The wall turns its back on the eye, in a material that is not two-sided.
    auto* wall = static_cast<c3Dmesh*>(Node("Wall"));
    for (_tFace& face : wall->faces) std::swap(face.index[1], face.index[2]);
    wall->computeNormals();
    wall->faces[0].material->twoSided = 0;
    for (const auto& [view, count] : {std::pair{culled.get(), 0}, std::pair{both.get(), 32 * 32}}) {
        Clear(0, 1.0f);
        ASSERT_EQ(view->Work(0, 0, 0), 1) << Log();
        EXPECT_EQ(Count(0xFFFF), count);
    }
}

TEST_F(View3DScene, AStretchThatWidensTheViewShowsWhatComesIntoIt) {
    // Beside the camera's field of view until a stretch of 1/4 brings the wall's 2 units at
    // x 14..16 to 8 pixels at column 160 + 15 x 16 / 4.
    auto view = View("use \"stage\"; show all; frames 0; camera \"Eye\"; camera_stretch 0.25, 1; draw all; }");
    Node("Wall")->positionTrack = scenetest::Constant({15, 0, 0});
    Clear(0, 1.0f);
    ASSERT_EQ(view->Work(0, 0, 0), 1) << Log();
    EXPECT_EQ(Count(0xFFFF), 8 * 32);
    EXPECT_EQ(Pixel(220, 120), 0xFFFF);
}

TEST_F(View3DScene, AFadeIsNotFogged) {
    // Half white over the black around the square, with the fog on or off; the fog still
    // holds for what is drawn after the fade.
    for (const char* fog : {"fog disabled;", "fog (0, 0, 1) ranged 0, 0.01;"}) {
        Frame(std::string(fog) + " camera \"Eye\"; fade_to_color (128, 255, 255, 255);");
        EXPECT_EQ(Pixel(5, 5), 0x8410) << fog;
    }
    Frame("fog (0, 0, 1) ranged 0, 0.01; camera \"Eye\"; fade_to_color (128, 255, 255, 255); draw all;");
    EXPECT_EQ(Pixel(160, 120), 0x001F);
}

TEST_F(View3DScene, FogByDistanceCoversWhatLiesBeyondIt) {
    // The wall lies 10 units before Eye.
    const struct {
        const char* fog;
        u16 centre;
    } cases[] = {
        {"fog (0, 0, 1) distance 4 to 8;", 0x001F},
        {"fog (0, 0, 1) distance 12 to 20;", 0xFFFF},
        {"fog (0, 0, 1) distance 10.5 to 3;", 0xFFFF},  // a wall of fog behind the square
        {"fog (0, 0, 1) distance 9.5 to 3;", 0x001F},   // and before it
        // Depths this close to 1 lie far beyond a scene 10 units away (near plane 1, far 1001).
        {"fog (0, 0, 1) ranged 0.96, 0.999;", 0xFFFF},
    };
    for (const auto& c : cases) {
        Frame(std::string("camera \"Eye\"; ") + c.fog + " draw all;");
        EXPECT_EQ(Pixel(160, 120), c.centre) << c.fog;
        EXPECT_EQ(Pixel(5, 5), 0) << c.fog;
    }
}

TEST_F(View3DScene, CameraAutoFramesTheSceneInTheMiddleOfThePicture) {
    // Level with the square and square on to it: its box's sphere (radius sqrt(2)) fills 0.8
    // of the picture's height, so the square's half side of 1 spans 96 / (sqrt(2) x 1.0304)
    // = 65.88 pixels about the centre: columns and rows 94.12..225.88 and 54.12..185.88.
    Frame("camera auto elevation 0; draw all;");
    EXPECT_EQ(Count(0xFFFF), 131 * 131);
    for (const auto& [x, y] : {std::pair{160, 120}, {95, 55}, {225, 185}, {95, 185}, {225, 55}})
        EXPECT_EQ(Pixel(x, y), 0xFFFF) << x << "," << y;
    for (const auto& [x, y] : {std::pair{94, 120}, {226, 120}, {160, 54}, {160, 186}})
        EXPECT_EQ(Pixel(x, y), 0) << x << "," << y;
    // From above and turning: the square still in the middle, seen foreshortened.
    for (const char* camera : {"camera auto;", "camera auto turn 4 elevation 60;"}) {
        Frame(std::string(camera) + " draw all;");
        EXPECT_EQ(Pixel(160, 120), 0xFFFF) << camera;
        EXPECT_LT(Count(0xFFFF), 131 * 131) << camera;
        EXPECT_GT(Count(0xFFFF), 0) << camera;
    }
}

TEST_F(View3DScene, WireframeStaysInsideTheView) {
    auto view = View("use \"stage\"; show all; frames 0; camera \"Eye\"; wireframed 1; draw all; }");
    for (int frame = 0; frame < 2; frame++) {
        Clear(0, 1.0f);
        ASSERT_EQ(view->Work(0, 0, 0), 1) << Log();
        EXPECT_GT(Count(0xFFFF), 0);
        EXPECT_LT(Count(0xFFFF), 32 * 32 / 4) << "edges only, frame " << frame;
        // What draws after the view fills its triangles.
        u32 fill = 0;
        ASSERT_EQ(D3Ddevice->GetRenderState(D3DRENDERSTATE_FILLMODE, &fill), D3D_OK);
        EXPECT_EQ(fill, D3DFILL_SOLID);
    }
}

TEST_F(View3DScene, StretchWireframeAndSize) {
    Frame("camera \"Eye\"; draw all;");
    const int solid = Count(0xFFFF);
    EXPECT_EQ(solid, 32 * 32);
    Frame("camera \"Eye\"; camera_stretch 2, 0.5; draw all;");
    EXPECT_EQ(Count(0xFFFF), 64 * 16);
    Frame("camera \"Eye\"; wireframed 1; draw all;");
    const int wire = Count(0xFFFF);
    EXPECT_GT(wire, 0);
    EXPECT_LT(wire, solid / 4);
}

}  // namespace

namespace {

TEST_F(View3DScene, ACorpusSceneShowsThroughItsCameraEveryFrame) {
    REQUIRE_CORPUS();
    memory.files["3ds\\Camroll.3DS"] = testutil::ReadFile(testutil::CorpusDir() / "3ds" / "CameraRollAnimWithChildObject.3ds");
    auto view = View("use \"Camroll\"; frames linear 0 to 300; camera \"Camera01\"; draw all; }");
    std::vector<std::vector<u16>> pictures;
    for (float rel : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        Clear(0x1234, 1.0f);
        ASSERT_EQ(view->Work(rel, rel, rel), 1) << rel << "\n" << Log();
        std::vector<u16> picture;
        for (int y = 0; y < DDSsecondary->Height(); y++)
            for (int x = 0; x < DDSsecondary->Width(); x++) picture.push_back(Pixel(x, y));
        EXPECT_LT(Count(0x1234), int(picture.size())) << "something is drawn at " << rel;
        pictures.push_back(std::move(picture));
    }
    // The camera rolls: the picture moves.
    EXPECT_NE(pictures[0], pictures[2]);
}

TEST_F(View3DScene, CorpusScenesWithoutACameraShowThroughCameraAuto) {
    REQUIRE_CORPUS();
    for (const char* file : {"RotatingCube.3DS", "cubes_with_alpha.3DS", "test1.3ds"}) {
        memory.files["3ds\\Found.3DS"] = testutil::ReadFile(testutil::CorpusDir() / "3ds" / file);
        demo = std::make_unique<cZELTdemo>();
        demo->AddCollector(std::make_unique<view3dtest::MemoryScenes>());
        auto view = View("use \"Found\"; clearzbuffer; frames linear 0 to 100; camera auto turn 4; draw all; }");
        cZELTdatacollector* scenes = demo->FindCollector("3DS");
        ASSERT_TRUE(scenes && scenes->Count());
        EXPECT_TRUE(scenes->Items()[0]->As<c3Dfile>()->cameras.empty()) << file;
        for (float rel : {0.0f, 0.5f, 1.0f}) {
            Clear(0x1234, 1.0f);
            ASSERT_EQ(view->Work(rel, rel, rel), 1) << file << " " << rel << "\n" << Log();
            EXPECT_GT(320 * 240 - Count(0x1234), 320 * 240 / 50) << file << " at " << rel;
        }
    }
}

}  // namespace
