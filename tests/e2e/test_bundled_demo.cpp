// The bundled sample demo: it passes its own check, and a headless run shows pictures that
// change and plays its music all the way through.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "testutil.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::RunProgram;

namespace {

const std::string kViewer = testutil::BuiltProgram("zelt2view");
const fs::path kDemoDir = ZELT_DEMO_DIR;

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
