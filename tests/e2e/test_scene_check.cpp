// --check over demos that show 3D scenes through view3D's `use`: good scenes pass, a damaged
// scene or description file fails with status 2 and the loader's and the scanner's lines.
#include <gtest/gtest.h>

#include <map>

#include "deriv/derivwriter.h"
#include "engine3d/chunks.h"
#include "testutil.h"
#include "textures/picturefiles.h"

namespace {

const std::string kViewer = testutil::BuiltProgram("zelt2view");

std::string Script(const std::string& scenes) {
    return "pipeline p { entry 0 : 1 : view3D { " + scenes + " } }\n"
           "sequence s { length 1; relative length 1; pipeline p; }\n"
           "main ( ) { sequence s; eod 1; }\n";
}

// The view3D entry written over several lines, one subcommand a line from line 3 on.
std::string LongScript(const std::string& lines) {
    return "pipeline p {\n"
           "  entry 0 : 1 : view3D {\n" +
           lines +
           "  }\n"
           "}\n"
           "sequence s { length 1; relative length 1; pipeline p; }\n"
           "main ( ) { sequence s; eod 1; }\n";
}

// Packs the members into demo.dat in a fresh temporary directory and runs the viewer there with
// --check and any extra options. The directory is removed when this returns, after the run's
// status and output are captured.
testutil::RunResult Check(const std::map<std::string, std::string>& members, const std::vector<std::string>& extra = {}) {
    testutil::TempDir dir;
    // This copies the map, so the caller's map is untouched. demo.ini is set after the copy, so it
    // is always the fixed one-demo collection that plays one.zs, even if a member of that name was
    // given.
    std::map<std::string, std::string> all = members;
    all["demo.ini"] = "demo one { title \"One\"; file \"one.zs\"; }\nmain ( ) { resolution 320, 200; demo one; }\n";
    DerivWriter writer;
    // The entries go in map order, sorted by name.
    for (const auto& [name, text] : all) writer.Add(name, std::vector<u8>(text.begin(), text.end()), 11);
    std::vector<u8> bytes = writer.Finish();
    testutil::WriteFile(dir.path() / "demo.dat", std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> command{kViewer, "--check"};
    command.insert(command.end(), extra.begin(), extra.end());
    return testutil::RunProgram(command, dir.path());
}

}  // namespace

// wood.pcx supplies the map that the small scene's material "Wood" asks for. Without it the check
// lists a line even when the rest is good, as the next test shows.
TEST(SceneCheck, ADemoUsingScenesPasses) {
    auto result = Check({{"one.zs", Script("use \"small\"; use \"described\";")},
                         {"3ds\\small.3DS", chunks::SmallFile()},
                         {"3ds\\described.dsc", "animation a3ds \"small\" { material \"Wood\" { diffuse (1, 0, 0) } }"},
                         {"textures\\wood.pcx", picturetest::TrueColourPcx(4, 4, [](int, int) { return 0x808080u; })}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

// A texture that cannot be loaded leaves its scene untextured: the check names it with the
// place that asks for it and passes, unless it is strict.
TEST(SceneCheck, TexturesThatCannotBeLoadedAreListed) {
    const std::string particles =
        "scene 10 {\n"
        "  object particle_splash \"Spray\" {\n"
        "    particle count 4\n"
        "    file \"spark\"\n"
        "  }\n"
        "  object particle_weather_snow \"Snow\" { file \"Spark\" }\n"
        "}\n";
    const std::map<std::string, std::string> members = {
        {"one.zs", Script("use \"small\"; use \"shiny\"; use \"sparks\";")},
        {"3ds\\small.3DS", chunks::SmallFile()},
        {"3ds\\shiny.dsc",
         "animation a3ds \"small\" {\n  material \"Wood\" {\n    texture { file \"wood\" }\n"
         "    environment { file \"sky\" }\n  }\n}\n"},
        {"3ds\\sparks.dsc", "animation t3d \"sparks\" { }"},
        {"3ds\\sparks.T3D", particles},
        {"textures\\wood.pcx", picturetest::TrueColourPcx(4, 4, [](int, int) { return 0x808080u; })},
    };
    // The missing picture is named with both extensions tried under textures\.
    const std::string sky =
        "zelt2view: demo one: 3ds\\shiny.dsc, material \"Wood\": cannot load the environment map \"sky\" "
        "(textures\\sky.PCX or .TGA)\n";
    // The second system's texture is the first one's, in other letters: one line for both.
    const std::string spark =
        "zelt2view: demo one: 3ds\\sparks.T3D(4,5): cannot load the particle texture \"spark\" "
        "(textures\\spark.PCX or .TGA)\n";
    // Without --strict, unloadable textures are only listed and the status stays 0. With --strict
    // the same lines come out, but the status is 2.
    auto result = Check(members);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, sky + spark);
    auto strict = Check(members, {"--strict"});
    EXPECT_EQ(strict.status, 2);
    EXPECT_EQ(strict.err, result.err);

    // Without the wood picture the .3DS file's own map is missing too; the description file
    // names the same picture again.
    std::map<std::string, std::string> bare = members;
    // Removing the picture adds the .3DS file's own WOOD line, ahead of the description-file
    // lines.
    bare.erase("textures\\wood.pcx");
    result = Check(bare);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "zelt2view: demo one: 3ds\\small.3DS, material \"Wood\": cannot load the texture map \"WOOD\" "
              "(textures\\WOOD.PCX or .TGA)\n" + sky + spark);
}

// A texture file the readers refuse is named with the reason after its line.
TEST(SceneCheck, ARefusedTextureSaysWhy) {
    const std::string tga24("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\0\x10\x20\x30", 21);
    // The file is stored as Sky.tga while the reason names textures\sky.TGA, so the lookup finds
    // it despite the letter case. It then refuses it for its format.
    auto result = Check({{"one.zs", Script("use \"shiny\";")},
                         {"3ds\\small.3DS", chunks::SmallFile()},
                         {"3ds\\shiny.dsc",
                          "animation a3ds \"small\" { material \"Wood\" { environment { file \"sky\" } } }"},
                         {"textures\\wood.pcx", picturetest::TrueColourPcx(4, 4, [](int, int) { return 0x808080u; })},
                         {"textures\\Sky.tga", tga24}});
    // A refused texture still does not fail a non-strict check; the reason line follows the
    // texture's line.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "zelt2view: demo one: 3ds\\shiny.dsc, material \"Wood\": cannot load the environment map \"sky\" "
              "(textures\\sky.PCX or .TGA)\n"
              "Reason: textures\\sky.TGA is a 24-bit TGA of image type 2; TGA files are read as run-length coded true "
              "colour (image type 10) with 32 bits per pixel only\n");
}

// A failing check prints why and nothing of the loaders' trace around it; --log adds that.
TEST(SceneCheck, ADamagedSceneFailsWithTheLoaderAndReportLines) {
    // Each case gives the archive members and the lines expected before the common "LoadDemo()
    // failed!" line added below. The cases cover a truncated .3DS, a missing one, a syntax error
    // in a description file, a description naming a missing scene, and a camera target that does
    // not exist.
    struct Case {
        std::map<std::string, std::string> members;
        std::string err;
    } cases[] = {
        {{{"one.zs", Script("use \"small\";")}, {"3ds\\small.3DS", chunks::SmallFile().substr(0, 100)}},
         "Damaged chunk 0x4D4D: its 631 bytes run past the end of its parent!\n"
         "Could not load 3ds\\small.3DS (compatibility call)\n"
         "one.zs(1,37) Error 114 occured: Error on loading command!\n"},
        {{{"one.zs", Script("use \"gone\";")}}, "Could not load 3ds\\gone.3DS (compatibility call)\n"
                                                  "one.zs(1,37) Error 114 occured: Error on loading command!\n"},
        {{{"one.zs", Script("use \"scene\";")},
          {"3ds\\scene.dsc", "animation a3ds \"small\" { material \"x\" { glow } }"},
          {"3ds\\small.3DS", chunks::SmallFile()}},
         "3ds\\scene.dsc(1,45) Error 101 occured: Syntax error!\n"
         "Error on parsing animation description file \"3ds\\scene.dsc\"!\n"
         "one.zs(1,37) Error 114 occured: Error on loading command!\n"},
        {{{"one.zs", Script("use \"scene\";")}, {"3ds\\scene.dsc", "animation a3ds \"broken\" { }"}},
         "Could not load 3ds\\broken.3DS\n"
         "one.zs(1,37) Error 114 occured: Error on loading command!\n"},
        // The scene loads, with the whole trace of its loader, before the camera is missed.
        {{{"one.zs", Script("use \"small\"; camera \"Cam\" at \"Cam.targt\";")}, {"3ds\\small.3DS", chunks::SmallFile()}},
         "one.zs(1,50) Could not find target named \"Cam.targt\"!\n"},
    };
    // Every case must fail with status 2, and its stderr must equal the expected lines exactly. So
    // nothing of the loaders' trace may appear without --log.
    for (const Case& c : cases) {
        auto result = Check(c.members);
        EXPECT_EQ(result.status, 2) << c.err;
        EXPECT_EQ(result.err, c.err + "zelt2view: demo one: LoadDemo() failed!\n");
    }

    // Case 4 has no wood.pcx, so with --log the trace shows both the scene loading and its failed
    // texture. The camera error is still among the lines.
    auto logged = Check(cases[4].members, {"--log"});
    EXPECT_EQ(logged.status, 2);
    EXPECT_NE(logged.err.find("Loading 3D animation small\n"), std::string::npos) << logged.err;
    EXPECT_NE(logged.err.find("Error on loading texture WOOD\n"), std::string::npos) << logged.err;
    EXPECT_NE(logged.err.find(cases[4].err), std::string::npos) << logged.err;
}

// An error about what a statement says is reported where that statement begins, in the
// script or in the scene file, not behind it.
TEST(SceneCheck, ErrorsNameTheirStatement) {
    // The description names "mix", so the T3D scene is read from 3ds\mix.T3D.
    const std::string t3dDescription = "animation t3d \"mix\" { }";
    auto scene = [](const std::string& body) {
        return "scene 10 {\n"
               "  object merge { file \"small\" }\n"
               "  object particle_splash \"Spray\" {\n" +
               body +
               "  }\n"
               "}\n";
    };
    const std::string useMix = "one.zs(3,5) Error 114 occured: Error on loading command!\n";
    struct Case {
        std::string lines;  // of the view3D entry, from line 3 on
        std::map<std::string, std::string> files;
        std::string err;
    } cases[] = {
        {"    use \"nosuch\";\n", {},
         "Could not load 3ds\\nosuch.3DS (compatibility call)\n"
         "one.zs(3,5) Error 114 occured: Error on loading command!\n"},
        {"    use \"small\";\n    camera \"Cam\" at \"Cam.targt\";\n", {},
         "one.zs(4,5) Could not find target named \"Cam.targt\"!\n"},
        {"    use \"small\";\n    draw \"Boxx\";\n", {},
         "one.zs(4,5) Object \"Boxx\" does not exists in 3DS animation!\n"},
        {"    use \"small\"; draw \"Tri\"; magnet\n \"Moon\" at \"Tri\" radius 2;\n", {},
         "one.zs(3,30) Could not find magnet object named \"Moon\"!\n"},
        {"    use \"mix\";\n", {{"3ds\\mix.dsc", t3dDescription}, {"3ds\\mix.T3D", scene("    particle count 0\n")}},
         "3ds\\mix.T3D(4,5) Particle count must be 1 or greater!\nCould not load 3ds\\mix.T3D\n" + useMix},
        {"    use \"mix\";\n",
         {{"3ds\\mix.dsc", t3dDescription},
          {"3ds\\mix.T3D", "scene 10 {\n  object merge { file \"small\" }\n  object lightray \"Ray\" {\n"
                            "    target (0, 0, 0)\n    origin vertex 5600 of \"Tri\"\n    hotspot 0.3\n  }\n}\n"}},
         "3ds\\mix.T3D(5,5) Vertex 5600 of \"Tri\" does not exist!\nCould not load 3ds\\mix.T3D\n" + useMix},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> members = c.files;
        members["one.zs"] = LongScript(c.lines);
        // Every case gets the small scene, whether it is used directly or merged by the T3D scene.
        // This overwrites any member of that name.
        members["3ds\\small.3DS"] = chunks::SmallFile();
        auto result = Check(members);
        EXPECT_EQ(result.status, 2) << c.lines;
        EXPECT_EQ(result.err, c.err + "zelt2view: demo one: LoadDemo() failed!\n") << c.lines;
    }
}
