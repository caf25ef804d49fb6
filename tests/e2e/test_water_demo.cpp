// The water test demo: the hand-written files of tests/data/water (a Text3D scene with a water
// surface cut to a basin, a splash on it and a light ray) with a generated scene "rig" that
// holds the basin, its rim, the camera and the light. It passes its check, plays headless to
// its end with the golden frames, and broken scenes fail the check at their place.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "testdemo.h"
#include "gen/scene3ds.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testdemo::Bytes;
using testdemo::DemoDir;

namespace {

const fs::path kSource = fs::path(ZELT_TEST_DATA) / "water";
const char* const kScene = "3ds\\water.T3D";

// The demo runs 2 seconds; 4 frames a second keep the run short.
constexpr int kFps = 4;
constexpr size_t kFrames = 2 * kFps;

// An octagon of radius outer about the origin at height z: a fan from the centre, or with an
// inner radius a ring.
gen::Mesh3ds Octagon(const char* name, float inner, float outer, float z) {
    gen::Mesh3ds mesh;
    mesh.name = name;
    const float step = 6.2831853f / 8;
    if (inner <= 0) mesh.vertices.push_back({0, 0, z});
    for (int i = 0; i < 8; i++) {
        const float angle = step * float(i) + step / 2;
        if (inner > 0) mesh.vertices.push_back({inner * std::cos(angle), inner * std::sin(angle), z});
        mesh.vertices.push_back({outer * std::cos(angle), outer * std::sin(angle), z});
    }
    for (uint16_t i = 0; i < 8; i++) {
        const uint16_t next = uint16_t((i + 1) % 8);
        if (inner > 0) {
            // Inner and outer corners alternate; both faces turn up.
            const uint16_t a = uint16_t(2 * i), b = uint16_t(a + 1), c = uint16_t(2 * next), d = uint16_t(c + 1);
            mesh.faces.push_back({a, b, d, 0});
            mesh.faces.push_back({a, d, c, 0});
        } else {
            mesh.faces.push_back({0, uint16_t(1 + i), uint16_t(1 + next), 0});
        }
    }
    return mesh;
}

// The basin the water is cut to, its rim (over the basin's edge, hiding where the cut water
// ends), a camera above it and a light.
gen::Scene3ds Rig() {
    gen::Scene3ds scene;
    scene.frames = 100;
    gen::Material3ds stone;
    stone.name = "Stone";
    stone.ambient = {0.2f, 0.2f, 0.22f};
    stone.diffuse = {0.6f, 0.55f, 0.5f};
    stone.shading = 2;
    scene.materials.push_back(stone);
    scene.meshes.push_back(Octagon("Basin", 0, 6.5f, -0.6f));
    scene.meshes.push_back(Octagon("Rim", 5, 7.5f, 0.6f));
    for (const char* name : {"Basin", "Rim"}) {
        gen::Object3ds node;
        node.name = name;
        scene.objects.push_back(node);
    }
    gen::Camera3ds camera;
    camera.name = "Camera";
    camera.position = {{0, {0, -14, 12}}};
    camera.target = {{0, {0, 0, -1}}};
    camera.fov = {{0, 60}};
    scene.cameras.push_back(camera);
    gen::Light3ds sun;
    sun.name = "Sun";
    sun.position = {{0, {-8, -6, 12}}};
    sun.color = {{0, {1, 0.95f, 0.9f}}};
    scene.lights.push_back(sun);
    return scene;
}

// The scene files of the authors' guide's section on water surfaces and light rays.
std::vector<std::string> GuideExamples() {
    const std::string guide = testutil::ReadFile(fs::path(ZELT_SOURCE_DIR) / ".." / "docs" / "authoring.md");
    const size_t start = guide.find("### Water surfaces and light rays");
    const size_t end = guide.find("\n### ", start + 1);
    std::vector<std::string> examples;
    for (size_t at = guide.find("```\n", start); at < end; at = guide.find("```\n", at)) {
        const size_t close = guide.find("\n```", at + 4);
        if (close > end) break;
        examples.push_back(guide.substr(at + 4, close + 1 - (at + 4)));
        at = close + 4;
    }
    return examples;
}

std::map<std::string, std::string> DemoMembers() {
    std::map<std::string, std::string> members = testdemo::MembersOf(kSource);
    members["3ds\\rig.3ds"] = Bytes(gen::Encode3ds(Rig()));
    return members;
}

}  // namespace

TEST(WaterDemo, PassesItsCheck) { testdemo::ExpectCleanCheck(DemoMembers()); }

// Frames at fixed times: the pool under the beam before the drop (0.25 s), and the splash
// with its ring spreading over the pool (0.75 s).
TEST(WaterDemo, PlaysToItsEndWithTheGoldenFrames) {
    testdemo::ExpectPlaysWithGoldenFrames(DemoMembers(), kFps, kFrames, "water", {{1, "waves_beam"}, {3, "splash_ring"}});
}

TEST(WaterDemo, BrokenScenesFailTheCheckAtTheirPlace) {
    const struct {
        const char* line;         // a line of the scene ...
        const char* replacement;  // ... and what it becomes
        const char* report;
    } cases[] = {
        // The place is that of the word after the one at fault.
        {"extra clipper \"Basin\"", "extra clipper \"Pond\"", "(17,9) Object \"Pond\" does not exists!"},
        {"extra clipper \"Basin\"", "extra clipper \"Beam\"", "(17,9) Object \"Beam\" does not exists!"},
        {"face count 26", "face count 100000", "(13,9) Face count must be in range 1 to 512!"},
        {"target object \"Pool\"", "target vertex 5 \"Pool\"", "(31,26) \"of\" expected!"},
        {"target object \"Pool\"", "target vertex 5 of \"Sea\"", "(31,9) Could not find object \"Sea\""},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> members = DemoMembers();
        std::string& scene = members[kScene];
        const size_t at = scene.find(c.line);
        ASSERT_NE(at, std::string::npos) << c.line;
        scene.replace(at, std::string(c.line).size(), c.replacement);
        DemoDir demo(members);
        auto result = demo.Run({"--check"});
        EXPECT_EQ(result.status, 2) << c.report;
        EXPECT_NE(result.err.find(std::string(kScene) + c.report), std::string::npos) << c.report << "\n" << result.err;
    }
}
TEST(WaterDemo, TheGuidesExamplesPassTheCheck) {
    const std::vector<std::string> examples = GuideExamples();
    ASSERT_EQ(examples.size(), 2u);
    for (const std::string& example : examples) {
        SCOPED_TRACE(example);
        std::map<std::string, std::string> members = DemoMembers();
        members[kScene] = example;
        testdemo::ExpectCleanCheck(members);
    }
}

// The bundled demo's water scene, merged into the test scene under the rig's camera.
TEST(WaterDemo, TheBundledWaterScenePassesTheCheck) {
    std::map<std::string, std::string> members = testdemo::MembersWithPlanets(kSource);
    members["3ds\\rig.3ds"] = Bytes(gen::Encode3ds(Rig()));
    members["3ds\\lagoon.T3D"] = testutil::ReadFile(fs::path(ZELT_SOURCE_DIR) / ".." / "demo" / "3ds" / "water.T3D");
    members["3ds\\lagoon.dsc"] = "animation t3d \"lagoon\" { }";
    members[kScene] = "scene 100 { object merge { file \"rig\" suffix none } object merge { file \"lagoon\" } }";
    testdemo::ExpectCleanCheck(members);
}
