// The particle test demo: the scene script of tests/data/particles puts a firework, a splash
// and snow over the generator's scene "planets". It passes its check, plays headless to its
// end and shows the golden frames; a broken particle statement fails the check at its place.
#include <gtest/gtest.h>

#include <map>

#include "testdemo.h"

namespace fs = std::filesystem;
using testdemo::DemoDir;

namespace {

const fs::path kSource = fs::path(ZELT_TEST_DATA) / "particles";

// The demo runs 2 seconds; 4 frames a second keep the run short.
constexpr int kFps = 4;
constexpr size_t kFrames = 2 * kFps;

std::map<std::string, std::string> DemoMembers() { return testdemo::MembersWithPlanets(kSource); }

}  // namespace

TEST(ParticleDemo, PassesItsCheck) {
    testdemo::ExpectCleanCheck(DemoMembers());
}

// The first rocket bursting over the knot while the fountain rises (0.5 s), and the second
// rocket's burst with the fountain falling back (1.5 s); the snow falls throughout.
TEST(ParticleDemo, PlaysToItsEndWithTheGoldenFrames) {
    testdemo::ExpectPlaysWithGoldenFrames(DemoMembers(), kFps, kFrames, "particles", {{2, "burst"}, {6, "second_burst"}});
}

// The bundled demo's particle scene, merged with the planets in place of the test scene,
// passes the check and plays.
TEST(ParticleDemo, TheBundledParticleSceneLoadsAndPlays) {
    const fs::path bundled = fs::path(ZELT_SOURCE_DIR) / ".." / "demo" / "3ds";
    std::map<std::string, std::string> members = DemoMembers();
    members["3ds\\particles.T3D"] = testutil::ReadFile(bundled / "particles.T3D");
    members["3ds\\particles.dsc"] = testutil::ReadFile(bundled / "particles.dsc");
    members["3ds\\sparks.T3D"] =
        "scene 200 { object merge { file \"planets\" suffix none } object merge { file \"particles\" suffix none } }";
    testdemo::ExpectCleanCheck(members);
    DemoDir demo(members);
    auto result = demo.Run({"--headless", "--fps", std::to_string(kFps), "--capture", "frames"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(demo.FrameCount("frames"), kFrames);
}

TEST(ParticleDemo, ABrokenParticleStatementFailsTheCheckAtItsPlace) {
    testdemo::ExpectBrokenChecks(DemoMembers(), "3ds\\sparks.T3D", {
        {"particle count 400", "particle count 0", "3ds\\sparks.T3D(7,9) Particle count must be 1 or greater!"},
        {"fade factor 0.3", "fade 0.3", "3ds\\sparks.T3D(23,0) \"factor\" expected!"},
        {"creator ScatteredSB", "creator Spread", "3ds\\sparks.T3D(7,0) Creator expected (default, Scattered or ScatteredSB)!"},
    });
}
