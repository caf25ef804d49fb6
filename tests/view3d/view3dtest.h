// The view3D tests' set-up: the player's commands, a 320x240 headless display, files from
// memory, and a small scene served by an in-memory `3DS` collector:
//   Root (dummy; x follows the frame: 0 at frame 0, 200 at frame 200)
//     Ball (mesh) - Inner (dummy)
//   Cam (camera), Tgt (target), Magnet (dummy), Rock (mesh, box from -0.5 to 0.25)
// over 100 frames; "stage", a lit square seen by a 3DS camera (StageScene); "boxes", meshes
// without a camera (BoxScene); and "empty", a scene without nodes.
#pragma once
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/backends.h"
#include "app/commands.h"
#include "base/logbook.h"
#include "engine3d/model/file3d.h"
#include "engine3d/model/mesh3d.h"
#include "engine3d/model/nodes3ds.h"
#include "engine3d/scenetest.h"
#include "molt/moltddrw.h"
#include "script/scanner.h"
#include "textures/picturefiles.h"
#include "timeline/collector.h"
#include "timeline/demo.h"
#include "timeline/registry.h"
#include "view3d/collector3ds.h"
#include "view3d/view3d.h"

namespace view3dtest {

inline std::unique_ptr<c3Dobject> Named(std::unique_ptr<c3Dobject> node, const char* name) {
    node->name = name;
    return node;
}

inline std::unique_ptr<c3Dmesh> Mesh(const char* name, std::vector<_tVector> points) {
    auto mesh = std::make_unique<c3Dmesh>();
    mesh->name = name;
    mesh->allocate(points.size(), 0);
    mesh->baseVertices = points;
    mesh->vertices = points;
    mesh->computeNormals();
    return mesh;
}

inline std::unique_ptr<c3Dfile> SmallScene() {
    auto scene = std::make_unique<c3Dfile>();
    scene->name = "scene";
    scene->frameCount = 100;
    auto root = Named(std::make_unique<c3Dobject>(), "Root");
    auto frame = std::make_unique<cView3Di_linear>(3);
    const float first[3] = {0, 0, 0}, last[3] = {200, 0, 0};
    frame->AddKey(0, first);
    frame->AddKey(200, last);
    frame->Prepare();
    root->positionTrack = std::move(frame);
    std::unique_ptr<c3Dobject> ball = Mesh("Ball", {{1, 0, 0}, {0, 0, 0}, {0, 0.5f, 0}, {3, 0, 0}});
    ball->appendChild(Named(std::make_unique<c3Dobject>(), "Inner"));
    root->appendChild(std::move(ball));
    root->appendSibling(Named(std::make_unique<c3Dcamera>(), "Cam"));
    root->appendSibling(Named(std::make_unique<c3Dtarget>(), "Tgt"));
    root->appendSibling(Named(std::make_unique<c3Dobject>(), "Magnet"));
    root->appendSibling(Mesh("Rock", {{-0.5f, -0.25f, 0}, {0.25f, 0.25f, 0.25f}}));
    scene->root = std::move(root);
    scene->root->linkTree(scene.get());
    return scene;
}

inline std::unique_ptr<c3Dobject> At(std::unique_ptr<c3Dobject> node, const char* name, float x, float y, float z) {
    node->name = name;
    node->positionTrack = scenetest::Constant({x, y, z});
    return node;
}

// The square (-1..1, 0, -1..1) in a two-sided material that lights itself white, seen by
// the 3DS camera Eye from (0, -10, 0) with a FOV of 90 degrees: on a 320x240 screen it covers
// (144, 104) to (176, 136). Front and Back are dummies 5 before and behind it, Side is a
// target at (10, 0, 0), Stare a camera standing where its target stands.
inline std::unique_ptr<c3Dfile> StageScene() {
    auto scene = std::make_unique<c3Dfile>();
    scene->name = "stage";
    scene->frameCount = 10;
    auto glow = std::make_unique<cMaterial>();
    glow->name = "Glow";
    glow->selfIllumination = 1;
    glow->twoSided = 1;
    glow->finishDefinition();
    cMaterial* material = glow.get();
    scene->materials.push_back(std::move(glow));
    scene->defaultMaterial = material;

    auto wall = std::make_unique<c3Dmesh>();
    wall->name = "Wall";
    wall->allocate(4, 2);
    wall->baseVertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    wall->vertices = wall->baseVertices;
    const i32 corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int f = 0; f < 2; f++) {
        for (int k = 0; k < 3; k++) wall->faces[size_t(f)].index[k] = wall->faces[size_t(f)].indexCopy[k] = corners[f][k];
        wall->faces[size_t(f)].material = material;
    }
    wall->computeNormals();
    wall->setShadingFlags();

    auto eye = std::make_unique<c3DScamera>();
    eye->name = "Eye";
    eye->positionTrack = scenetest::Constant({0, -10, 0});
    eye->fovTrack = scenetest::Constant({90});
    auto stare = std::make_unique<c3DScamera>();
    stare->name = "Stare";
    stare->positionTrack = scenetest::Constant({3, 3, 3});
    stare->fovTrack = scenetest::Constant({90});

    std::unique_ptr<c3Dobject> root = std::move(wall);
    root->appendSibling(std::move(eye));
    root->appendSibling(At(std::make_unique<c3DStarget>(), "Eye.target", 0, 0, 0));
    root->appendSibling(std::move(stare));
    root->appendSibling(At(std::make_unique<c3DStarget>(), "Stare.target", 3, 3, 3));
    root->appendSibling(At(std::make_unique<c3DStarget>(), "Side", 10, 0, 0));
    root->appendSibling(At(std::make_unique<c3Dobject>(), "Front", 0, -5, 0));
    root->appendSibling(At(std::make_unique<c3Dobject>(), "Back", 0, 5, 0));
    scene->root = std::move(root);
    static_cast<c3DScamera*>(scene->findObject("Eye"))->target.set(scene->findObject("Eye.target"));
    static_cast<c3DScamera*>(scene->findObject("Stare"))->target.set(scene->findObject("Stare.target"));
    scene->cameras = {scene->findObject("Eye"), scene->findObject("Stare")};
    scene->root->linkTree(scene.get());
    return scene;
}

// Over 8 frames: Box, a mesh from (0, 0, 0) to (2, 4, 4) that moves out to x = 6 at frame 4
// and back, so that its box over the frames runs from (0, 0, 0) to (8, 4, 4); Far, a mesh at
// (100, 100, 100) that its hide track hides; Shelf, a dummy that its hide track hides, with
// the mesh Under at (-100, 0, 0); Ghost, a mesh at (0, -100, 0); Marker, a dummy at
// (50, 50, 50). No camera, no light.
inline std::unique_ptr<c3Dfile> BoxScene() {
    auto scene = std::make_unique<c3Dfile>();
    scene->name = "boxes";
    scene->frameCount = 8;
    auto hidden = [] {
        auto track = std::make_unique<cView3Di_enum>();
        track->AddKey(0, 1);
        return track;
    };
    std::unique_ptr<c3Dobject> box = Mesh("Box", {{0, 0, 0}, {2, 4, 4}, {1, 1, 1}});
    auto path = std::make_unique<cView3Di_linear>(3);
    const float home[3] = {0, 0, 0}, out[3] = {6, 0, 0};
    path->AddKey(0, home);
    path->AddKey(4, out);
    path->AddKey(8, home);
    path->Prepare();
    box->positionTrack = std::move(path);
    std::unique_ptr<c3Dobject> far = Mesh("Far", {{100, 100, 100}});
    far->hideTrack = hidden();
    auto shelf = Named(std::make_unique<c3Dobject>(), "Shelf");
    shelf->hideTrack = hidden();
    shelf->appendChild(Mesh("Under", {{-100, 0, 0}}));
    box->appendSibling(std::move(far));
    box->appendSibling(std::move(shelf));
    box->appendSibling(Mesh("Ghost", {{0, -100, 0}}));
    box->appendSibling(At(std::make_unique<c3Dobject>(), "Marker", 50, 50, 50));
    scene->root = std::move(box);
    scene->root->linkTree(scene.get());
    return scene;
}

// The `3DS` collector with the scenes built in memory (above); other names load as the
// player loads them.
class MemoryScenes : public cZELT3DScollector {
public:
    int LoadItem(_tCollectorItem& item) override {
        if (item.key == "scene") item.object = MakeCollectorObject(SmallScene());
        if (item.key == "stage") item.object = MakeCollectorObject(StageScene());
        if (item.key == "boxes") item.object = MakeCollectorObject(BoxScene());
        if (item.key == "empty") item.object = MakeCollectorObject(std::make_unique<c3Dfile>());
        return item.object ? 1 : cZELT3DScollector::LoadItem(item);
    }
};

class View3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogObserver([this](std::string_view line) {
            if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
            log.emplace_back(line);
        });
        ASSERT_TRUE(ZELTinit());
        ASSERT_TRUE(ZELT2extendedInit());
        dd_requestedScreenWidth = 320;
        dd_requestedScreenHeight = 240;
        dd_fullscreen = false;
        ASSERT_TRUE(InitDD(NewDevice3D));
        demo->AddCollector(std::make_unique<MemoryScenes>());
        log.clear();
    }
    void TearDown() override {
        SetLogObserver({});
        demo.reset();
        DDReleaseAll();
        dd_rgb555 = false;  // what a test may have chosen
        dd_wBufferAllowed = true;
        FreeCommandRegistries();
    }

    // Loads the view3D body (the text after `{`) over a command of length 1 second; 1 when
    // it loaded, 0 when Load refused it, -1 when an error ended the parse.
    int Load(cZELTview3D& view, const std::string& body) {
        memory.files["body.zs"] = body;
        struct Parse {
            cZELTview3D* view;
            int loaded;
        } parse{&view, -1};
        cScanner scanner;
        scanner.ParseFile(
            "body.zs",
            [](cScanner& s, void* data) {
                auto* p = static_cast<Parse*>(data);
                p->loaded = p->view->Load(0, 1, s);
            },
            &parse);
        return parse.loaded;
    }
    // A view of the body that loaded.
    std::unique_ptr<cZELTview3D> View(const std::string& body) {
        auto view = std::make_unique<cZELTview3D>(demo.get());
        if (Load(*view, body) != 1) ADD_FAILURE() << body << ": " << Log();
        return view;
    }
    // A node of the scene the collector has loaded first.
    c3Dobject* Node(const char* name) const {
        cZELTdatacollector* scenes = demo->FindCollector("3DS");
        c3Dfile* scene = scenes && scenes->Count() ? scenes->Items()[0]->As<c3Dfile>() : nullptr;
        return scene ? scene->findObject(name) : nullptr;
    }
    // Fills the render target with the pixel value and its z-buffer with the depth.
    static void Clear(u16 value, float depth) {
        ASSERT_EQ(DDSsecondary->Fill(nullptr, value), DD_OK);
        const render::Rect screen = {0, 0, DDSsecondary->Width(), DDSsecondary->Height()};
        ASSERT_EQ(D3Ddevice->Clear2(1, &screen, render::D3DCLEAR_ZBUFFER, 0, depth, 0), D3D_OK);
    }
    // A pixel of the render target, and how many have the value.
    static u16 Pixel(int x, int y) {
        void* bits = nullptr;
        int pitch = 0;
        if (DDSsecondary->Lock(nullptr, &bits, &pitch) != DD_OK) return 0;
        const u16 value = static_cast<const u16*>(bits)[y * (pitch / 2) + x];
        DDSsecondary->Unlock();
        return value;
    }
    static int Count(u16 value) {
        int count = 0;
        for (int y = 0; y < DDSsecondary->Height(); y++)
            for (int x = 0; x < DDSsecondary->Width(); x++) count += Pixel(x, y) == value;
        return count;
    }
    bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    std::string Log() const {
        std::string all;
        for (const std::string& line : log) all += line + "|";
        return all;
    }

    picturetest::MemoryFiles memory;
    std::unique_ptr<cZELTdemo> demo = std::make_unique<cZELTdemo>();
    std::vector<std::string> log;
};

}  // namespace view3dtest
