// The 3D test demo: the hand-written files of tests/data/scene3d with the generator's scene
// "planets" and its textures. It passes its check, plays headless to its end, and shows the
// same frames as the golden ones; broken view3D bodies fail the check at their place.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "testdemo.h"

namespace fs = std::filesystem;
using testdemo::DemoDir;

namespace {

const fs::path kSource = fs::path(ZELT_TEST_DATA) / "scene3d";
const char* const kScript = "scripts\\scene.zs";

// The demo runs 2 seconds; 4 frames a second keep the run short.
constexpr int kFps = 4;
constexpr size_t kFrames = 2 * kFps;

std::map<std::string, std::string> DemoMembers() { return testdemo::MembersWithPlanets(kSource); }

}  // namespace

TEST(Scene3DDemo, PassesItsCheck) {
    testdemo::ExpectCleanCheck(DemoMembers());
}

// Frames at fixed times: the whole scene in fog with the flare at the sun (0.25 s), the
// planet close up, dented by the moon's magnet under glowing rings (1.5 s), and the same
// half faded to white (1.75 s).
TEST(Scene3DDemo, PlaysToItsEndWithTheGoldenFrames) {
    testdemo::ExpectPlaysWithGoldenFrames(DemoMembers(), kFps, kFrames, "scene3d", {{1, "fog_flare"}, {6, "magnet_rings"}, {7, "fade"}});
}

TEST(Scene3DDemo, BrokenBodiesFailTheCheckAtTheirPlace) {
    const struct {
        const char* line;         // a line of the script ...
        const char* replacement;  // ... and what it becomes
        const char* report;
    } cases[] = {
        {"        use \"planets\";\n        clearzbuffer;\n        frames linear 0 to 60;",
         "        frames linear 0 to 60;\n        use \"planets\";",
         "(8,9) An animation must be specified before the frames command can be used!"},
        {"        camera \"Camera\" at \"Planet\";", "        camera \"Moon\" at \"Planet\";",
         "(26,9) Object \"Moon\" must be camera object!"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> members = DemoMembers();
        std::string& script = members[kScript];
        const size_t at = script.find(c.line);
        ASSERT_NE(at, std::string::npos) << c.line;
        script.replace(at, std::string(c.line).size(), c.replacement);
        DemoDir demo(members);
        auto result = demo.Run({"--check"});
        EXPECT_EQ(result.status, 2) << c.report;
        // The check's report ends with the positioned line, after what the scene loader logged.
        const std::string tail = std::string(kScript) + c.report + "\nzelt2view: demo scene: LoadDemo() failed!\n";
        EXPECT_TRUE(result.err.ends_with(tail)) << result.err.substr(result.err.size() - std::min<size_t>(result.err.size(), 300));
    }
}
