// Test demos packed from a folder of tests/data: their members by archive name, a data file
// of them in a fresh directory where the viewer runs, and captured frames compared with the
// golden ones.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "deriv/derivwriter.h"
#include "testutil.h"

namespace demotest {

namespace fs = std::filesystem;

inline std::string Bytes(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Every file below source, by its name in the archive ("3ds\\x.dsc").
inline std::map<std::string, std::string> FolderMembers(const fs::path& source) {
    std::map<std::string, std::string> members;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file()) continue;
        std::string name = entry.path().lexically_relative(source).generic_string();
        for (char& c : name)
            if (c == '/') c = '\\';
        members[name] = testutil::ReadFile(entry.path());
    }
    return members;
}

// The data file of these members in a fresh directory.
class DemoDir {
public:
    explicit DemoDir(const std::map<std::string, std::string>& members) {
        DerivWriter writer;
        for (const auto& [name, bytes] : members) writer.Add(name, std::vector<u8>(bytes.begin(), bytes.end()), 0);
        std::vector<u8> archive = writer.Finish();
        testutil::WriteFile(dir.path() / "demo.dat", std::string(archive.begin(), archive.end()));
    }
    testutil::RunResult Run(const std::vector<std::string>& options) {
        std::vector<std::string> command{testutil::BuiltProgram("zelt2view")};
        command.insert(command.end(), options.begin(), options.end());
        return testutil::RunProgram(command, dir.path());
    }
    testutil::TempDir dir;
};

inline std::string FrameName(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    return name;
}

// Compares a captured frame with tests/data/golden/FOLDER/NAME.png; with ZELT_UPDATE_GOLDEN=1
// in the environment stores it instead (look at it before checking it in).
inline void ExpectGoldenFrame(const fs::path& frame, const std::string& folder, const std::string& name) {
    const fs::path golden = fs::path(ZELT_TEST_DATA) / "golden" / folder / (name + ".png");
    const char* update = std::getenv("ZELT_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        fs::create_directories(golden.parent_path());
        fs::copy_file(frame, golden, fs::copy_options::overwrite_existing);
        return;
    }
    testutil::RgbImage want, got;
    ASSERT_TRUE(testutil::ReadPng(golden, want)) << golden;
    ASSERT_TRUE(testutil::ReadPng(frame, got)) << frame;
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    for (int y = 0; y < want.height; y++)
        for (int x = 0; x < want.width; x++)
            ASSERT_EQ(got.Pixel(x, y), want.Pixel(x, y)) << name << ": pixel " << x << "," << y;
}

// --check finds nothing wrong.
inline void ExpectCheckPasses(DemoDir& demo) {
    auto result = demo.Run({"--check"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

// A captured frame and the golden one it must equal.
struct Shot {
    int frame;
    const char* golden;
};

// Plays the demo headless at fps frames a second, capturing every frame: a clean run of
// frameCount frames (it ends where the demo ends) whose shots equal the golden frames of
// tests/data/golden/FOLDER.
inline void ExpectPlayedWithGoldenFrames(DemoDir& demo, int fps, size_t frameCount, const std::string& folder,
                                         const std::vector<Shot>& shots) {
    auto result = demo.Run({"--headless", "--fps", std::to_string(fps), "--capture", "frames"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    size_t frames = 0;
    for (const auto& entry : fs::directory_iterator(demo.dir.path() / "frames")) frames += entry.path().extension() == ".png";
    EXPECT_EQ(frames, frameCount) << "the run ends where the demo ends";
    for (const Shot& shot : shots) ExpectGoldenFrame(demo.dir.path() / "frames" / FrameName(shot.frame), folder, shot.golden);
}

}  // namespace demotest
