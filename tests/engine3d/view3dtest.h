// The view3D tests' set-up: the player's commands, a 320x240 headless display, files from
// memory, and a small scene served by an in-memory `3DS` collector:
//   Root (dummy; x follows the frame: 0 at frame 0, 200 at frame 200)
//     Ball (mesh) - Inner (dummy)
//   Cam (camera), Tgt (target), Magnet (dummy), Rock (mesh, box from -0.5 to 0.25)
// over 100 frames.
#pragma once
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/commands.h"
#include "base/logbook.h"
#include "engine3d/file3d.h"
#include "engine3d/mesh3d.h"
#include "engine3d/view3d.h"
#include "molt/moltddrw.h"
#include "script/scanner.h"
#include "textures/picturefiles.h"
#include "timeline/collector.h"
#include "timeline/demo.h"
#include "timeline/registry.h"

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

// `3DS` items built in memory: "scene" is SmallScene().
class MemoryScenes : public cZELTdatacollector {
public:
    MemoryScenes() : cZELTdatacollector("3DS") {}
    ~MemoryScenes() override { FreeAllItems(); }
    int LoadItem(_tCollectorItem& item) override {
        if (item.key != "scene") return 0;
        item.object = MakeCollectorObject(SmallScene());
        return 1;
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
        ASSERT_TRUE(InitDD());
        demo->AddCollector(std::make_unique<MemoryScenes>());
        log.clear();
    }
    void TearDown() override {
        SetLogObserver({});
        demo.reset();
        DDReleaseAll();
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
    c3Dobject* Node(const char* name) const {
        c3Dfile* scene = GetScene();
        return scene ? scene->findObject(name) : nullptr;
    }
    c3Dfile* GetScene() const {
        cZELTdatacollector* scenes = demo->FindCollector("3DS");
        return scenes && scenes->Count() ? scenes->Items()[0]->As<c3Dfile>() : nullptr;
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
