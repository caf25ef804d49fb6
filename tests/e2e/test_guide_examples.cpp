// The complete examples of the authors' guide: in each section, the fenced blocks whose first
// line is a comment naming a member (`// 3ds\orbit.T3D`, `// scripts\first.zs`, `// demo.ini`)
// are files of one demo. Packed with the bundled demo's files, each such demo passes its check,
// and one with 3D scenes plays a few frames headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testdemo.h"

namespace fs = std::filesystem;

namespace {

const fs::path kGuide = fs::path(ZELT_SOURCE_DIR) / ".." / "docs" / "authoring.md";
const fs::path kDemoFiles = fs::path(ZELT_DEMO_DIR) / "data-src";

using Files = std::map<std::string, std::string>;

struct Guide {
    std::map<std::string, Files> sections;  // "## chapter / ### section" -> member -> text
    std::vector<std::string> misnamed;      // first lines that look like a member but are not one
};

// The marked blocks of the guide, by chapter and section.
Guide ReadGuide() {
    Guide guide;
    std::istringstream text(testutil::ReadFile(kGuide));
    const std::regex member(R"(^// ((?:[A-Za-z0-9_]+\\)?[A-Za-z0-9_]+\.(?:zs|dsc|T3D|ini))\s*$)");
    const std::regex lookalike(R"(^// \S+\.(zs|dsc|t3d|ini)\s*$)", std::regex::icase);
    std::string line, chapter, section, name, block;
    bool inBlock = false, firstLine = false;
    while (std::getline(text, line)) {
        if (!inBlock && line.starts_with("## ")) chapter = line, section.clear();
        if (!inBlock && line.starts_with("### ")) section = line;
        if (line.starts_with("```")) {
            if (inBlock && !name.empty()) guide.sections[chapter + " / " + section][name] = block;
            inBlock = !inBlock;
            firstLine = inBlock;
            name.clear();
            block.clear();
            continue;
        }
        if (!inBlock) continue;
        if (firstLine) {
            std::smatch match;
            if (std::regex_match(line, match, member)) {
                name = match[1];
            } else if (std::regex_match(line, lookalike)) {
                guide.misnamed.push_back(line);
            }
            firstLine = false;
        }
        block += line + "\n";
    }
    return guide;
}

// A script that shows each scene of a section that brings scenes but no script.
std::string SceneViewer(const std::vector<std::string>& scenes) {
    std::string entries;
    for (size_t i = 0; i < scenes.size(); i++)
        entries += "    entry " + std::to_string(i) + " : 1 : view3D { use \"" + scenes[i] +
                   "\"; clearzbuffer; frames linear 0 to 10; draw all; }\n";
    const std::string length = std::to_string(scenes.size());
    return "pipeline scenes {\n" + entries + "}\nsequence s { length " + length + "; relative length " + length +
           "; pipeline scenes; }\nmain ( ) { sequence s; eod " + length + "; }\n";
}

// A section's examples as a demo: its files over the bundled demo's, and a collection with one
// demo per script of the section (or the section's own demo.ini).
struct ExampleDemo {
    Files members;
    std::vector<std::string> demos;  // the demos to play
    bool threeD = false;             // the section brings a scene or a description file
};

ExampleDemo MakeExampleDemo(const Files& files) {
    ExampleDemo example;
    example.members = testdemo::MembersOf(kDemoFiles);
    std::vector<std::string> scripts, scenes;
    for (const auto& [name, text] : files) {
        example.members[name] = text;
        if (name.starts_with("scripts\\")) scripts.push_back(name);
        if (name.starts_with("3ds\\")) example.threeD = true;
        if (name.starts_with("3ds\\") && name.ends_with(".dsc")) scenes.push_back(name.substr(4, name.size() - 8));
    }
    if (files.count("demo.ini")) return example;
    if (scripts.empty() && !scenes.empty()) {
        scripts.push_back("scripts\\guide_scenes.zs");
        example.members[scripts.back()] = SceneViewer(scenes);
    }
    std::string collection, list;
    for (std::string script : scripts) {
        const std::string demo = "example" + std::to_string(example.demos.size() + 1);
        script.replace(script.find('\\'), 1, "\\\\");  // a string of the collection's script
        collection += "demo " + demo + " { title \"" + demo + "\"; file \"" + script + "\"; }\n";
        list += " demo " + demo + ";";
        example.demos.push_back(demo);
    }
    example.members["demo.ini"] = collection + "main ( ) { title \"examples\"; resolution 320, 240;" + list + " }\n";
    return example;
}

}  // namespace

TEST(GuideExamples, EveryMemberCommentNamesAMember) {
    const Guide guide = ReadGuide();
    for (const std::string& line : guide.misnamed) ADD_FAILURE() << "not a member's name: " << line;
}

// Each chapter's complete examples pass the check with the bundled demo's files, and those with
// 3D scenes play their first frames. Sections listed here must keep their marked examples.
TEST(GuideExamples, CompleteExamplesPassTheirCheckAndPlay) {
    if (!fs::exists(kDemoFiles)) GTEST_SKIP() << "the bundled demo's files are not built: " << kDemoFiles;
    const Guide guide = ReadGuide();
    for (const char* section : {"## 2. The collection: `demo.ini` / ", "## 9. 3D scenes / ### Description files",
                                "## 9. 3D scenes / ### view3D", "## 10. Text3D scenes / ### Scene files",
                                "## 10. Text3D scenes / ### Bezier surfaces, spikes and wobblers",
                                "## 10. Text3D scenes / ### Particle systems",
                                "## 10. Text3D scenes / ### A scene without a camera",
                                "## 10. Text3D scenes / ### Looking at a scene on its own: `zelt2view view`"})
        EXPECT_TRUE(guide.sections.count(section)) << "no marked example in " << section;
    const std::vector<std::string> check{"--check", "--strict"};
    for (const auto& [section, files] : guide.sections) {
        SCOPED_TRACE(section);
        const ExampleDemo example = MakeExampleDemo(files);
        testdemo::DemoDir demo(example.members);
        auto result = demo.Run(check);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        if (!example.threeD) continue;
        for (const std::string& name : example.demos) {
            result = demo.Run({"--demo", name, "--headless", "--fps", "4", "--frames", "3"});
            EXPECT_EQ(result.status, 0) << name << "\n" << result.err;
            EXPECT_EQ(result.err, "") << name;
        }
    }
}

// The example of a scene without a camera or lights shows its shapes from the first frame on.
TEST(GuideExamples, ASceneWithoutACameraShowsThroughCameraAuto) {
    if (!fs::exists(kDemoFiles)) GTEST_SKIP() << "the bundled demo's files are not built: " << kDemoFiles;
    const Guide guide = ReadGuide();
    const auto example = guide.sections.find("## 10. Text3D scenes / ### A scene without a camera");
    ASSERT_NE(example, guide.sections.end());
    std::map<std::string, std::string> members = testdemo::MembersOf(kDemoFiles);
    for (const auto& [name, text] : example->second) members[name] = text;
    members["demo.ini"] = "demo example { title \"example\"; file \"scripts\\\\gem.zs\"; }\n"
                          "main ( ) { title \"example\"; resolution 320, 240; demo example; }\n";
    testdemo::DemoDir demo(members);
    auto result = demo.Run({"--headless", "--fps", "2", "--frames", "3", "--capture", "frames"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    for (int frame = 0; frame < 3; frame++) {
        testutil::RgbImage picture;
        ASSERT_TRUE(testutil::ReadPng(demo.dir.path() / "frames" / testdemo::FrameName(frame), picture));
        const unsigned background = picture.Pixel(0, 0);
        int shown = 0;
        for (int y = 0; y < picture.height; y++)
            for (int x = 0; x < picture.width; x++) shown += picture.Pixel(x, y) != background;
        EXPECT_GT(shown, picture.width * picture.height / 20) << "frame " << frame;
        EXPECT_LT(shown, picture.width * picture.height / 2) << "frame " << frame;
        // The centre of the sphere is the middle of the picture: the star stands there.
        EXPECT_NE(picture.Pixel(picture.width / 2, picture.height / 2), background) << "frame " << frame;
    }
}

// The viewer's example, as its files lie on disk: the scene and its description file, each
// shown on its own, fill a good part of the picture and are lit.
TEST(GuideExamples, TheViewerShowsTheExampleScene) {
    const Guide guide = ReadGuide();
    const auto example = guide.sections.find("## 10. Text3D scenes / ### Looking at a scene on its own: `zelt2view view`");
    ASSERT_NE(example, guide.sections.end());
    testutil::TempDir dir;
    for (const auto& [name, text] : example->second) {
        std::string path = name;
        std::replace(path.begin(), path.end(), '\\', '/');
        testutil::WriteFile(dir.path() / path, text);
    }
    for (const char* file : {"3ds/lamp.T3D", "3ds/lamp.dsc"}) {
        auto result = testutil::RunProgram({testutil::BuiltProgram("zelt2view"), "view", file, "--capture", "frames",
                                            "--fps", "2", "--frames", "3"},
                                           dir.path());
        ASSERT_EQ(result.status, 0) << file << result.err;
        EXPECT_EQ(result.err, "") << file;
        testutil::RgbImage picture;
        ASSERT_TRUE(testutil::ReadPng(dir.path() / "frames" / testdemo::FrameName(2), picture));
        const unsigned background = picture.Pixel(0, 0);
        int shown = 0, bright = 0;
        for (int y = 0; y < picture.height; y++)
            for (int x = 0; x < picture.width; x++) {
                const unsigned p = picture.Pixel(x, y);
                shown += p != background;
                bright += (p >> 16) > 150 || ((p >> 8) & 0xFF) > 120;
            }
        EXPECT_GT(shown, picture.width * picture.height / 5) << file;
        EXPECT_GT(bright, shown / 2) << file << ": lit by the default lights";
        fs::remove_all(dir.path() / "frames");
    }
}

// The example that binds Escape: the first press skips to the credits, the second does nothing,
// and the demo ends with the credits.
TEST(GuideExamples, EscapeSkipsToTheCreditsOnce) {
    if (!fs::exists(kDemoFiles)) GTEST_SKIP() << "the bundled demo's files are not built: " << kDemoFiles;
    const Guide guide = ReadGuide();
    const auto example = guide.sections.find("## 4. The timeline / ### Handlers and keys");
    ASSERT_NE(example, guide.sections.end());
    testdemo::DemoDir demo(MakeExampleDemo(example->second).members);
    auto result = demo.Run({"--headless", "--fps", "2", "--capture", "frames", "--press", "1:ESCAPE", "--press",
                            "5:ESCAPE"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // 1 s of the show, then the 10 s of credits.
    ASSERT_EQ(demo.FrameCount("frames"), 22u);
    for (int frame : {0, 1, 2, 21}) {
        testutil::RgbImage picture;
        ASSERT_TRUE(testutil::ReadPng(demo.dir.path() / "frames" / testdemo::FrameName(frame), picture));
        EXPECT_EQ(picture.Pixel(0, 0), frame < 2 ? 0x0000FFu : 0xFF0000u) << "frame " << frame;
    }
}
