// The shapes test demo: tests/data/shapes shows a Bezier sheet, a spike and a rippling pond
// of a Text3D scene through the camera of the generator's scene "planets", merged in. It
// passes its check, plays headless to its end and shows the golden frames; a broken scene
// fails the check at its place.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testdemo.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = fs::path(ZELT_TEST_DATA) / "shapes";

// The demo runs 2 seconds; 4 frames a second keep the run short.
constexpr int kFps = 4;
constexpr size_t kFrames = 2 * kFps;

// The planets with their textures, and the tiles the shapes wear.
std::map<std::string, std::string> DemoMembers() {
    std::map<std::string, std::string> members = testdemo::MembersWithPlanets(kSource);
    members["textures\\tiles.pcx"] = testdemo::Bytes(gen::EncodePcx24(gen::TileTexture(256)));
    return members;
}

}  // namespace

TEST(ShapesDemo, PassesItsCheck) { testdemo::ExpectCleanCheck(DemoMembers()); }

// The sheet, the star and the pond early (0.5 s), and later with the sheet bulging, the star
// grown and twisted and the ripples spread (1.5 s).
TEST(ShapesDemo, PlaysToItsEndWithTheGoldenFrames) {
    testdemo::ExpectPlaysWithGoldenFrames(DemoMembers(), kFps, kFrames, "shapes", {{2, "early"}, {6, "late"}});
}

TEST(ShapesDemo, ABrokenSceneFailsTheCheckAtItsPlace) {
    testdemo::ExpectBrokenChecks(
        DemoMembers(), "3ds\\shapes.T3D",
        {{"steps 16\n      direction", "steps 15\n      direction",
          "3ds\\shapes.T3D(36,7) Step value must an even positive number!"},
         {"objects \"Pond\"", "objects \"Lake\"", "3ds\\shapes.T3D(51,5) Object \"Lake\" does not exists!"},
         {"move control point 4, 4", "move control point 4, 5", "3ds\\shapes.T3D(30,7) y must be in range 1 to 4!"}});
}
