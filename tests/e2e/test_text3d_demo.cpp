// The Text3D test demo: the scene script of tests/data/text3d merges the generator's scene
// "planets" with a suffix below a time mapper and a turning stage; its description file
// recolours a merged material. It passes its check, plays headless to its end and shows the
// golden frames; a broken scene script fails the check at its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "testdemo.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = fs::path(ZELT_TEST_DATA) / "text3d";

// The demo runs 2 seconds; 4 frames a second keep the run short.
constexpr int kFps = 4;
constexpr size_t kFrames = 2 * kFps;

std::map<std::string, std::string> DemoMembers() { return testdemo::MembersWithPlanets(kSource); }

}  // namespace

TEST(Text3DDemo, PassesItsCheck) {
    testdemo::ExpectCleanCheck(DemoMembers());
}

// The merged camera at the drifting focus (0.25 s), and at its own target late in the
// backwards-running orbit (1.5 s), with the recoloured moon.
TEST(Text3DDemo, PlaysToItsEndWithTheGoldenFrames) {
    testdemo::ExpectPlaysWithGoldenFrames(DemoMembers(), kFps, kFrames, "text3d", {{1, "focus"}, {6, "own_target"}});
}

TEST(Text3DDemo, ABrokenSceneFailsTheCheckAtItsPlace) {
    testdemo::ExpectBrokenChecks(
        DemoMembers(), "3ds\\orbit.T3D",
        {{"suffix default", "suffix deflt", "3ds\\orbit.T3D(9,49) Error 102 occured: '\"' expected!"},
         {"object temporary \"Focus\"", "attach to \"Planet\" : temporary \"Focus\"",
          "3ds\\orbit.T3D(12,3) Object \"Planet\" not found!"}});
}
