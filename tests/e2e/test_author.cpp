// The author's options: --start at a time of the demo, --author keys under a virtual X server,
// and --watch reloading a running demo when its script changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "captures.h"
#include "deriv/derivwriter.h"
#include "gen/music.h"
#include "testdemo.h"
#include "testutil.h"
#include "xvfb.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::RunProgram;
using testutil::WriteFile;

namespace {

const std::string kViewer = testutil::BuiltProgram("zelt2view");

// Four seconds: a colour that changes every frame, over the bundled theme.
const char* const kRamp =
    "pipeline p {\n"
    "  entry 0 : 2 : clear { buffer DDSsecondary; color linear (0, 0, 0) to (250, 100, 0); }\n"
    "  entry 2 : 2 : clear { buffer DDSsecondary; color linear (0, 250, 0) to (0, 50, 250); }\n"
    "}\n"
    "sequence s { length 4; relative length 4; pipeline p; }\n"
    "main ( ) { sequence s; music \"theme.mod\", 48, 0; eod 4; }\n";

// Forty half-second entries, entry i in its own colour: red (i % 8) x 32, green (i / 8) x 32,
// blue 128. SPACE jumps to 10 s, KEY_P to 15 s, ESCAPE past the end.
std::string Entries() {
    std::string script = "pipeline p {\n";
    for (int i = 0; i < 40; i++)
        script += "  entry " + std::to_string(i * 0.5) + " : 0.5 : clear { buffer DDSsecondary; color (" +
                  std::to_string(i % 8 * 32) + ", " + std::to_string(i / 8 * 32) + ", 128); }\n";
    return script +
           "}\n"
           "sequence s { length 20; relative length 20; pipeline p; }\n"
           "handler ten ( ) { jump 10; }\n"
           "handler fifteen ( ) { jump 15; }\n"
           "handler out ( ) { jump 30; }\n"
           "main ( ) { sequence s; key SPACE is ten; key KEY_P is fifteen; key ESCAPE is out; eod 20; }\n";
}

// The entry a pixel of its colour shows, or -1.
int EntryOf(unsigned r, unsigned g, unsigned b) {
    // 5- and 6-bit channels come back with their top bits repeated below.
    if (b < 120 || b > 140 || r % 32 > 8 || g % 32 > 8) return -1;
    return int(r / 32 + 8 * (g / 32));
}

class Author : public ::testing::Test {
protected:
    // The archive holds the collection and the music; the script lies loose beside it when
    // `loose`, else in the archive.
    void PackDemo(const std::string& script, bool loose = false) {
        DerivWriter writer;
        std::map<std::string, std::string> members{
            {"demo.ini", "demo one { title \"One\"; file \"one.zs\"; }\nmain ( ) { resolution 160, 120; demo one; }\n"}};
        if (loose) WriteFile(dir.path() / "one.zs", script);
        else members["one.zs"] = script;
        for (const auto& [name, bytes] : members) writer.Add(name, std::vector<u8>(bytes.begin(), bytes.end()), 11);
        std::vector<u8> theme = gen::ThemeModule();
        writer.Add("theme.mod", theme, 11);
        std::vector<u8> archive = writer.Finish();
        WriteFile(dir.path() / "demo.dat", std::string(archive.begin(), archive.end()));
    }
    testutil::RunResult Play(std::vector<std::string> extra) {
        std::vector<std::string> command{kViewer, "--headless", "--fps", "10"};
        command.insert(command.end(), extra.begin(), extra.end());
        return RunProgram(command, dir.path());
    }
    fs::path FramePath(const std::string& capture, int frame) { return dir.path() / capture / CaptureFrameName(frame); }
    std::string Frame(const std::string& capture, int frame) { return ReadFile(FramePath(capture, frame)); }
    // The centre pixel of a frame, 0xFFFFFFFF when there is no such frame.
    unsigned Centre(const std::string& capture, int frame) {
        testutil::RgbImage image;
        if (!testutil::ReadPng(FramePath(capture, frame), image)) return 0xFFFFFFFFu;
        return image.Pixel(image.width / 2, image.height / 2);
    }
    // The pixels of a frame whose channels `match` accepts.
    size_t CountPixels(const std::string& capture, int frame, bool (*match)(unsigned r, unsigned g, unsigned b)) {
        testutil::RgbImage image;
        if (!testutil::ReadPng(FramePath(capture, frame), image)) return 0;
        size_t n = 0;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                const unsigned p = image.Pixel(x, y);
                n += match(p >> 16, p >> 8 & 255, p & 255);
            }
        return n;
    }
    size_t Frames(const std::string& capture) { return CapturedFrames(dir.path() / capture); }
    // The 16-bit stereo sample frames of a WAV the player wrote, as 32-bit words.
    std::vector<u32> Wav(const std::string& name) {
        std::string wav = ReadFile(dir.path() / name);
        std::vector<u32> frames(wav.size() < 44 ? 0 : (wav.size() - 44) / 4);
        if (!frames.empty()) std::memcpy(frames.data(), wav.data() + 44, frames.size() * 4);
        return frames;
    }

    int EntryAt(const std::string& capture, int frame) {
        const unsigned p = Centre(capture, frame);
        return EntryOf(p >> 16, p >> 8 & 255, p & 255);
    }
    // Light grey pixels: the overlay's text (drawn at up to half the brightness of its colour),
    // none of the demo's colours while it shows its first entries.
    size_t LightPixels(const std::string& capture, int frame) {
        return CountPixels(capture, frame, [](unsigned r, unsigned g, unsigned b) {
            return std::min({r, g, b}) > 90 && std::max({r, g, b}) - std::min({r, g, b}) < 40;
        });
    }
    // Pixels of the report's dim red text on the panel.
    size_t ReddishPixels(const std::string& capture, int frame) {
        return CountPixels(capture, frame, [](unsigned r, unsigned g, unsigned b) {
            return r > 40 && r < 200 && g > 10 && g < r / 2 + 10 && b > 10 && b < r / 2 + 10;
        });
    }

    testutil::TempDir dir;
};

}  // namespace

// The run from 1.5 s shows the frames of the whole run from its 15th on, and its sound is the
// whole run's sound from 1.5 s on.
TEST_F(Author, StartMatchesTheUninterruptedRun) {
    PackDemo(kRamp);
    auto whole = Play({"--capture", "whole", "--wav", "whole.wav"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    auto part = Play({"--start", "1.5", "--capture", "part", "--wav", "part.wav"});
    ASSERT_EQ(part.status, 0) << part.err;
    ASSERT_EQ(Frames("whole"), 40u);
    ASSERT_EQ(Frames("part"), 25u);
    for (int f = 0; f < 25; f++) EXPECT_EQ(Frame("part", f), Frame("whole", 15 + f)) << "frame " << f;
    EXPECT_NE(Frame("part", 0), Frame("part", 1)) << "the colour changes every frame";

    std::vector<u32> wholeWav = Wav("whole.wav"), partWav = Wav("part.wav");
    ASSERT_EQ(wholeWav.size(), 4u * 44100);
    ASSERT_EQ(partWav.size(), 25u * 4410);
    EXPECT_TRUE(std::equal(partWav.begin(), partWav.end(), wholeWav.begin() + 15 * 4410));
    size_t loud = 0;
    for (u32 v : partWav) loud += v != 0;
    EXPECT_GT(loud, partWav.size() / 2) << "the music plays";

    // --seconds and --frames count from the start of the run.
    EXPECT_EQ(Play({"--start", "1.5", "--capture", "second", "--seconds", "1"}).status, 0);
    EXPECT_EQ(Frames("second"), 10u);
    EXPECT_EQ(Play({"--start", "3", "--capture", "three", "--frames", "3"}).status, 0);
    EXPECT_EQ(Frames("three"), 3u);
    EXPECT_EQ(Frame("three", 0), Frame("whole", 30));
}

TEST_F(Author, StartOutsideTheDemoIsAUsageError) {
    PackDemo(kRamp);
    for (const char* start : {"-0.5", "4", "9", "x", "1s", "nan", ""}) {
        auto result = Play({"--start", start});
        EXPECT_EQ(result.status, 1) << start;
        EXPECT_NE(result.err.find("usage: zelt2view"), std::string::npos) << start << ": " << result.err;
    }
    PackDemo(std::string(kRamp).replace(std::string(kRamp).find("eod 4;"), 6, "bod 1; eod 4;"));
    EXPECT_EQ(Play({"--start", "0.5"}).status, 1) << "before bod";
    EXPECT_EQ(Play({"--start", "1", "--frames", "1"}).status, 0) << "at bod";
}

// Without --author every key is the demo's; with it P pauses (the frame stays while the wall
// clock runs on) and the demo still gets the other keys, here a jump made while paused.
TEST_F(Author, AuthorKeysAreTakenFromTheDemoOnlyWithAuthor) {
    PackDemo(Entries());
    auto plain = Play({"--capture", "plain", "--frames", "10", "--press", "0.3:KEY_P"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(EntryAt("plain", 2), 0);
    EXPECT_EQ(EntryAt("plain", 9), 31) << "KEY_P jumped to 15 s";

    // The wall clock paces this run at 10 frames a second.
    auto author = Play({"--author", "--capture", "author", "--seconds", "2", "--press", "0.3:KEY_P",
                        "--press", "1:SPACE", "--press", "1.2:TABULATOR"});
    ASSERT_EQ(author.status, 0) << author.err;
    const size_t frames = Frames("author");
    ASSERT_GE(frames, 15u);
    EXPECT_EQ(EntryAt("author", 0), 0);
    EXPECT_EQ(EntryAt("author", 5), 0) << "paused in the first entry";
    EXPECT_EQ(EntryAt("author", int(frames) - 1), 20) << "held at 10 s by SPACE, a second later";
    // TABULATOR is the author's too: the overlay's light text over the picture.
    EXPECT_EQ(LightPixels("author", 9), 0u);
    EXPECT_GT(LightPixels("author", int(frames) - 1), 50u);
}

// In a window: P pauses, `.` steps one frame (half a second at --fps 2), Right and Left move
// one second, Page Down and Page Up ten (never past the last frame), Home goes back to the
// start, P resumes; ESCAPE still reaches the demo, which jumps past its end and then holds
// its last frame instead of quitting, until Home plays it from the start again.
TEST_F(Author, KeysInAWindowPauseStepAndSeek) {
    if (!HaveXvfbTools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    PackDemo(Entries());
    XvfbRun run = RunUnderXvfb(dir.path(), "800x600", "directlaunch --author --fps 2 --start 5",
                               "sleep 1; eval $(xdotool getwindowgeometry --shell $wid)\n"
                               "centre() { pixel $((WIDTH / 2)) $((HEIGHT / 2)); }\n"
                               "key p; a=$(centre); sleep 1; echo \"$a\" >>marks; echo \"$(centre)\" >>marks\n"
                               "for k in period Right Next Next Left Prior Home; do key $k; echo \"$(centre)\" >>marks; done\n"
                               "key p; sleep 1.2; echo \"$(centre)\" >>marks\n"
                               "key Escape; sleep 0.3; a=$(centre); sleep 1; echo \"$a\" >>marks; echo \"$(centre)\" >>marks\n"
                               "key Home; sleep 1; echo \"$(centre)\" >>marks\n"
                               "kill $viewer\n");
    std::vector<int> entries;
    std::istringstream marks(run.marks);
    unsigned r, g, b;
    char comma;
    while (marks >> r >> comma >> g >> comma >> b) entries.push_back(EntryOf(r, g, b));
    ASSERT_EQ(entries.size(), 13u) << run.marks << run.log;
    const int paused = entries[0];
    EXPECT_GE(paused, 10) << "--start 5";
    EXPECT_EQ(entries[1], paused) << "paused";
    EXPECT_EQ(entries[2], paused + 1) << "one frame";
    EXPECT_EQ(entries[3], std::min(paused + 3, 39)) << "one second on";
    EXPECT_EQ(entries[4], std::min(paused + 23, 39)) << "ten seconds on";
    EXPECT_EQ(entries[5], 39) << "ten seconds on, held before the end";
    EXPECT_EQ(entries[6], 37) << "one second back";
    EXPECT_EQ(entries[7], 17) << "ten seconds back";
    EXPECT_EQ(entries[8], 0) << "Home";
    EXPECT_GE(entries[9], 2) << "playing again";
    EXPECT_EQ(entries[10], entries[11]) << "the last frame held";
    EXPECT_GE(entries[10], 2);
    EXPECT_GE(entries[12], 1) << "Home plays from the start again";
    EXPECT_LE(entries[12], 6);
}

namespace {

// Yellow for a second, then `colour`; a beep at 0.2 s from a loose sample.
std::string Colours(const std::string& first, const std::string& colour) {
    return "pipeline p {\n"
           "  entry 0 : 1 : clear { buffer DDSsecondary; color (" + first + "); }\n"
           "  entry 1 : 99 : clear { buffer DDSsecondary; color (" + colour + "); }\n"
           "}\n"
           "pipeline b { entry 0.2 : 0.1 : sample { file \"beep.wav\"; } }\n"
           "sequence s { length 100; relative length 100; pipeline p; pipeline b; }\n"
           "main ( ) { sequence s; eod 100; }\n";
}

}  // namespace

// A running --watch demo (headless, on the wall clock) follows its edits: a shell's rewrite
// that breaks the script is reported on standard error and over the picture while the old demo
// plays on; an editor's save by renaming then brings the new colours at the same demo time
// (not from the start); the sample, unchanged, is not loaded again until its own file changes.
TEST_F(Author, WatchReloadsEditsAtTheSameTime) {
    PackDemo(Colours("255, 255, 0", "255, 0, 0"), true);
    fs::create_directories(dir.path() / "samples");
    const std::string beep = std::string("RIFF") + std::string("\x26\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xac\0\0\x02\0\x10\0data\x02\0\0\0\x10\x27", 42);
    WriteFile(dir.path() / "samples" / "beep.wav", beep);
    WriteFile(dir.path() / "broken.zs", Colours("0, 255, 0", "0, 0, 255").replace(0, 8, "pipelin"));
    WriteFile(dir.path() / "good.zs", Colours("0, 255, 0", "0, 0, 255"));
    WriteFile(dir.path() / "run.sh",
              "start=$(date +%s.%N)\n"
              "'" + kViewer + "' --headless --watch --fps 10 --capture cap --seconds 5 --log 2>err.txt & viewer=$!\n"
              "sleep 1.5; cat broken.zs >one.zs\n"
              "sleep 1; cp good.zs new.zs; mv new.zs one.zs; edit=$(date +%s.%N)\n"
              "sleep 1; cp samples/beep.wav beep.tmp; mv beep.tmp samples/beep.wav\n"
              "wait $viewer; echo $? >status; echo $start >start; echo $edit >edit\n");
    RunProgram({"bash", "run.sh"}, dir.path());
    const std::string err = ReadFile(dir.path() / "err.txt");
    ASSERT_EQ(ReadFile(dir.path() / "status"), "0\n") << err;

    auto colourAt = [&](int frame) { return Centre("cap", frame); };
    EXPECT_EQ(colourAt(2), 0xFFFF00u);
    EXPECT_EQ(colourAt(12), 0xFF0000u);
    // Broken: reported, and the old demo plays on.
    EXPECT_NE(err.find("zelt2view: one.zs(1,8) Error 100 occured: Syntax error!\n"), std::string::npos) << err;
    EXPECT_EQ(colourAt(22), 0xFF0000u);
    EXPECT_GT(LightPixels("cap", 22) + ReddishPixels("cap", 22), 50u) << "the report over the picture";
    // Good again: the new colour of the time it is, and the report gone.
    for (int frame : {32, 36, 40, 48}) EXPECT_EQ(colourAt(frame), 0x0000FFu) << frame;
    EXPECT_EQ(ReddishPixels("cap", 40), 0u);
    const size_t reloaded = err.find("zelt2view: reloaded one.zs at ");
    ASSERT_NE(reloaded, std::string::npos) << err;
    const double at = std::atof(err.c_str() + reloaded + 30), edit = std::atof(ReadFile(dir.path() / "edit").c_str()) -
                                                                          std::atof(ReadFile(dir.path() / "start").c_str());
    EXPECT_GT(at, 2.4);
    EXPECT_LT(at - edit, 0.5) << "reloaded within half a second of the save";
    size_t loads = 0;
    for (size_t p = err.find("Loading sample"); p != std::string::npos; p = err.find("Loading sample", p + 1)) loads++;
    EXPECT_EQ(loads, 2u) << "once at the start, once when its file changed\n" << err;
}

namespace {

// Both shots every frame, each one second long, so that every reload is drawn by both at once
// and by both anew when their entries start again: the planets through their own camera, and
// the Text3D scene that merges the planets, the shapes, the water and the particles.
const char* const kScenes =
    "pipeline back { entry 0 : 2 : clear { buffer DDSsecondary; color (0, 0, 24); } }\n"
    "pipeline planets {\n"
    "  entry 0 : 1 : view3D { use \"planets\"; clearzbuffer; frames linear 0 to 20;\n"
    "                         camera \"Camera\" at \"Camera.target\"; tint (1, 1, 1); draw all; }\n"
    "  entry 1 : 1 : view3D { use \"planets\"; clearzbuffer; frames linear 20 to 40;\n"
    "                         camera \"Camera\" at \"Camera.target\"; draw all; }\n"
    "}\n"
    "pipeline text3d {\n"
    "  entry 0 : 1 : view3D { use \"text3d\"; clearzbuffer; frames linear 0 to 20;\n"
    "                         camera \"Camera.planets\" at \"Rider\", 2 to 900; draw all; }\n"
    "  entry 1 : 1 : view3D { use \"text3d\"; clearzbuffer; frames linear 20 to 40;\n"
    "                         camera \"Camera.planets\" at \"Rider\", 2 to 900; draw all; }\n"
    "}\n"
    "sequence s { length 2; relative length 2; pipeline back; pipeline planets; pipeline text3d; }\n"
    "main ( ) { sequence s; loop 2 to 0; }\n";

// One save while the demo plays: the files written, and what the player must say.
struct SceneEdit {
    const char* what;
    std::map<std::string, std::string> writes;  // loose file -> its new text
    std::string report;                          // how the first report line begins; empty: reloaded
    std::set<std::string> loaded, kept;          // scenes read again, and scenes not read again
};

}  // namespace

// A running --watch demo showing every bundled 3D scene follows good and broken edits in turn
// of its script, a scene description, a Text3D scene and a texture: a good one reloads what
// changed and what was made from it (the scenes share the unchanged rest, textures included),
// and plays on; a broken one names the place of the mistake first, in the file that has it.
TEST_F(Author, WatchReloadsEditsOfEvery3DScene) {
    const fs::path demoFiles = fs::path(ZELT_DEMO_DIR) / "data-src";
    if (!fs::exists(demoFiles)) GTEST_SKIP() << "the bundled demo's files are not built: " << demoFiles;
    std::map<std::string, std::string> files{{"scenes.zs", kScenes}};
    for (const char* folder : {"3ds", "textures"})
        for (const auto& [name, bytes] : testdemo::MembersOf(demoFiles / folder))
            files[std::string(folder) + "/" + name] = bytes;
    auto edited = [&](const std::string& file, const std::string& from, const std::string& to) {
        std::string text = files.at(file);
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << file << ": " << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // A word where a statement belongs, after the scene's head.
    const std::string brokenParticles = edited("3ds/particles.T3D", "scene 200 {\n", "scene 200 {\n    stray\n");
    const std::string script = files.at("scenes.zs"), dsc = files.at("3ds/planets.dsc"),
                      tiles = files.at("textures/tiles.pcx");
    const std::set<std::string> all{"planets", "shapes", "water", "particles", "text3d"};
    const std::vector<SceneEdit> edits{
        {"script", {{"scenes.zs", edited("scenes.zs", "tint (1, 1, 1)", "tint (1, 0.3, 0.3)")}}, "", {}, all},
        {"broken script", {{"scenes.zs", edited("scenes.zs", "draw all; }\n}", "draw all; }\n")}}, "scenes.zs(", {}, all},
        {"script mended, description",
         {{"scenes.zs", script},
          {"3ds/planets.dsc", edited("3ds/planets.dsc", "diffuse (0.3, 0.33, 0.42)", "diffuse (0.6, 0.2, 0.2)")}},
         "", {"planets", "text3d"}, {}},
        {"broken description", {{"3ds/planets.dsc", edited("3ds/planets.dsc", "shading phong", "sheding phong")}},
         "3ds\\planets.dsc(", {"planets"}, {}},
        {"description mended, Text3D scene",
         {{"3ds/planets.dsc", dsc},
          {"3ds/water.T3D", edited("3ds/water.T3D", "amplitude softy 0.15 to 0.45", "amplitude softy 0.15 to 0.9")}},
         "", {"planets", "water", "text3d"}, {}},
        {"broken Text3D scene", {{"3ds/particles.T3D", brokenParticles}},
         "3ds\\particles.T3D(", {"text3d", "particles"}, {"planets"}},
        {"Text3D scene mended, texture",
         {{"3ds/particles.T3D", files.at("3ds/particles.T3D")}, {"textures/tiles.pcx", files.at("textures/metal.pcx")}},
         "", {"particles", "shapes", "text3d"}, {"planets"}},
        // A texture that cannot be read leaves its material untextured: the demo still loads.
        {"broken texture", {{"textures/tiles.pcx", tiles.substr(0, 100)}}, "", {"shapes", "text3d"}, {"planets"}},
        {"texture mended", {{"textures/tiles.pcx", tiles}}, "", {"shapes", "text3d"}, {"planets"}},
    };

    // The collection in the data file, everything else loose.
    DerivWriter writer;
    const std::string ini =
        "demo scenes { title \"Scenes\"; file \"scenes.zs\"; }\nmain ( ) { resolution 320, 240; demo scenes; }\n";
    writer.Add("demo.ini", std::vector<u8>(ini.begin(), ini.end()), 11);
    std::vector<u8> archive = writer.Finish();
    WriteFile(dir.path() / "demo.dat", std::string(archive.begin(), archive.end()));
    for (const auto& [name, text] : files) {
        fs::create_directories((dir.path() / name).parent_path());
        WriteFile(dir.path() / name, text);
    }
    // Each save as an editor makes it (a new file renamed over the old one), once the last
    // one was answered and two frames were drawn after it; the logbook's line count at each.
    std::string run = "'" + kViewer + "' --headless --watch --fps 5 --capture cap --seconds 600 --log 2>err.txt & viewer=$!\n"
                      "until_() {\n"
                      "  for i in $(seq 1200); do eval \"$1\" && return 0; kill -0 $viewer || return 1; sleep 0.1; done\n"
                      "  return 1\n"
                      "}\n"
                      "frames() { ls cap 2>/dev/null | wc -l; }\n"
                      "answers() { grep -c -e '^zelt2view: reloaded' -e '^Reload failed' err.txt; }\n"
                      "until_ '[ $(frames) -ge 2 ]' || echo started late >>marks\n";
    for (size_t i = 0; i < edits.size(); i++) {
        run += "seen=$(answers); wc -l <err.txt >>marks\n";
        for (const auto& [name, text] : edits[i].writes) {
            const std::string saved = "edit" + std::to_string(i) + "/" + name;
            fs::create_directories((dir.path() / saved).parent_path());
            WriteFile(dir.path() / saved, text);
            run += "cp '" + saved + "' '" + name + ".new' && mv '" + name + ".new' '" + name + "'\n";
        }
        run += "until_ '[ $(answers) -gt '$seen' ]' || { echo unanswered >>marks; break; }\n"
               "f=$(frames); until_ '[ $(frames) -ge $((f + 2)) ]' || { echo undrawn >>marks; break; }\n";
    }
    run += "wc -l <err.txt >>marks; kill $viewer; wait $viewer; echo $? >status\n";
    WriteFile(dir.path() / "run.sh", run);
    RunProgram({"bash", "run.sh"}, dir.path());
    const std::string err = ReadFile(dir.path() / "err.txt");
    std::vector<std::string> lines;
    std::istringstream stream(err);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    // The player's own lines, failures and a sanitizer's report, without the logbook's trace.
    auto tail = [&] {
        std::string told;
        for (const std::string& line : lines)
            if (line.starts_with("zelt2view: ") || line.find("failed") != std::string::npos || line.starts_with("==") ||
                line.starts_with("    #"))
                told += line + "\n";
        return told;
    };
    EXPECT_EQ(ReadFile(dir.path() / "status"), "143\n") << "still playing when stopped\n" << tail();
    EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos) << tail();

    std::vector<size_t> marks;
    std::istringstream marksStream(ReadFile(dir.path() / "marks"));
    for (std::string mark; std::getline(marksStream, mark);) {
        ASSERT_TRUE(!mark.empty() && std::isdigit(static_cast<unsigned char>(mark[0])))
            << mark << " after " << marks.size() << " edits\n" << tail();
        marks.push_back(std::stoul(mark));
    }
    ASSERT_EQ(marks.size(), edits.size() + 1);
    for (size_t i = 0; i < edits.size(); i++) {
        const SceneEdit& edit = edits[i];
        std::string said;  // the player's own lines
        std::set<std::string> loaded;
        for (size_t l = marks[i]; l < marks[i + 1] && l < lines.size(); l++) {
            if (lines[l].starts_with("zelt2view: ")) said += lines[l].substr(11) + "\n";
            if (lines[l].starts_with("Loading 3D animation ")) loaded.insert(lines[l].substr(21));
        }
        if (edit.report.empty()) {
            EXPECT_TRUE(said.starts_with("reloaded scenes.zs at ")) << edit.what << ":\n" << said;
        } else {
            const std::string first = said.substr(0, said.find('\n'));
            EXPECT_TRUE(first.starts_with(edit.report) && first.find(") Error 10") != std::string::npos)
                << edit.what << ":\n" << said;
        }
        for (const std::string& name : edit.loaded) EXPECT_TRUE(loaded.count(name)) << edit.what << ": " << name << " read";
        for (const std::string& name : edit.kept) EXPECT_FALSE(loaded.count(name)) << edit.what << ": " << name << " lent";
    }
    // Still drawing the scenes at the end: most of the last frame is not the background.
    size_t scene = CountPixels("cap", int(Frames("cap")) - 1, [](unsigned r, unsigned g, unsigned b) {
        return r > 24 || g > 24 || b > 48;
    });
    EXPECT_GT(scene, 320u * 240 / 4);
}
