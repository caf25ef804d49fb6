// `zelt2view view FILE`: one scene shown on its own, framed and lit, with its keys.
#include <gtest/gtest.h>

#include <algorithm>

#include "captures.h"
#include "gen/imagewrite.h"
#include "gen/planets.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::RunProgram;
using testutil::WriteFile;

namespace {

const std::string kViewer = testutil::BuiltProgram("zelt2view");

// A spike without camera or lights, its material dark but for the diffuse colour: only the
// default lights show it.
const char* const kRock =
    "scene 100 {\n"
    "  material \"Clay\" { ambient (0.05, 0.05, 0.05) diffuse (0.9, 0.6, 0.3) shading gouraud }\n"
    "  object spike \"Rock\" {\n"
    "    material \"Clay\"\n"
    "    steps 12\n"
    "    protrude 0.6\n"
    "    parameter { rotation linear (0, 0, 0, 1) to (3.1416, 0, 0, 1) }\n"
    "  }\n"
    "}\n";

struct Shot {
    int status = -1;
    std::string err;
    testutil::RgbImage image;
};

// The first frame of `view FILE` with the extra arguments, run in dir.
Shot View(const fs::path& dir, const std::string& file, std::vector<std::string> extra = {}) {
    std::vector<std::string> command = {kViewer, "view", file, "--capture", "shot", "--frames", "1", "--fps", "30"};
    command.insert(command.end(), extra.begin(), extra.end());
    const auto result = RunProgram(command, dir);
    Shot shot{result.status, result.err, {}};
    fs::remove(dir / "error.txt");
    testutil::ReadPng(dir / "shot" / CaptureFrameName(0), shot.image);
    fs::remove_all(dir / "shot");
    return shot;
}

struct Coverage {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    long pixels = 0;
    double brightness = 0;  // mean of the brightest channel over the scene's pixels
};

// The pixels unlike the top left corner's, which is the background.
Coverage Cover(const testutil::RgbImage& image) {
    Coverage c;
    if (image.width == 0) return c;
    const unsigned background = image.Pixel(0, 0);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            const unsigned p = image.Pixel(x, y);
            if (p == background) continue;
            c.left = std::min(c.left, x), c.right = std::max(c.right, x);
            c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
            c.pixels++;
            c.brightness += std::max({p >> 16, (p >> 8) & 0xFF, p & 0xFF});
        }
    if (c.pixels) c.brightness /= double(c.pixels);
    return c;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A textured ball without lights, seen by the cameras "Front" and "Top" (in that order in the
// file), and its map SKIN.PCX, each at its path under dir.
void WriteBallScene(const fs::path& dir, const std::string& scenePath = "scenes/ball.3DS",
                    const std::string& mapPath = "scenes/textures/SKIN.PCX") {
    gen::Scene3ds scene;
    scene.frames = 30;
    gen::Material3ds skin;
    skin.name = "Skin";
    skin.ambient = {0.05f, 0.05f, 0.05f};
    skin.shading = 2;
    skin.hasTexture = true;
    skin.texture.file = "skin.pcx";
    scene.materials.push_back(skin);
    scene.meshes.push_back(gen::SphereMesh("Ball", 10, 16, 8, true, 0));
    scene.objects.push_back({"Ball"});
    scene.cameras.push_back({"Front", 1, 1000, {{0, {0, -60, 0}}}, {{0, {0, 0, 0}}}, {{0, 45}}, {}});
    scene.cameras.push_back({"Top", 1, 1000, {{0, {5, -5, 90}}}, {{0, {0, 0, 0}}}, {{0, 30}}, {}});
    fs::create_directories((dir / scenePath).parent_path());
    WriteFile(dir / scenePath, Text(gen::Encode3ds(scene)));
    gen::Image checker(64, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) checker.at(x, y) = (x / 8 + y / 8) % 2 ? gen::RGBA{250, 40, 40, 255} : gen::RGBA{40, 250, 40, 255};
    fs::create_directories((dir / mapPath).parent_path());
    WriteFile(dir / mapPath, Text(gen::EncodePcx24(checker)));
}

// The share of pixels that differ.
double Differing(const testutil::RgbImage& a, const testutil::RgbImage& b) {
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1;
    long differing = 0;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) differing += a.Pixel(x, y) != b.Pixel(x, y);
    return double(differing) / double(a.width * a.height);
}

}  // namespace

TEST(SceneViewer, SceneWithoutCameraOrLightsIsFramedAndLit) {
    testutil::TempDir dir;
    WriteFile(dir.path() / "rock.T3D", kRock);
    const Shot shot = View(dir.path(), "rock.T3D");
    ASSERT_EQ(shot.status, 0) << shot.err;
    ASSERT_GT(shot.image.width, 0);
    const Coverage c = Cover(shot.image);
    // Framed: the model spans a good part of the picture, around its middle.
    EXPECT_GT(c.right - c.left, shot.image.width / 3);
    EXPECT_GT(c.bottom - c.top, shot.image.height / 5);
    EXPECT_NEAR((c.left + c.right) / 2, shot.image.width / 2, shot.image.width / 10);
    EXPECT_NEAR((c.top + c.bottom) / 2, shot.image.height / 2, shot.image.height / 6);
    // Lit: far above the material's ambient of 0.05 (13 of 255).
    EXPECT_GT(c.brightness, 120) << "lights off?";
}

// Each key against the plain first frame: what it changes.
TEST(SceneViewer, KeysChangeThePicture) {
    testutil::TempDir dir;
    WriteFile(dir.path() / "rock.T3D", kRock);
    const testutil::RgbImage plainImage = View(dir.path(), "rock.T3D").image;
    const Coverage plain = Cover(plainImage);
    struct Case {
        const char* key;
        bool (*expect)(const Coverage& plain, const Coverage& pressed);
        const char* what;
    };
    const Case cases[] = {
        {"KEY_W", [](const Coverage& p, const Coverage& k) { return k.pixels < p.pixels / 2; }, "wireframe draws edges only"},
        {"KEY_L", [](const Coverage& p, const Coverage& k) { return k.brightness < p.brightness / 3; }, "unlit: ambient only"},
        {"KEY_F", [](const Coverage& p, const Coverage& k) { return k.brightness < p.brightness * 0.9 && k.brightness > p.brightness * 0.2; },
         "fog greys the model towards the background"},
    };
    for (const Case& c : cases) {
        const Shot shot = View(dir.path(), "rock.T3D", {"--press", std::string("0:") + c.key});
        ASSERT_EQ(shot.status, 0) << c.key << shot.err;
        const Coverage pressed = Cover(shot.image);
        EXPECT_TRUE(c.expect(plain, pressed)) << c.key << ": " << c.what << " (pixels " << plain.pixels << " -> "
                                              << pressed.pixels << ", brightness " << plain.brightness << " -> "
                                              << pressed.brightness << ")";
    }
    // No camera of its own: C comes back to the automatic one.
    EXPECT_EQ(plainImage.rgb, View(dir.path(), "rock.T3D", {"--press", "0:KEY_C"}).image.rgb);
}

// The author's keys without --author: P holds the turning view, the clock stays fixed-step.
TEST(SceneViewer, AuthorKeysHoldTheView) {
    testutil::TempDir dir;
    WriteFile(dir.path() / "rock.T3D", kRock);
    for (const bool paused : {false, true}) {
        std::vector<std::string> command = {kViewer, "VIEW", "rock.T3D", "--capture", "shots", "--fps", "2", "--frames", "3"};
        if (paused) command.insert(command.end(), {"--press", "0:KEY_P"});
        const auto result = RunProgram(command, dir.path());
        ASSERT_EQ(result.status, 0) << result.err;
        testutil::RgbImage first, last;
        ASSERT_TRUE(testutil::ReadPng(dir.path() / "shots" / CaptureFrameName(0), first));
        ASSERT_TRUE(testutil::ReadPng(dir.path() / "shots" / CaptureFrameName(2), last));
        EXPECT_EQ(first.rgb == last.rgb, paused) << (paused ? "held by P" : "turning");
        fs::remove_all(dir.path() / "shots");
    }
}

// The scene's cameras in file order, then the automatic one, then the first again; the map
// found in textures/ beside the scene.
TEST(SceneViewer, CKeyCyclesTheCameras) {
    testutil::TempDir dir;
    WriteBallScene(dir.path());
    std::vector<std::string> presses;
    std::vector<testutil::RgbImage> shots;
    for (int n = 0; n <= 3; n++) {
        const Shot shot = View(dir.path(), "scenes/ball.3DS", presses);
        ASSERT_EQ(shot.status, 0) << shot.err;
        EXPECT_EQ(shot.err, "") << "the texture beside the scene is found";
        shots.push_back(shot.image);
        presses.insert(presses.end(), {"--press", "0:KEY_C"});
    }
    EXPECT_GT(Differing(shots[0], shots[1]), 0.05) << "Front, then Top";
    EXPECT_GT(Differing(shots[1], shots[2]), 0.05) << "Top, then the automatic camera";
    EXPECT_GT(Differing(shots[0], shots[2]), 0.05);
    EXPECT_EQ(shots[0].rgb, shots[3].rgb) << "round to Front again";
    // Seen from the front the ball is in the middle, lit by the default lights, textured:
    // red and green squares.
    const Coverage front = Cover(shots[0]);
    EXPECT_NEAR((front.left + front.right) / 2, shots[0].width / 2, shots[0].width / 20);
    EXPECT_GT(front.brightness, 100);
    bool red = false, green = false;
    for (size_t i = 0; i + 2 < shots[0].rgb.size(); i += 3) {
        const int r = shots[0].rgb[i], g = shots[0].rgb[i + 1], b = shots[0].rgb[i + 2];
        red = red || (r > 120 && g < r / 3 && b < r / 3);
        green = green || (g > 120 && r < g / 3 && b < g / 3);
    }
    EXPECT_TRUE(red && green) << "textured";
}

// Where the map is found: beside the scene, in textures/ beside it, in a demo's textures/ for
// a scene in the demo's 3ds/; elsewhere it is named and the ball drawn without it.
TEST(SceneViewer, MapsAroundTheScene) {
    struct Case {
        const char* scene;
        const char* map;
        bool found;
    } cases[] = {
        {"ball.3DS", "SKIN.PCX", true},
        {"a/ball.3DS", "a/textures/skin.pcx", true},
        {"demo/3ds/ball.3DS", "demo/textures/SKIN.PCX", true},
        {"a/ball.3DS", "b/SKIN.PCX", false},
    };
    for (const Case& c : cases) {
        testutil::TempDir dir;
        WriteBallScene(dir.path(), c.scene, c.map);
        const Shot shot = View(dir.path(), c.scene);
        EXPECT_EQ(shot.status, 0) << c.scene << shot.err;
        EXPECT_EQ(shot.err, c.found ? "" : "zelt2view: texture map skin (a/ball.3DS, material \"Skin\") cannot be read: drawn untextured\n")
            << c.scene << " " << c.map;
    }
}

TEST(SceneViewer, FilesThatCannotBeShown) {
    testutil::TempDir dir;
    WriteFile(dir.path() / "cut.3DS", std::string("\x4D\x4D\xFF\x00\x00\x00\x02\x00", 8));
    WriteFile(dir.path() / "bad.T3D", "scene 100 { object spike \"X\" { steps } }\n");
    WriteFile(dir.path() / "notes.txt", "x");
    WriteFile(dir.path() / "empty.T3D", "");
    fs::create_directories(dir.path() / "folder.3DS");
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"missing.3DS", "zelt2view: missing.3DS: no such file\n"},
        {"cut.3DS", "run past the end of its parent"},
        {"bad.T3D", "bad.T3D"},
        {"notes.txt", "notes.txt: not a .3DS, .T3D or .dsc file"},
        {"empty.T3D", "zelt2view: empty.T3D: empty file\n"},
        {"folder.3DS", "zelt2view: folder.3DS: no such file\n"},
    };
    for (const Case& c : cases) {
        const Shot shot = View(dir.path(), c.file);
        EXPECT_EQ(shot.status, 2) << c.file;
        EXPECT_NE(shot.err.find(c.message), std::string::npos) << c.file << ": " << shot.err;
        EXPECT_NE(shot.err.find(std::string(c.file) + " cannot be shown"), std::string::npos) << shot.err;
    }
}

TEST(SceneViewer, CommandLine) {
    testutil::TempDir dir;
    WriteFile(dir.path() / "rock.T3D", kRock);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* err;
    } cases[] = {
        // Options before the file, bare words after it; no data file or demo.ini needed.
        {{"view", "--headless", "--frames", "1", "rock.T3D", "nosound"}, 0, ""},
        {{"view"}, 1, "view takes one scene file"},
        {{"view", "a.T3D", "b.T3D"}, 1, "view takes one scene file"},
        {{"view", "rock.T3D", "--check"}, 1, "do not go with it"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> command = {kViewer};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const auto result = RunProgram(command, dir.path());
        EXPECT_EQ(result.status, c.status) << c.arguments.back() << result.err;
        if (*c.err) EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        else EXPECT_EQ(result.err, "");
    }
}

// Corpus scenes from modellers: they load, and show something on the background.
TEST(SceneViewer, CorpusScenesShowSomething) {
    REQUIRE_CORPUS();
    for (const auto& entry : fs::directory_iterator(testutil::CorpusDir() / "3ds")) {
        testutil::TempDir dir;
        const Shot shot = View(dir.path(), fs::absolute(entry.path()).string());
        EXPECT_EQ(shot.status, 0) << entry.path() << shot.err;
        EXPECT_GT(Cover(shot.image).pixels, shot.image.width * shot.image.height / 50) << entry.path();
    }
}
