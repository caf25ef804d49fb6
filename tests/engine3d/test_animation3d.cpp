// Materials in their script forms, animation description files and loading a 3D animation by
// name, with the scene files served from memory.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/backends.h"
#include "base/logbook.h"
#include "chunks.h"
#include "engine3d/loaders/description.h"
#include "engine3d/loaders/materialscript.h"
#include "engine3d/model/mesh3d.h"
#include "molt/lookup.h"
#include "molt/moltddrw.h"
#include "scenefiles.h"
#include "script/scanner.h"
#include "textures/picturefiles.h"
#include "textures/texture.h"
#include "timeline/demo.h"
#include "view3d/animation3d.h"
#include "view3d/collector3ds.h"
#include "view3d/view3d.h"

namespace {

class Animation3D : public scenefiles::SceneFilesTest {
protected:
    // Stores the text as the description file 3ds\test.dsc and clears the log first, so that
    // Logged and Log see only this load's lines; a null result means the load failed.
    std::unique_ptr<c3Dfile> Description(const std::string& text) {
        files["3ds\\test.dsc"] = text;
        log.clear();
        return ReadAnimationDescription("3ds\\test.dsc");
    }
    // The lines after the scene's trace.
    std::string Log() const {
        std::string all;
        for (size_t i = log.size() > 4 ? log.size() - 4 : 0; i < log.size(); i++) all += log[i] + "|";
        return all;
    }
};

// Null when no object is named "Tri", when that object is not a c3Dmesh, or when the mesh has no
// faces; otherwise the material of face 0.
cMaterial* FaceMaterial(c3Dfile& scene) {
    auto* mesh = dynamic_cast<c3Dmesh*>(scene.findObject("Tri"));
    return mesh && !mesh->faces.empty() ? mesh->faces[0].material : nullptr;
}

}  // namespace

// A material block whose name is already in the scene replaces that material, and a block with a
// new name is added, each with its own log line.
TEST_F(Animation3D, PlainMaterialReplacesTheSceneMaterialOfItsName) {
    auto scene = Description(
        "animation a3ds \"small\" {\n"
        "  material \"WOOD\" {\n"
        "    ambient (0.5, 0.25, 0) diffuse (1, 0.5, 0.25); specular (0, 0, 1)\n"
        "    self illumination 0.5 transparency 0.25 transparency mode additive\n"
        "    shading flat two sided\n"
        "    texture { file \"bark\" uadd 0.5 umul 2 vadd 0.25 vmul 3 amount 0.5 }\n"
        "    environment { file \"sky\" } bumpmap { file \"bump\" }\n"
        "  }\n"
        "  material \"Glass\" { transparency 0.5; two sided 0 }\n"
        "}\n");
    ASSERT_TRUE(scene) << Log();
    EXPECT_TRUE(Logged("replaced material \"WOOD\" in animation!")) << Log();
    EXPECT_TRUE(Logged("Adding material"));
    EXPECT_TRUE(Logged("added material \"Glass\" to animation!"));
    // The file's default material, then its own, then the added one.
    ASSERT_EQ(scene->materials.size(), 3u);
    // Asking for "wood" finds the material named "WOOD", so the lookup ignores case while the
    // stored name keeps the script's spelling.
    cMaterial* wood = scene->findMaterial("wood");
    ASSERT_TRUE(wood);
    // The mesh's face now uses the script's material, which took the old one's place.
    EXPECT_EQ(FaceMaterial(*scene), wood);
    // Slot 1 holds the replacement, so it took the old material's place in the list instead of
    // being appended after it.
    EXPECT_EQ(scene->materials[1].get(), wood);
    EXPECT_EQ(wood->name, "WOOD");
    EXPECT_FLOAT_EQ(wood->ambient[1], 0.25f);
    EXPECT_FLOAT_EQ(wood->diffuse[2], 0.25f);
    EXPECT_FLOAT_EQ(wood->specular[2], 1.0f);
    EXPECT_FLOAT_EQ(wood->selfIllumination, 0.5f);
    EXPECT_FLOAT_EQ(wood->transparency, 0.25f);
    EXPECT_EQ(wood->transparencyMode, kTransparencyAdditive);
    EXPECT_EQ(wood->shading, kShadingFlat);
    // "two sided" with no number gives 1, while Glass's "two sided 0" gives 0.
    EXPECT_EQ(wood->twoSided, 1);
    ASSERT_TRUE(wood->textureMap && wood->environmentMap && wood->bumpMap);
    EXPECT_EQ(wood->textureMap->name, "bark");
    EXPECT_FLOAT_EQ(wood->textureMap->uOffset, 0.5f);
    EXPECT_FLOAT_EQ(wood->textureMap->uScale, 2.0f);
    EXPECT_FLOAT_EQ(wood->textureMap->vOffset, 0.25f);
    EXPECT_FLOAT_EQ(wood->textureMap->vScale, 3.0f);
    EXPECT_FLOAT_EQ(wood->textureMap->amount, 0.5f);
    EXPECT_EQ(wood->environmentMap->name, "sky");
    // At the closing brace a textured material draws white over no ambient.
    EXPECT_EQ(wood->textured, 1);
    EXPECT_FLOAT_EQ(wood->drawColor[0], 255.0f);
    EXPECT_FLOAT_EQ(wood->drawAmbient[0], 0.0f);
    // Transparency 0.25 is enough to mark the material transparent before any update.
    EXPECT_EQ(wood->transparent, 1);
    // update blends the colour by the texture's amount.
    wood->update(0);
    // With texture amount 0.5 and diffuse green 0.5 the expected green is 127.5 + 63.75 = 191.25,
    // and ambient red 0.5 gives an ambient of 63.75.
    EXPECT_FLOAT_EQ(wood->drawColor[1], 0.5f * 255 + 0.5f * 255 * 0.5f);
    EXPECT_FLOAT_EQ(wood->drawAmbient[0], 0.5f * 255 * 0.5f);

    cMaterial* glass = scene->findMaterial("Glass");
    ASSERT_TRUE(glass);
    EXPECT_EQ(glass->twoSided, 0);
    EXPECT_EQ(glass->textured, 0);
    // Without a texture, red still draws at 255.
    EXPECT_FLOAT_EQ(glass->drawColor[0], 255.0f);
    EXPECT_EQ(glass->transparent, 1);
}

// Each track runs over the scene's 100 frames: "linear a to b" reaches b at frame 100, and the
// transparency mode switches at its keyframes.
TEST_F(Animation3D, InterpolatedMaterialFollowsItsTracksOverTheSceneFrames) {
    auto scene = Description(
        "animation a3ds \"small\" {\n"
        "  material interpolated \"Pulse\" {\n"
        "    diffuse linear (0, 0, 0) to (2, 1, 0.5)\n"
        "    transparency linear 0 to 1\n"
        "    transparency mode interpolate { 0 : additive, 100 : filter }\n"
        "    texture interpolated { file \"bark\" amount linear 0 to 1 umul 4 }\n"
        "  }\n"
        "}\n");
    ASSERT_TRUE(scene) << Log();
    // The "interpolated" form of the block gives a cIMaterial, and "texture interpolated" gives a
    // cIMap.
    auto* pulse = dynamic_cast<cIMaterial*>(scene->findMaterial("Pulse"));
    ASSERT_TRUE(pulse);
    ASSERT_TRUE(dynamic_cast<cIMap*>(pulse->textureMap.get()));
    // The scene has 100 frames: halfway the colours are halfway, clamped to 0..1.
    pulse->update(50);
    EXPECT_FLOAT_EQ(pulse->diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(pulse->diffuse[1], 0.5f);
    EXPECT_FLOAT_EQ(pulse->diffuse[2], 0.25f);
    EXPECT_FLOAT_EQ(pulse->transparency, 0.5f);
    EXPECT_FLOAT_EQ(pulse->textureMap->amount, 0.5f);
    // The plain "umul 4" stays constant inside the interpolated texture.
    EXPECT_FLOAT_EQ(pulse->textureMap->uScale, 4.0f);
    // Amount 0.5 and diffuse green 0.5 at frame 50 give the same 191.25 as the plain WOOD
    // material.
    EXPECT_FLOAT_EQ(pulse->drawColor[1], 0.5f * 255 + 0.5f * 255 * 0.5f);
    pulse->update(100);
    // At frame 100 the red track reaches 2, which is clamped to 1.
    EXPECT_FLOAT_EQ(pulse->diffuse[0], 1.0f);
    EXPECT_EQ(pulse->transparencyMode, kTransparencyFilter);

    // A copy of the scene carries its own tracks.
    std::unique_ptr<c3Dfile> copy = scene->clone();
    ASSERT_TRUE(copy);
    // The serial finds, in the copy, the material that matches the original one.
    auto* copied = dynamic_cast<cIMaterial*>(copy->findMaterialBySerial(pulse->serial));
    ASSERT_TRUE(copied && copied != pulse);
    // Moving the copy back to frame 0 sets its red to 0 while the original keeps 1, so the two
    // update separately.
    copied->update(0);
    EXPECT_FLOAT_EQ(copied->diffuse[0], 0.0f);
    EXPECT_FLOAT_EQ(pulse->diffuse[0], 1.0f);
}

// Transparency 0 with mode mixing is the only combination that update leaves opaque; any other
// mode, or any other transparency, marks the material transparent.
TEST_F(Animation3D, OnlyTransparencyZeroWithMixingIsOpaqueAfterUpdate) {
    struct Case {
        const char* body;
        int transparent;
    } cases[] = {
        {"transparency 0 transparency mode mixing", 0},
        {"transparency 0 transparency mode additive", 1},
        {"transparency 0.5 transparency mode mixing", 1},
        {"transparency 0 transparency mode filter", 1},
    };
    for (const Case& c : cases) {
        auto scene = Description(std::string("animation a3ds \"small\" { material \"M\" { ") + c.body + " } }");
        ASSERT_TRUE(scene) << c.body << ": " << Log();
        cMaterial* m = scene->findMaterial("M");
        // The flag is read only after update(0), which is where it is worked out again.
        m->update(0);
        EXPECT_EQ(m->transparent, c.transparent) << c.body;
    }
}

TEST_F(Animation3D, DamagedDescriptionsFailWithAPositionedReport) {
    struct Case {
        const char* text;
        const char* line;  // a line the log must hold
    } cases[] = {
        {"scene a3ds \"small\" { }", "3ds\\test.dsc(1,6) Error 100 occured: Syntax error!"},
        {"animation a4ds \"small\" { }", "3ds\\test.dsc(1,15) Error 100 occured: Syntax error!"},
        {"animation a3ds \"small\" { light \"x\" { } }", "3ds\\test.dsc(1,31) Error 101 occured: Syntax error!"},
        {"animation a3ds \"small\" { material \"x\" { glow 1 } }", "3ds\\test.dsc(1,45) Error 101 occured: Syntax error!"},
        {"animation a3ds \"small\" { material \"x\" { self light 1 } }",
         "3ds\\test.dsc(1,51) Error 101 occured: Syntax error!"},
        {"animation a3ds \"small\" { material \"x\" { texture { file \"t\" rotate 1 } } }",
         "3ds\\test.dsc(1,66) Error 101 occured: Syntax error!"},
        {"animation a3ds \"small\" { material \"x\" { diffuse (1, 2 } }",
         "3ds\\test.dsc(1,56) Error 2 occured: , expected, but found }!"},
        {"animation a3ds \"small\" { material \"x\" {", "3ds\\test.dsc(1,40) Error 101 occured: Syntax error!"},
        {"animation a3ds \"missing\" { }", "Could not load 3ds\\missing.3DS"},
        {"animation t3d \"small\" { }", "Could not load 3ds\\small.T3D"},
    };
    // Every case must make the load return null and log its line. Once the script parses, a
    // missing scene file is reported by its path: "3ds\" plus the scene's name, then .3DS for a3ds
    // or .T3D for t3d.
    for (const Case& c : cases) {
        EXPECT_FALSE(Description(c.text)) << c.text;
        EXPECT_TRUE(Logged(c.line)) << c.text << "\n" << Log();
    }
    // A file holding only "scene" also logs the general parse failure that names the description
    // file.
    Description("scene");
    EXPECT_TRUE(Logged("Error on parsing animation description file \"3ds\\test.dsc\"!")) << Log();
}

// A scene name long enough that a path cut at 512 bytes would end in ".dsc" once named the
// description itself, which then loaded itself until the stack ran out.
TEST_F(Animation3D, ADescriptionNeverLoadsADescription) {
    // 503 + 4 + 3 = 510 characters. The stored key below is "3ds\" plus the first 507 of them, 511
    // characters that end exactly at ".dsc".
    const std::string name = std::string(503, 'a') + ".dsc" + "zzz";
    const std::string text = "animation a3ds \"" + name + "\" { }";
    files["3ds\\" + name.substr(0, 507)] = text;
    // The description names a scene rather than itself, so the load must fail once instead of
    // recursing.
    EXPECT_FALSE(Description(text));
    // The report gives the full name, trailing "zzz" included.
    EXPECT_TRUE(Logged("Could not load 3ds\\" + name + ".3DS")) << Log();
}

TEST_F(Animation3D, LoadingByNamePrefersTheDescriptionFile) {
    // The description below points at "other", so the test scene is copied to that name.
    files["3ds\\other.3DS"] = files["3ds\\small.3DS"];
    files["3ds\\described.dsc"] = "animation a3ds \"other\" { material \"Glass\" { } }";
    log.clear();
    // "described" has a .dsc, so it is read and its Glass material shows up in the loaded scene.
    auto described = Load3DAnimation("described", nullptr);
    ASSERT_TRUE(described) << Log();
    EXPECT_TRUE(Logged("Loading 3D animation described"));
    EXPECT_TRUE(described->findMaterial("Glass"));

    // For "small" the plain 3DS file loads, without the material that only the description adds.
    auto plain = Load3DAnimation("small", nullptr);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->findMaterial("Glass"));
    EXPECT_TRUE(plain->findObject("Tri"));

    log.clear();
    EXPECT_FALSE(Load3DAnimation("absent", nullptr));
    // A failed load by name adds "(compatibility call)" to the report.
    EXPECT_TRUE(Logged("Could not load 3ds\\absent.3DS (compatibility call)")) << Log();
}

TEST_F(Animation3D, TheCollectorLoadsEachSceneOnceAndResolvesItsMaps) {
    // A 320x240 windowed display is set up before any scene loads.
    dd_fullscreen = false;
    dd_requestedScreenWidth = 320;
    dd_requestedScreenHeight = 240;
    ASSERT_TRUE(InitDD(NewDevice3D));
    // WOOD has alpha: the material that shows it becomes transparent.
    files["textures\\WOOD.TGA"] = picturetest::TgaHeader(10, 2, 1, 32) + "\x81\x10\x20\x30\x40";
    files["3ds\\shiny.dsc"] =
        "animation a3ds \"small\" { material \"Chrome\" { environment { file \"sky\" } } }";
    cZELTdemo demo;
    c3Dfile* small = GetDemoAnimation(&demo, "small");
    ASSERT_TRUE(small) << Log();
    // The name lookup ignores case: "SMALL" returns the same scene, and the collector still holds
    // one.
    EXPECT_EQ(GetDemoAnimation(&demo, "SMALL"), small);
    EXPECT_EQ(demo.FindCollector("3DS")->Count(), 1);
    cMaterial* wood = small->findMaterial("Wood");
    ASSERT_TRUE(wood && wood->textureMap);
    EXPECT_TRUE(wood->textureMap->texture);
    EXPECT_EQ(wood->transparent, 1);
    wood->update(0);  // as every `frames` does
    EXPECT_EQ(wood->transparent, 1) << "the texture's alpha outlasts the update";

    log.clear();
    c3Dfile* shiny = GetDemoAnimation(&demo, "shiny");
    ASSERT_TRUE(shiny) << Log();
    EXPECT_TRUE(Logged("Loading 3D animation shiny"));
    // The missing sky texture is logged with its map number, but the scene still loads; only that
    // map stays without a texture.
    EXPECT_TRUE(Logged("shiny: could not load environment map #2 (sky)")) << Log();
    EXPECT_FALSE(shiny->findMaterial("Chrome")->environmentMap->texture);
    // The scene's texture is the texture collector's one item of that name.
    EXPECT_EQ(shiny->findMaterial("Wood")->textureMap->texture, wood->textureMap->texture);

    // A failed load adds nothing, so the collector still holds small and shiny.
    EXPECT_FALSE(GetDemoAnimation(&demo, "absent"));
    EXPECT_EQ(demo.FindCollector("3DS")->Count(), 2);
}

TEST_F(Animation3D, View3DUsesItsSceneEveryFrameAndRefusesWhatItCannotDo) {
    dd_fullscreen = false;
    dd_requestedScreenWidth = 320;
    dd_requestedScreenHeight = 240;
    ASSERT_TRUE(InitDD(NewDevice3D));  // a frame opens a 3D scene on the device
    cZELTdemo demo;
    struct Parse {
        cZELTview3D* view;
        int loaded;
    };
    // Writes the body to body.zs and parses it; the callback runs view.Load(0, 1, scanner) and
    // stores its result. The cases show 1 for success, 0 for an unknown scene and -1 for a script
    // error.
    auto load = [&](const std::string& body, cZELTview3D& view) {
        files["body.zs"] = body;
        Parse parse{&view, -1};
        cScanner scanner;
        scanner.ParseFile(
            "body.zs", [](cScanner& s, void* data) {
                auto* p = static_cast<Parse*>(data);
                p->loaded = p->view->Load(0, 1, s);
            },
            &parse);
        return parse.loaded;
    };

    cZELTview3D empty(&demo);
    // A body with no commands loads, and Work on a view without a scene still returns 1.
    EXPECT_EQ(load("; }", empty), 1);
    EXPECT_EQ(empty.Work(0, 0, 0), 1);  // nothing to show, and no failure

    cZELTview3D view(&demo);
    ASSERT_EQ(load("use \"small\"; ; }", view), 1) << Log();
    ASSERT_TRUE(view.animation);
    c3Dfile* scene = view.animation;
    auto* mesh = dynamic_cast<c3Dmesh*>(scene->findObject("Tri"));
    ASSERT_TRUE(mesh);
    // The mesh is marked deformed before the frames run, so the reset to 0 below must come from
    // Work.
    mesh->deformed = 1;
    for (int frame = 0; frame < 2; frame++) {
        EXPECT_EQ(view.Work(frame, frame, 0), 1);
        EXPECT_EQ(view.animation, scene);
    }
    EXPECT_EQ(mesh->deformed, 0);  // magnets start from the base vertices every frame

    cZELTview3D missing(&demo), unknown(&demo), later(&demo);
    log.clear();
    // "use" with an unknown scene name gives 0, not -1.
    EXPECT_EQ(load("use \"absent\"; }", missing), 0);
    EXPECT_EQ(load("spin; }", unknown), -1);
    EXPECT_TRUE(Logged("body.zs(1,5) Error 201 occured: Syntax error!")) << Log();
    // "frames" before any "use" is refused with its own message.
    EXPECT_EQ(load("frames 0; }", later), -1);
    EXPECT_TRUE(Logged("body.zs(1,1) An animation must be specified before the frames command can be used!"))
        << Log();
}

TEST(View3DRegistry, RefusesAWordOrAnIdTwiceAndRegistersTheBuiltInsOnce) {
    std::vector<std::string> log;
    SetLogObserver([&](std::string_view line) { log.emplace_back(line); });
    // Releasing first makes the registry start empty whatever earlier tests left in it.
    Release3DCommands();
    const _tZELT3Dcommand early{"spin", kTokIdentifier, 0xFE000500, nullptr};
    EXPECT_FALSE(Register3DCommand(&early));  // not initialised yet
    ASSERT_TRUE(Init3DCommands());
    // A second Init3DCommands succeeds without registering the built-ins again, so there are still
    // 15.
    ASSERT_TRUE(Init3DCommands());
    ASSERT_EQ(Registered3DCommands().size(), 15u);
    EXPECT_EQ(Find3DCommandId(0xFE000000)->name, std::string("use"));
    EXPECT_EQ(Find3DCommandId(0xFE00000B)->token, kTokCamera);

    const _tZELT3Dcommand sameWord{"use", kTokIdentifier, 0xFE000500, nullptr};
    const _tZELT3Dcommand sameKeyword{nullptr, kTokAlpha, 0xFE000501, nullptr};
    const _tZELT3Dcommand sameId{"Use", kTokIdentifier, 0xFE00000E, nullptr};
    const _tZELT3Dcommand fresh{"flare", kTokIdentifier, 0xFE000300, nullptr};
    // Null, a word already taken ("use"), a token already taken (kTokAlpha) and an ID already
    // taken are each refused. The ID refusal alone logs the ID in hex.
    EXPECT_FALSE(Register3DCommand(nullptr));
    EXPECT_FALSE(Register3DCommand(&sameWord));
    EXPECT_FALSE(Register3DCommand(&sameKeyword));
    EXPECT_FALSE(Register3DCommand(&sameId));
    EXPECT_TRUE(Register3DCommand(&fresh));
    // Registering the same command a second time is refused like any other duplicate.
    EXPECT_FALSE(Register3DCommand(&fresh));
    EXPECT_EQ(log, (std::vector<std::string>{"Register3DCommand(): token/command already in use!",
                                             "Register3DCommand(): token/command already in use!",
                                             "Register3DCommand(): ID already in use! (0xFE00000E)",
                                             "Register3DCommand(): token/command already in use!"}));
    // 15 built-ins plus "flare".
    EXPECT_EQ(Registered3DCommands().size(), 16u);
    Release3DCommands();
    // Removes the observer so that later tests do not write into this test's vector.
    SetLogObserver({});
}
