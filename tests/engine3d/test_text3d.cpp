// Text3D scene files: the grammar, its positioned errors, the object tree, tracks, time
// mappers, attachments and merged scenes, with the files served from memory.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/logbook.h"
#include "engine3d/loaders/text3d.h"
#include "engine3d/model/mesh3d.h"
#include "engine3d/model/nodes3ds.h"
#include "molt/moltddrw.h"
#include "scenefiles.h"
#include "textures/picturefiles.h"
#include "timeline/demo.h"
#include "view3d/animation3d.h"
#include "view3d/collector3ds.h"

namespace {

// The tests use this fixture's in-memory files map, the log lines, Load, Logged and the demo with
// its collectors.
class Text3D : public scenefiles::Text3DTest {
protected:
    // The lines between "Object tree:" and the empty line after it.
    std::vector<std::string> Tree() const {
        std::vector<std::string> tree;
        // The scene's own tree comes last, after those of the scenes it merged.
        auto at = std::find(log.rbegin(), log.rend(), "Object tree:").base();
        // Only a missing header yields rend, whose base is begin; a header at log[0] gives
        // begin+1.
        if (at == log.begin()) return tree;
        // The tree ends at the first empty line or at the end of the log.
        for (; at != log.end() && !at->empty(); ++at) tree.push_back(*at);
        return tree;
    }
};

// -999 marks a missing track or a component index beyond the values that Evaluate filled in.
float Value(cView3Di_position* track, float time, size_t index = 0) {
    if (!track) return -999;
    track->Evaluate(time);
    return index < track->values.size() ? track->values[index] : -999;
}

}  // namespace

TEST_F(Text3D, BrokenScriptsFailWithTheirPlaceAndMessage) {
    // The empty scene and its description file let a merge find the file yet fail with "contains
    // no objects".
    files["3ds\\empty.T3D"] = "scene 0 { }";
    files["3ds\\empty.dsc"] = "animation t3d \"empty\" { }";
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"scena 10 { }", "3ds\\test.T3D(1,6) \"scene\" expected!"},
        {"scene 10 { light \"x\" { } }", "3ds\\test.T3D(1,17) Error 100 occured: Syntax error!"},
        {"scene 10 { object cube \"x\" { } }", "3ds\\test.T3D(1,23) Object type expected!"},
        {"scene 10 { attach \"x\" : temporary \"y\" { } }", "3ds\\test.T3D(1,20) \"to\" expected!"},
        {"scene 10 { attach to \"x\" : temporary \"y\" { } }", "3ds\\test.T3D(1,12) Object \"x\" not found!"},
        {"scene 10 { object temporary \"a\" { wobble 1 } }", "3ds\\test.T3D(1,41) Error 100 occured: Syntax error!"},
        {"scene 10 { object temporary \"a\" { parameter { spin 1 } } }",
         "3ds\\test.T3D(1,51) Error 100 occured: Syntax error!"},
        {"scene 10 { object temporary \"a\" { parameter { position 1 } } }",
         "3ds\\test.T3D(1,57) Error 2 occured: ( expected, but found Number!"},
        {"scene 10 { object timemapper \"t\" { mapper 1 scale 2 } }",
         "3ds\\test.T3D(1,50) Error 100 occured: Syntax error!"},
        {"scene 10 { material \"m\" { glow 1 } }", "3ds\\test.T3D(1,31) Error 101 occured: Syntax error!"},
        {"scene 10 { object temporary \"a\" {", "3ds\\test.T3D(1,34) Error 100 occured: Syntax error!"},
        {"scene 10 { object merge { suffix none } }", "3ds\\test.T3D(1,40) \"file\" expected!"},
        {"scene 10 { object merge { file \"small\" suffix 3 } }",
         "3ds\\test.T3D(1,48) Error 102 occured: '\"' expected!"},
        {"scene 10 { object merge { file \"absent\" } }", "3ds\\test.T3D(1,27) Could not load scene \"absent\"!"},
        {"scene 10 { object merge { file \"empty\" } }", "3ds\\test.T3D(1,27) Scene \"empty\" contains no objects!"},
    };
    // Each script must fail to load and log its file, line, column and message. Each expected
    // message is matched with Logged against the log.
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(c.text)) << c.text;
        EXPECT_TRUE(Logged(c.line)) << c.text << "\n" << Log();
    }
    // Neither failed merge leaves a scene in the collector.
    EXPECT_EQ(demo.FindCollector("3DS")->Count(), 0);
    // A scene file with no text at all also makes the merge fail.
    files["3ds\\empty.T3D"] = "";
    EXPECT_FALSE(Load("scene 1 { object merge { file \"empty\" } }"));
}

// Even an empty scene logs the tree header, framed by empty lines, and nothing else.
TEST_F(Text3D, AnEmptySceneHasNoRootAndLogsAnEmptyTree) {
    auto file = Load("scene 0 { }");
    ASSERT_TRUE(file) << Log();
    EXPECT_FALSE(file->root);
    EXPECT_EQ(file->frameCount, 0);
    const std::vector<std::string> expected = {"", "Object tree:", ""};
    EXPECT_EQ(log, expected);
}

// "2 * 50" gives 100 frames. Attaching adds the new node after the target's existing children, so
// F follows A2. "a1" finds A1, so the lookup ignores case. Tree lines indent two spaces per level.
TEST_F(Text3D, ObjectsAndAttachmentsBuildTheTreeInOrder) {
    auto file = Load(
        "scene 2 * 50 {\n"
        "  object temporary \"A\" { object temporary \"A1\" { } ; object temporary \"A2\" { } }\n"
        "  object temporary \"B\" { };\n"
        "  attach to \"a1\" : temporary \"C\" { object temporary \"D\" { } }\n"
        "  attach to \"B\" : timemapper \"E\" { }\n"
        "  attach to \"A\" : temporary \"F\" { }\n"
        "}\n");
    ASSERT_TRUE(file) << Log();
    EXPECT_EQ(file->frameCount, 100);
    const std::vector<std::string> tree = {"  A", "    A1", "      C", "        D", "    A2", "    F", "  B", "    E"};
    EXPECT_EQ(Tree(), tree) << Log();
    c3Dobject* c = file->findObject("C");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->parent, file->findObject("A1"));
    // F was attached to A, so the root here is A, the first top-level object.
    EXPECT_EQ(file->findObject("F")->parent, file->root.get());
    EXPECT_EQ(file->findObject("E")->parent, file->findObject("B"));
    EXPECT_TRUE(dynamic_cast<c3Dtime_mapper*>(file->findObject("E")));
    // Attached and nested nodes alike must report the loaded file as their owner.
    file->forEachNode([&](c3Dobject& node) { EXPECT_EQ(node.owner, file.get()) << node.name; });
}

// The second parameter block replaces the first one's position track but keeps its rotation. The
// linear position from 0 to 10 over the 10-frame scene gives 5 at time 5.
TEST_F(Text3D, ScriptedNodesStartWithoutTracksAndLaterParametersReplaceEarlierOnes) {
    auto file = Load(
        "scene 10 {\n"
        "  object temporary \"Parent\" {\n"
        "    parameter { position (1, 2, 3) rotation (90, 0, 0, 1) }\n"
        "    parameter { position linear (0, 0, 0) to (10, 0, 0); scale (2, 2, 2) }\n"
        "    object temporary \"Still\" { }\n"
        "    object temporary \"All\" {\n"
        "      parameter { color (1, 0.5, 0) FOV 45 roll 10 hotspot 20 fall 30\n"
        "                  hide interpolate { 0 : 0, 5 : 1 } }\n"
        "    }\n"
        "  }\n"
        "}\n");
    ASSERT_TRUE(file) << Log();
    c3Dobject* still = file->findObject("Still");
    ASSERT_TRUE(still);
    EXPECT_FALSE(still->positionTrack || still->rotationTrack || still->scaleTrack || still->hideTrack);
    c3Dobject* parent = file->root.get();
    EXPECT_FLOAT_EQ(Value(parent->positionTrack.get(), 5), 5.0f);
    EXPECT_TRUE(parent->rotationTrack);
    // updateTree returns true here; the matrices compared below are the ones this update at time 5
    // left.
    ASSERT_TRUE(file->root->updateTree(5, 0, 0, 0));
    // A node without tracks sits exactly at its parent's frame.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            EXPECT_FLOAT_EQ(still->worldMatrix.m[i][j], parent->frameMatrix.m[i][j]);
            EXPECT_FLOAT_EQ(still->frameMatrix.m[i][j], parent->frameMatrix.m[i][j]);
        }
    EXPECT_FLOAT_EQ(parent->frameMatrix.m[0][3], 5.0f);
    c3Dobject* all = file->findObject("All");
    // Index 1 is the colour's second component, 0.5.
    EXPECT_FLOAT_EQ(Value(all->colorTrack.get(), 0, 1), 0.5f);
    EXPECT_FLOAT_EQ(Value(all->fovTrack.get(), 0), 45.0f);
    EXPECT_FLOAT_EQ(Value(all->rollTrack.get(), 0), 10.0f);
    EXPECT_FLOAT_EQ(Value(all->hotspotTrack.get(), 0), 20.0f);
    EXPECT_FLOAT_EQ(Value(all->falloffTrack.get(), 0), 30.0f);
    // The update at time 5 set hidden where the hide track reaches 1. At time 1 the track is only
    // at 0.2, and the node is shown.
    EXPECT_EQ(all->hidden, 1);
    ASSERT_TRUE(file->root->updateTree(1, 0, 0, 0));
    EXPECT_EQ(all->hidden, 0);
}

// The mapper turns scene time t into 10 - t for its children. At time 2 the child's track is read
// at 8 and gives x = 8, while the sibling reads time 2 and gives x = 2.
TEST_F(Text3D, ATimeMapperRetimesItsChildrenButNotItsSiblings) {
    auto file = Load(
        "scene 10 {\n"
        "  object timemapper \"Map\" {\n"
        "    mapper linear 10 to 0\n"
        "    object temporary \"Child\" { parameter { position linear (0, 0, 0) to (10, 0, 0) } }\n"
        "  }\n"
        "  object temporary \"Sibling\" { parameter { position linear (0, 0, 0) to (10, 0, 0) } }\n"
        "}\n");
    ASSERT_TRUE(file) << Log();
    ASSERT_TRUE(file->root->updateTree(2, 0, 0, 0));
    EXPECT_FLOAT_EQ(file->findObject("Child")->worldMatrix.m[0][3], 8.0f);
    EXPECT_FLOAT_EQ(file->findObject("Sibling")->worldMatrix.m[0][3], 2.0f);
}

// Material names match regardless of case, so "GLASS" replaces "Glass". The merged file brings
// "Wood", which the later "wood" replaces. Tri's face must then point at the replacing material,
// with its green diffuse.
TEST_F(Text3D, AMaterialDefinedTwiceKeepsTheSecondAndItsFacesFollow) {
    auto file = Load(
        "scene 10 {\n"
        "  material \"Glass\" { transparency 0.5 }\n"
        "  material \"GLASS\" { transparency 0.25 }\n"
        "  object merge { file \"small\" suffix none }\n"
        "  material \"wood\" { diffuse (0, 1, 0) }\n"
        "}\n");
    ASSERT_TRUE(file) << Log();
    EXPECT_TRUE(Logged("added material \"Glass\"")) << Log();
    EXPECT_TRUE(Logged("replaced material \"GLASS\"")) << Log();
    EXPECT_TRUE(Logged("replaced material \"wood\"")) << Log();
    int glasses = 0;
    // Counting both spellings proves that the replacement left one material, not two.
    for (const auto& material : file->materials) glasses += material->name == "Glass" || material->name == "GLASS";
    EXPECT_EQ(glasses, 1);
    EXPECT_FLOAT_EQ(file->findMaterial("glass")->transparency, 0.25f);
    auto* tri = dynamic_cast<c3Dmesh*>(file->findObject("Tri"));
    ASSERT_TRUE(tri && !tri->faces.empty());
    EXPECT_EQ(tri->faces[0].material, file->findMaterial("Wood"));
    EXPECT_FLOAT_EQ(tri->faces[0].material->diffuse[1], 1.0f);
    EXPECT_FLOAT_EQ(tri->faces[0].material->diffuse[0], 0.0f);
}

// No suffix and "suffix none" keep the merged names. "default" appends a dot and the file name,
// and a quoted suffix is appended as it stands. A later "suffix none" overrides an earlier quoted
// one.
TEST_F(Text3D, MergedScenesTakeTheirSuffixOnNodesAndMaterials) {
    struct Case {
        const char* suffix;  // the merge statement's words after `file "small"`
        const char* tri;     // the mesh's name in the file
        const char* wood;    // the material's name in the file
    } cases[] = {
        {"", "Tri", "Wood"},
        {"suffix none", "Tri", "Wood"},
        {"suffix default", "Tri.small", "Wood.small"},
        {"suffix \"-1\"", "Tri-1", "Wood-1"},
        {"suffix \"-1\" suffix none", "Tri", "Wood"},
    };
    for (const Case& c : cases) {
        auto file = Load(std::string("scene 10 { object merge { file \"small\" ") + c.suffix + " } }");
        ASSERT_TRUE(file) << c.suffix << "\n" << Log();
        c3Dobject* tri = file->findObject(c.tri);
        ASSERT_TRUE(tri) << c.suffix;
        EXPECT_EQ(tri->name, c.tri);
        EXPECT_TRUE(file->findMaterial(c.wood)) << c.suffix;
        auto* mesh = dynamic_cast<c3Dmesh*>(tri);
        ASSERT_TRUE(mesh && !mesh->faces.empty());
        // Renamed faces must point at the renamed material, not at one of the old name.
        EXPECT_EQ(mesh->faces[0].material, file->findMaterial(c.wood)) << c.suffix;
    }
    // The merged scene has gone back to the collector: nothing holds it.
    EXPECT_EQ(demo.FindCollector("3DS")->Count(), 0);
}

// The same file is merged twice, once attached under Holder and once at the top. Each copy's
// nodes, including the camera's target, take its own suffix. The cameras list holds both cameras
// in merge order.
TEST_F(Text3D, MergingAnAnimationTwiceGivesEachCopyItsOwnNodesCamerasAndTargets) {
    auto file = Load(
        "scene 100 {\n"
        "  object temporary \"Holder\" { }\n"
        "  attach to \"Holder\" : merge { file \"small\" suffix \".one\" }\n"
        "  object merge { file \"small\" suffix \".two\" }\n"
        "}\n");
    ASSERT_TRUE(file) << Log();
    const std::vector<std::string> tree = {"  Holder", "    Tri.one", "    Cam.one", "    Cam.target.one",
                                           "  Tri.two", "  Cam.two", "  Cam.target.two"};
    EXPECT_EQ(Tree(), tree) << Log();
    ASSERT_EQ(file->cameras.size(), 2u);
    EXPECT_EQ(file->cameras[0]->name, "Cam.one");
    EXPECT_EQ(file->cameras[1]->name, "Cam.two");
    EXPECT_EQ(file->findObject("Tri.one")->parent, file->findObject("Holder"));
    // Every node has a serial of its own, and so does every material.
    std::map<i32, int> serials;
    // Any count above 1 would show a serial shared between two nodes or materials of the merged
    // copies.
    file->forEachNode([&](c3Dobject& node) { serials[node.serial]++; });
    for (const auto& material : file->materials) serials[material->serial]++;
    for (const auto& [serial, count] : serials) EXPECT_EQ(count, 1) << serial;
    // Each camera looks at its own copy's target, also in a copy of the file.
    auto copy = file->clone();
    ASSERT_TRUE(copy);
    // The same links must hold in the clone, which must also stay a text scene.
    for (c3Dfile* scene : {static_cast<c3Dfile*>(file.get()), copy.get()}) {
        for (const char* suffix : {".one", ".two"}) {
            auto* camera = dynamic_cast<c3DScamera*>(scene->findObject((std::string("Cam") + suffix).c_str()));
            ASSERT_TRUE(camera);
            EXPECT_EQ(camera->target.target, scene->findObject((std::string("Cam.target") + suffix).c_str()));
        }
        EXPECT_TRUE(dynamic_cast<cText3Dfile*>(scene));
    }
}

// "SELF" matches self, so a direct self-merge is caught at its statement. For "a", the loop a → b
// (whose description points to bb) → a is reported in bb. Then a reports that it could not load b.
// No partial scene stays in the collector.
TEST_F(Text3D, ScenesThatMergeThemselvesFailInsteadOfLoopingForEver) {
    files["3ds\\a.T3D"] = "scene 1 { object merge { file \"b\" } }";
    files["3ds\\b.dsc"] = "animation t3d \"bb\" { }";
    files["3ds\\bb.T3D"] = "scene 1 { object temporary \"x\" { } object merge { file \"a\" } }";
    files["3ds\\a.dsc"] = "animation t3d \"a\" { }";
    files["3ds\\self.dsc"] = "animation t3d \"self\" { }";
    files["3ds\\self.T3D"] = "scene 1 {\n object merge { file \"SELF\" } }";
    log.clear();
    EXPECT_FALSE(GetDemoAnimation(&demo, "self"));
    EXPECT_TRUE(Logged("3ds\\self.T3D(2,17) Scene \"SELF\" merges itself!")) << Log();
    log.clear();
    EXPECT_FALSE(GetDemoAnimation(&demo, "a"));
    EXPECT_TRUE(Logged("3ds\\bb.T3D(1,51) Scene \"a\" merges itself!")) << Log();
    EXPECT_TRUE(Logged("3ds\\a.T3D(1,26) Could not load scene \"b\"!")) << Log();
    EXPECT_EQ(demo.FindCollector("3DS")->Count(), 0);

    // Distinct scenes merging each other: sixteen levels load, the seventeenth does not.
    for (int i = 0; i <= 17; i++) {
        // Scene s_i merges s_{i+1}, and s17 is a plain leaf.
        const std::string name = "s" + std::to_string(i), next = "s" + std::to_string(i + 1);
        files["3ds\\" + name + ".dsc"] = "animation t3d \"" + name + "\" { }";
        files["3ds\\" + name + ".T3D"] = i == 17 ? "scene 1 { object temporary \"leaf\" { } }"
                                                  : "scene 1 { object merge { file \"" + next + "\" } }";
    }
    log.clear();
    // Loading s1 opens s1 through s17, seventeen files, so the load fails at s17.
    EXPECT_FALSE(GetDemoAnimation(&demo, "s1"));
    EXPECT_TRUE(Logged("Could not load 3ds\\s17.T3D: scenes are merged more than 16 levels deep!")) << Log();
    EXPECT_EQ(demo.FindCollector("3DS")->Count(), 0);
    // Starting at s2, the chain is s2 to s17, sixteen levels, which loads.
    EXPECT_TRUE(GetDemoAnimation(&demo, "s2")) << Log();
}

TEST_F(Text3D, NestingDeeperThanTheTreeWalksGoIsAnError) {
    const int depth = kMaxNodeDepth;
    std::string nested;
    // The string nests kMaxNodeDepth objects, each inside the previous one, all named "n".
    for (int i = 0; i < depth; i++) nested += "object temporary \"n\" { ";
    for (int i = 0; i < depth; i++) nested += "} ";
    // The deepest allowed tree loads; one more level, in the definition or by attaching, fails.
    ASSERT_TRUE(Load("scene 1 { " + nested + " }")) << Log().substr(0, 400);
    EXPECT_FALSE(Load("scene 1 { object temporary \"top\" { " + nested + "} }"));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.find("Objects are nested more than 256 levels deep!") != std::string::npos;
    })) << Log();
    std::string chain = "scene 1 { object temporary \"0\" { }";
    for (int i = 1; i < depth; i++)
        chain += " attach to \"" + std::to_string(i - 1) + "\" : temporary \"" + std::to_string(i) + "\" { }";
    // Each node is attached under the one before it, which builds the same depth by attachment
    // instead of by nesting.
    ASSERT_TRUE(Load(chain + " }")) << Log().substr(0, 400);
    EXPECT_FALSE(Load(chain + " attach to \"255\" : temporary \"deep\" { } }"));
    // The whole chain is one line, so the error's column points into that line at the final attach
    // statement.
    EXPECT_TRUE(Logged("3ds\\test.T3D(1,9508) Objects are nested more than 256 levels deep!")) << log.back();
}

// The description file names the text scene and redefines "paint". Its diffuse must win over the
// scene's own red, and the replacement is logged. The lookups of "node" and "Paint" ignore case.
TEST_F(Text3D, DescriptionFilesLoadTextScenesAndOverrideTheirMaterials) {
    files["3ds\\text.T3D"] =
        "scene 10 { material \"Paint\" { diffuse (1, 0, 0) } object temporary \"Node\" { } }";
    files["3ds\\text.dsc"] = "animation t3d \"text\" { material \"paint\" { diffuse (0, 0, 1) } }";
    log.clear();
    c3Dfile* scene = GetDemoAnimation(&demo, "text");
    ASSERT_TRUE(scene) << Log();
    EXPECT_TRUE(dynamic_cast<cText3Dfile*>(scene));
    EXPECT_TRUE(scene->findObject("node"));
    EXPECT_FLOAT_EQ(scene->findMaterial("Paint")->diffuse[2], 1.0f);
    EXPECT_TRUE(Logged("replaced material \"paint\" in animation!")) << Log();
}
