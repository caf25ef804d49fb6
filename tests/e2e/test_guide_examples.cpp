// The complete examples of the authors' guide's Text3D chapter: in each section, the fenced
// blocks whose first line is a comment naming a member (`// 3ds\orbit.T3D`) are files of one
// demo. Packed with the bundled demo's files, each such demo passes its check.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "testdemo.h"

namespace fs = std::filesystem;

namespace {

const fs::path kGuide = fs::path(ZELT_SOURCE_DIR) / ".." / "docs" / "authoring.md";
const fs::path kDemoFiles = fs::path(ZELT_DEMO_DIR) / "data-src";

// Section heading -> member name -> text, for the chapter that starts with the heading.
std::map<std::string, std::map<std::string, std::string>> ExampleFiles(const std::string& chapter) {
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::istringstream guide(testutil::ReadFile(kGuide));
    const std::regex header(R"(^// ([A-Za-z0-9_]+\\[A-Za-z0-9_.]+)\s*$)");
    std::string line, section, member, text;
    bool inChapter = false, inBlock = false;
    while (std::getline(guide, line)) {
        if (line.starts_with("## ")) inChapter = line == chapter;
        if (!inChapter) continue;
        if (line.starts_with("### ")) section = line;
        if (line.starts_with("```")) {
            if (inBlock && !member.empty()) sections[section][member] = text;
            inBlock = !inBlock;
            member.clear();
            text.clear();
            continue;
        }
        if (!inBlock) continue;
        std::smatch match;
        if (text.empty() && member.empty() && std::regex_match(line, match, header)) member = match[1];
        text += line + "\n";
    }
    return sections;
}

}  // namespace

TEST(GuideExamples, Text3DExamplesPassTheirCheck) {
    if (!fs::exists(kDemoFiles)) GTEST_SKIP() << "the bundled demo's files are not built: " << kDemoFiles;
    const auto sections = ExampleFiles("## 10. Text3D scenes");
    ASSERT_TRUE(sections.count("### Scene files")) << "the scene files section has its example";
    for (const auto& [section, files] : sections) {
        std::string script;
        for (const auto& [name, text] : files)
            if (name.starts_with("scripts\\")) script = name;
        if (script.empty()) continue;
        script.replace(script.find('\\'), 1, "\\\\");  // a string of the collection's script
        std::map<std::string, std::string> members = testdemo::MembersOf(kDemoFiles);
        for (const auto& [name, text] : files) members[name] = text;
        members["demo.ini"] = "demo example { title \"example\"; file \"" + script + "\"; }\n" +
                              "main ( ) { title \"example\"; resolution 320, 240; demo example; }\n";
        testdemo::DemoDir demo(members);
        auto result = demo.Run({"--check"});
        EXPECT_EQ(result.status, 0) << section << "\n" << result.err;
        EXPECT_EQ(result.err, "") << section;
    }
}

// The example of a scene without a camera or lights shows its shapes from the first frame on.
TEST(GuideExamples, ASceneWithoutACameraShowsThroughCameraAuto) {
    if (!fs::exists(kDemoFiles)) GTEST_SKIP() << "the bundled demo's files are not built: " << kDemoFiles;
    const auto sections = ExampleFiles("## 10. Text3D scenes");
    const auto example = sections.find("### A scene without a camera");
    ASSERT_NE(example, sections.end());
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
