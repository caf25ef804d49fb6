// Small fixed test demos: the files of a folder under tests/data packed into a data file with
// the generator's scene "planets" and its textures, played by the viewer in a fresh directory,
// and their captured frames compared with golden ones.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "deriv/derivwriter.h"
#include "gen/imagewrite.h"
#include "gen/pictures.h"
#include "gen/planets.h"
#include "gen/scene3ds.h"
#include "testutil.h"

namespace testdemo {

namespace fs = std::filesystem;

inline std::string Bytes(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The files below source by their names in the archive.
inline std::map<std::string, std::string> MembersOf(const fs::path& source) {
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

// The files below source with the scene "planets" and the textures it and its flares use.
inline std::map<std::string, std::string> MembersWithPlanets(const fs::path& source) {
    std::map<std::string, std::string> members = MembersOf(source);
    members["3ds\\planets.3ds"] = Bytes(gen::Encode3ds(gen::PlanetsScene()));
    members["textures\\planet.pcx"] = Bytes(gen::EncodePcx24(gen::PlanetTexture(256)));
    members["textures\\lava.pcx"] = Bytes(gen::EncodePcx24(gen::LavaTexture(256)));
    members["textures\\chrome.pcx"] = Bytes(gen::EncodePcx24(gen::ChromeTexture(256)));
    members["textures\\particle.tga"] = Bytes(gen::EncodeTga32(gen::ParticleTexture(64)));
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
    // The PNG frames a capture wrote to the folder.
    size_t FrameCount(const std::string& folder) const {
        size_t frames = 0;
        for (const auto& entry : fs::directory_iterator(dir.path() / folder)) frames += entry.path().extension() == ".png";
        return frames;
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

// The demo passes its check without a word on standard error.
inline void ExpectCleanCheck(const std::map<std::string, std::string>& members) {
    DemoDir demo(members);
    auto result = demo.Run({"--check"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

// A piece of a member's text, what it becomes, and the line the check then reports.
struct Breakage {
    const char* text;
    const char* replacement;
    const char* report;
};

// With each breakage made in the member, the check fails (status 2) and reports its line.
inline void ExpectBrokenChecks(const std::map<std::string, std::string>& members, const std::string& member,
                               const std::vector<Breakage>& breakages) {
    for (const Breakage& b : breakages) {
        std::map<std::string, std::string> broken = members;
        std::string& text = broken[member];
        const size_t at = text.find(b.text);
        ASSERT_NE(at, std::string::npos) << b.text;
        text.replace(at, std::string(b.text).size(), b.replacement);
        DemoDir demo(broken);
        auto result = demo.Run({"--check"});
        EXPECT_EQ(result.status, 2) << b.report;
        EXPECT_NE(result.err.find(std::string(b.report) + "\n"), std::string::npos) << result.err;
    }
}

struct Shot {
    int frame;
    const char* golden;
};

// Played headless at fps with every frame captured, the demo ends after frames frames and
// shows the golden frames of folder.
inline void ExpectPlaysWithGoldenFrames(const std::map<std::string, std::string>& members, int fps, size_t frames,
                                        const std::string& folder, const std::vector<Shot>& shots) {
    DemoDir demo(members);
    auto result = demo.Run({"--headless", "--fps", std::to_string(fps), "--capture", "frames"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(demo.FrameCount("frames"), frames) << "the run ends where the demo ends";
    for (const Shot& shot : shots) ExpectGoldenFrame(demo.dir.path() / "frames" / FrameName(shot.frame), folder, shot.golden);
}

}  // namespace testdemo
