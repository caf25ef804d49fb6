// zelt2view --check as an author runs it before shipping: every error line on standard
// error, exit status 0 or 2, no window.
#include <gtest/gtest.h>

#include <map>

#include "deriv/derivwriter.h"
#include "platform/test_audio_data.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::RunProgram;
using testutil::WriteFile;

namespace {

// Each test runs this binary with its working directory set to a fresh temporary directory, so the
// viewer reads the demo.dat written there and leaves any error.txt there too.
const std::string kViewer = testutil::BuiltProgram("zelt2view");

// A script that loads without complaint: one pipeline whose single entry is a nop, a sequence of
// length 1 using it, a handler that jumps to 0 bound to escape, and eod 1. Tests that expect
// success start from it and append statements.
const char* const kGoodScript =
    "pipeline p { entry 0 : 1 : nop { } }\n"
    "sequence s { length 1; relative length 1; pipeline p; }\n"
    "handler h ( ) { jump 0; }\n"
    "main ( ) { sequence s; key escape is h; eod 1; }\n";

// A data file with these members, written into a fresh directory.
class CheckRun {
public:
    // Every member is added with method 11 and in the map's key order, so the archive's layout
    // depends only on the names and texts passed in.
    explicit CheckRun(const std::map<std::string, std::string>& members) {
        DerivWriter writer;
        for (const auto& [name, text] : members) writer.Add(name, std::vector<u8>(text.begin(), text.end()), 11);
        std::vector<u8> bytes = writer.Finish();
        WriteFile(dir.path() / "demo.dat", std::string(bytes.begin(), bytes.end()));
    }
    // The extra arguments follow "--check". Because the run's working directory is this object's
    // temporary directory, the viewer finds the archive the constructor wrote and nothing else.
    testutil::RunResult Run(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> command{kViewer, "--check"};
        command.insert(command.end(), extra.begin(), extra.end());
        return RunProgram(command, dir.path());
    }
    // Members are constructed before the constructor body runs, so the body can already write
    // demo.dat into this directory; it is removed when the CheckRun goes out of scope.
    testutil::TempDir dir;
};

// Defines demos "one" and "two" with their script files, then a main whose demo statements are the
// caller's text. For example, Collection("") lists no demo at all, which must fail with "No demos
// enlisted".
std::string Collection(const std::string& demos) {
    return "demo one { title \"One\"; file \"one.zs\"; }\n"
           "demo two { title \"Two\"; file \"two.zs\"; }\n"
           "main ( ) { resolution 320, 200; " + demos + " }\n";
}

}  // namespace

// "one" is enlisted twice, the second time as default. two.zs carries a second main that adds
// music from a valid square-wave module. A passing check must print nothing, exit 0 and write no
// error.txt.
TEST(Check, AGoodCollectionPassesQuietly) {
    CheckRun run({{"demo.ini", Collection("demo one; demo two; demo one, default;")},
                  {"one.zs", kGoodScript},
                  {"two.zs", std::string(kGoodScript) + "main ( ) { music \"tune.xm\", 64, 1; }\n"},
                  {"tune.xm", audiotest::MakeSquareMod()}});
    auto result = run.Run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(run.dir.path() / "error.txt"));
}

TEST(Check, ABrokenScriptIsReportedWithItsPlace) {
    CheckRun run({{"demo.ini", Collection("demo one; demo two;")},
                  {"one.zs", "pipeline p {\n  entry 0 : 1 : nop { }\n  sequence\n}\n"},
                  {"two.zs", "main ( ) { key ESC is nothing; }\n"}});
    auto result = run.Run();
    // Status 2 means the data was read but a demo failed to load, as opposed to 1 for a start that
    // never got that far.
    EXPECT_EQ(result.status, 2);
    // Every demo is checked, not only the first broken one.
    EXPECT_EQ(result.err,
              "one.zs(4,0) Error 101 occured: Syntax error!\n"
              "zelt2view: demo one: LoadDemo() failed!\n"
              "two.zs(1,19) Error 116 occured: Unknown keycode \"ESC\"!\n"
              "zelt2view: demo two: LoadDemo() failed!\n");
    EXPECT_EQ(result.out, "");
}

// Each case's members are the whole archive. The cases cover a demo without a file name, an empty
// demo list, an enlisted script that is absent, music that is absent, music that is not a module,
// and an unknown view3D subcommand. All of them exit with 2.
TEST(Check, CollectionAndFileFailures) {
    struct Case {
        std::map<std::string, std::string> members;
        std::string err;
    } cases[] = {
        {{{"demo.ini", "demo one { title \"One\"; }\n"}},
         "demo.ini(2,0) Error 103 occured: File name not found!\nzelt2view: LoadDC() failed!\n"},
        {{{"demo.ini", Collection("")}}, "(demo.ini) Fatal error: No demos enlisted!\nzelt2view: LoadDC() failed!\n"},
        {{{"demo.ini", Collection("demo two;")}}, "zelt2view: demo two: cannot open its script two.zs\n"},
        {{{"demo.ini", Collection("demo one;")}, {"one.zs", "main ( ) { music \"gone.xm\", 64, 0; }"}},
         "Loading music...\nCould not load music from disk\nzelt2view: demo one: Cannot load music! (gone.xm)\n"},
        {{{"demo.ini", Collection("demo one;")},
          {"one.zs", "main ( ) { music \"bad.xm\", 64, 0; }"},
          {"bad.xm", "not really a module"}},
         "Loading music...\nBASS_MusicLoad() failed\n"
         "Reason: one.zs(1,12) music \"bad.xm\": not a module the player reads (tracker music such as MOD, S3M, XM "
         "or IT)\nzelt2view: demo one: Cannot load music! (bad.xm)\n"},
        {{{"demo.ini", Collection("demo one;")}, {"one.zs", "pipeline p { entry 0 : 1 : view3D { spin; } }"}},
         "one.zs(1,41) Error 201 occured: Syntax error!\n"
         "Reason: \"spin\" is not a subcommand of view3D; it knows: use, show, hide, draw, magnet, wireframed, "
         "culling, frames, clearzbuffer, alpha, tint, camera, flush, fog, camera_stretch, flare, fade_to_color\n"
         "zelt2view: demo one: LoadDemo() failed!\n"},
    };
    // A new CheckRun per case keeps one case's members from leaking into the next.
    for (const Case& c : cases) {
        CheckRun run(c.members);
        auto result = run.Run();
        EXPECT_EQ(result.status, 2) << c.err;
        EXPECT_EQ(result.err, c.err);
    }
}

// Each refusal that would read like a missing file or a bare "expected" gets one more line
// saying why: the file and what it is, or the words valid there.
TEST(Check, RefusalsSayWhy) {
    // A 1 x 1 TGA of type 2 at 24 bits, and a 1 x 1 PCX of three 8-bit planes.
    const std::string tga24("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\0\x10\x20\x30", 21);
    // Apart from the fields set on the next line, the 128-byte PCX header stays zero. The three
    // bytes appended after it are the pixel's value in each of the three planes.
    std::string pcx24(128, '\0');
    pcx24[0] = 10, pcx24[1] = 5, pcx24[2] = 1, pcx24[3] = 8, pcx24[65] = 3, pcx24[66] = 1;
    pcx24 += "\x01\x02\x03";
    // err holds the lines expected before the shared final LoadDemo line. They are in the order
    // the viewer writes them: for the two image files the Reason comes first, and for the words it
    // comes after the position line.
    struct Case {
        std::string script;
        std::string err;
    } cases[] = {
        {"pipeline p { entry 0 : 1 : sprite { file \"wood\"; } }",
         "Reason: textures\\wood.TGA is a 24-bit TGA of image type 2; TGA files are read as run-length coded true "
         "colour (image type 10) with 32 bits per pixel only\n"
         "one.zs(1,37) Error 114 occured: Error on loading command!\n"},
        {"pipeline p { entry 0 : 1 : bumpscroller { file \"credits\" \"light\" \"ground\"; } }",
         "Could not load pictures\\credits.PCX\n"
         "Reason: pictures\\credits.PCX is a 24-bit PCX (8 bits in 3 planes); this picture must be an 8-bit PCX of "
         "palette indices (256 colours, one plane) or a 1-bit one\n"
         "one.zs(1,43) Error 114 occured: Error on loading command!\n"},
        {"pipeline p { entry 0 : 1 : rotozoomer { clamp warp; } }",
         "one.zs(1,51) Symbolic Spline Definition expected!\n"
         "Reason: \"warp\" is not a word for this value; it takes one of: wrap, mirror, clamp, border\n"},
        {"pipeline p { entry 0 : 1 : sprite { transparency additiv; } }",
         "one.zs(1,57) Symbolic Spline Definition expected!\n"
         "Reason: \"additiv\" is not a word for this value; it takes one of: mixing, additive, subractive, filter, "
         "invisible\n"},
        {"pipeline p { entry 0 : 1 : sprite { size (8, 8); positon (1, 2); } }",
         "one.zs(1,50) Error 201 occured: Syntax error!\n"
         "Reason: \"positon\" is not a statement of sprite; it knows: file, position, tint, size, width, height, "
         "rotation, rotate, distort, ymul, alphamul, culling, vertex, blur, filter, transparency, dither\n"},
        {"pipeline p { entry 0 : 1 : bumpscroller { buffer DDSsecondary; color 1; } }",
         "one.zs(1,64) Error 201 occured: Syntax error!\n"
         "Reason: \"color\" is not a statement of bumpscroller; it knows: buffer, file\n"},
        {"pipeline p { entry 0 : 1 : sample { volum 3; } }",
         "one.zs(1,37) Error 201 occured: Syntax error!\n"
         "Reason: \"volum\" is not a statement of sample; it knows: file, volume, panning, frequency\n"},
    };
    // Both images are packed into every run at the paths the sprite and bumpscroller cases look
    // up. Only the script changes, so each refusal comes from the one statement under test.
    for (const Case& c : cases) {
        CheckRun run({{"demo.ini", Collection("demo one;")},
                      {"one.zs", c.script},
                      {"textures\\wood.TGA", tga24},
                      {"pictures\\credits.PCX", pcx24}});
        auto result = run.Run();
        EXPECT_EQ(result.status, 2) << c.script;
        // Each case must end with exactly one LoadDemo failure line for demo one, appended to the
        // case's own lines.
        EXPECT_EQ(result.err, c.err + "zelt2view: demo one: LoadDemo() failed!\n");
    }
}

// Without any demo.dat the viewer fails before checking anything. Status 1 keeps this apart from
// the 2 used for faults found in the data.
TEST(Check, StartUpFailuresStayStartUpFailures) {
    testutil::TempDir dir;
    auto result = RunProgram({kViewer, "--check"}, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "zelt2view: No datafile found!\n");
}
