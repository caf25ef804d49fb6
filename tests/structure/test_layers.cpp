// The include rules hold for the player's sources, and the check finds each kind of breach.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "layers.h"

namespace fs = std::filesystem;

// Checks the real sources at ZELT_SOURCE_DIR, a path the build supplies; all breaches are joined
// one per line so a failing run shows every one of them at once.
TEST(Layers, SourcesIncludeOnlyDownward) {
    std::vector<std::string> problems = CheckLayers(ZELT_SOURCE_DIR);
    std::string all;
    for (const std::string& p : problems) all += p + "\n";
    EXPECT_TRUE(problems.empty()) << all;
}

class LayersFixture : public ::testing::Test {
protected:
    // Builds a tree that keeps every rule. As the expected messages show, layers.txt lists layers
    // from the bottom up, and a line with two folders puts both on one layer. A header line names
    // a system header a layer may include, contract names the only engine3d header other folders
    // may include, and forbid bans one header for one folder.
    void SetUp() override {
        // The random seed and the test's name make the directory differ between tests and between
        // runs.
        root_ = fs::temp_directory_path() / ("layers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run left, and lets EachBreachIsNamed call SetUp again to get a
        // fresh tree.
        fs::remove_all(root_);
        Write("layers.txt",
              "layer base\nlayer platform\nlayer engine3d/model\nlayer engine3d/draw\nlayer engine3d\n"
              "layer effects2d sound\nlayer app\nheader zlib.h base\n"
              "contract engine3d engine3d/engine3d.h\nforbid engine3d platform/window.h\n");
        Write("base/types.h", "#pragma once\n#include <cstdint>\n#include <zlib.h>\n");
        Write("platform/window.cpp", "#include <SDL.h>\n#include \"base/types.h\"\n");
        Write("app/main.cpp", "#include \"platform/window.h\"\n#include \"sound/sample.h\"\n");
        Write("engine3d/engine3d.h", "#include \"engine3d/model/node.h\"\n");
        Write("engine3d/draw/drawer.cpp", "#include \"engine3d/model/node.h\"\n#include \"base/types.h\"\n");
        // sound sits above engine3d and reaches it only through the contract header, so this line
        // passes.
        Write("sound/scene.cpp", "#include \"engine3d/engine3d.h\"\n");
    }
    void TearDown() override { fs::remove_all(root_); }
    void Write(const std::string& name, const std::string& text) {
        fs::create_directories((root_ / name).parent_path());
        // The stream is a temporary, so the file is closed and complete before CheckLayers reads
        // it.
        std::ofstream(root_ / name) << text;
    }
    std::string Problems() {
        std::string all;
        for (const std::string& p : CheckLayers(root_.string())) all += p + "\n";
        return all;
    }
    fs::path root_;
};

TEST_F(LayersFixture, ATreeThatKeepsTheRulesPasses) { EXPECT_EQ(Problems(), ""); }

TEST_F(LayersFixture, EachBreachIsNamed) {
    const struct {
        const char* file;
        const char* text;
        const char* expected;
    } cases[] = {
        {"base/log.cpp", "#include \"platform/window.h\"\n",
         "base/log.cpp:1: \"platform/window.h\" points up, from base to platform"},
        {"effects2d/blob.cpp", "#include <SDL.h>\n", "effects2d/blob.cpp:1: <SDL.h> belongs behind the platform folder"},
        {"app/x.cpp", "#include <unistd.h>\n", "app/x.cpp:1: <unistd.h> belongs behind the platform folder"},
        {"gui/dialog.cpp", "", "gui/dialog.cpp: the folder gui has no layer in layers.txt"},
        {"effects2d/scene.cpp", "#include \"engine3d/draw/drawer3d.h\"\n",
         "effects2d/scene.cpp:1: \"engine3d/draw/drawer3d.h\" is inside engine3d; include engine3d/engine3d.h"},
        {"sound/x.h", "#include \"engine3d/model/node.h\"\n",
         "sound/x.h:1: \"engine3d/model/node.h\" is inside engine3d; include engine3d/engine3d.h"},
        {"engine3d/model/node.cpp", "#include \"engine3d/draw/drawer.h\"\n",
         "engine3d/model/node.cpp:1: \"engine3d/draw/drawer.h\" points up, from engine3d/model to engine3d/draw"},
        {"engine3d/shapes/spike.cpp", "", "engine3d/shapes/spike.cpp: the folder engine3d/shapes has no layer in layers.txt"},
        {"engine3d/draw/drawer.cpp", "#include \"platform/window.h\"\n",
         "engine3d/draw/drawer.cpp:1: engine3d must not include \"platform/window.h\""},
    };
    for (const auto& c : cases) {
        // SetUp empties and rewrites the tree, so each case's file is checked alone and yields
        // exactly its one message.
        SetUp();
        Write(c.file, c.text);
        EXPECT_EQ(Problems(), std::string(c.expected) + "\n") << c.file;
    }
}

TEST_F(LayersFixture, FoldersOfOneLayerMustNotIncludeEachOther) {
    // effects2d and sound share a layer; one include between them is allowed.
    Write("effects2d/blob.cpp", "#include \"sound/sample.h\"\n");
    EXPECT_EQ(Problems(), "");
    Write("sound/sample.h", "#include \"effects2d/blob.h\"\n");
    // Once sound includes back, the cycle is named as a path that returns to its first folder.
    EXPECT_EQ(Problems(), "folders include each other: sound -> effects2d -> sound\n");
}
