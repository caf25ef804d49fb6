// The bundled sample demo: it passes its own check, and a headless run shows pictures that
// change and plays its music all the way through.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "testdemo.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::RunProgram;

namespace {

const std::string kViewer = testutil::BuiltProgram("zelt2view");
const fs::path kDemoDir = ZELT_DEMO_DIR;

// The bundled demo's frame at 64 s, in its Text3D part, with its scene file text3d.T3D.
testutil::RgbImage FrameAt64(const std::string& text3d) {
    std::map<std::string, std::string> members = testdemo::MembersOf(kDemoDir / "data-src");
    members["3ds\\text3d.T3D"] = text3d;
    testdemo::DemoDir demo(members);
    auto result = demo.Run({"--headless", "--start", "64", "--frames", "1", "--capture", "frames"});
    testutil::RgbImage frame;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(testutil::ReadPng(demo.dir.path() / "frames" / testdemo::FrameName(0), frame));
    return frame;
}

size_t PixelsApart(const testutil::RgbImage& a, const testutil::RgbImage& b) {
    size_t apart = 0;
    for (size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3)
        apart += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    return apart;
}

}  // namespace

TEST(BundledDemo, PassesItsCheck) {
    ASSERT_TRUE(fs::exists(kDemoDir / "demo.dat"));
    auto result = RunProgram({kViewer, "--check"}, kDemoDir);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

TEST(BundledDemo, PicturesChangeAndTheMusicPlays) {
    testutil::TempDir out;
    auto result = RunProgram({kViewer, "--headless", "--fps", "2", "--capture", (out.path() / "frames").string(),
                              "--wav", (out.path() / "sound.wav").string()},
                             kDemoDir);
    ASSERT_EQ(result.status, 0) << result.err;

    // A frame every half second over the whole show: most of them differ from each other,
    // and the middle of the show is never black.
    std::set<std::string> distinct;
    size_t frames = 0, dark = 0;
    for (auto& entry : fs::directory_iterator(out.path() / "frames")) {
        frames++;
        testutil::RgbImage image;
        ASSERT_TRUE(testutil::ReadPng(entry.path(), image));
        distinct.insert(std::string(image.rgb.begin(), image.rgb.end()));
        unsigned long long sum = 0;
        for (unsigned char c : image.rgb) sum += c;
        if (sum < image.rgb.size() * 4) dark++;
    }
    EXPECT_GT(frames, 100u) << "the show lasts about a minute";
    EXPECT_GT(distinct.size(), frames / 2);
    EXPECT_LT(dark, 6u) << "only the first and last fades are dark";

    // The music is heard in every second of the show but the last.
    std::string wav = ReadFile(out.path() / "sound.wav");
    ASSERT_GT(wav.size(), 44u);
    size_t samples = (wav.size() - 44) / 2;
    const size_t perSecond = 44100 * 2;
    EXPECT_NEAR(double(samples) / perSecond, double(frames) / 2, 0.01);
    size_t quiet = 0;
    for (size_t second = 0; second + 1 < samples / perSecond; second++) {
        double energy = 0;
        for (size_t i = second * perSecond; i < (second + 1) * perSecond; i++) {
            int16_t v;
            std::memcpy(&v, wav.data() + 44 + i * 2, 2);
            energy += double(v) * v;
        }
        if (std::sqrt(energy / perSecond) < 300) quiet++;
    }
    EXPECT_EQ(quiet, 0u);
}

// Particles write no depth, so a mesh drawn after them covers them: the Text3D part's particle
// systems come after the meshes they fly in front of. Its frame at 64 s, where snow and sparks
// fly in front of the planet and the knot, is the frame of the same scene with the particles
// drawn last, and not the one without them.
TEST(BundledDemo, TheText3DPartShowsItsParticlesInFrontOfItsMeshes) {
    const std::string scene = ReadFile(kDemoDir / "data-src" / "3ds" / "text3d.T3D");
    const std::string merge = "object merge { file \"particles\" suffix default }";
    const size_t at = scene.find(merge);
    ASSERT_NE(at, std::string::npos);
    std::string without = scene;
    without.erase(at, merge.size());
    std::string last = without;
    last.insert(last.rfind('}'), "attach to \"Stage\" : merge { file \"particles\" suffix default }\n");

    const testutil::RgbImage frame = FrameAt64(scene);
    EXPECT_EQ(PixelsApart(frame, FrameAt64(last)), 0u);
    EXPECT_GT(PixelsApart(frame, FrameAt64(without)), 10000u);
}
