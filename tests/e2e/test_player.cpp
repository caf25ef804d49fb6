// zelt2view playing a small demo headless: frames, sound, videos, keys, limits and failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include <sndfile.h>

#include "captures.h"
#include "deriv/derivwriter.h"
#include "testutil.h"
#include "textures/picturefiles.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::RunProgram;
using testutil::WriteFile;

namespace {

const std::string kViewer = testutil::BuiltProgram("zelt2view");

void PutU32(std::string& s, u32 v) {
    for (int i = 0; i < 4; i++) s += char(v >> (8 * i));
}
void PutU16(std::string& s, u16 v) {
    s += char(v);
    s += char(v >> 8);
}

// 0.1 s of a loud square wave, 16-bit mono at 22050 Hz.
std::string Beep() {
    const u32 frames = 2205;
    std::string wav = "RIFF";
    PutU32(wav, 36 + frames * 2);
    wav += "WAVEfmt ";
    PutU32(wav, 16);
    PutU16(wav, 1);
    PutU16(wav, 1);
    PutU32(wav, 22050);
    PutU32(wav, 44100);
    PutU16(wav, 2);
    PutU16(wav, 16);
    wav += "data";
    PutU32(wav, frames * 2);
    for (u32 i = 0; i < frames; i++) PutU16(wav, u16((i / 25) % 2 ? 12000 : -12000));
    return wav;
}

// Red for the first second, blue for the second; a beep at 0.5 s; SPACE jumps back to 0.
const char* const kScript =
    "pipeline colours {\n"
    "  entry 0 : 1 : clear { buffer DDSsecondary; color (255, 0, 0); }\n"
    "  entry __LAST_END__ : 1 : clear { buffer DDSsecondary; color (0, 0, 255); }\n"
    "}\n"
    "pipeline beep { entry 0.5 : 0.1 : sample { file \"beep.wav\"; } }\n"
    "sequence s { length 2; relative length 2; pipeline colours; pipeline beep; }\n"
    "handler back ( ) { jump 0; }\n"
    "main ( ) { sequence s; key SPACE is back; eod 2; }\n";

class Player : public ::testing::Test {
protected:
    void Pack(const std::map<std::string, std::string>& members) {
        DerivWriter writer;
        for (const auto& [name, bytes] : members) writer.Add(name, std::vector<u8>(bytes.begin(), bytes.end()), 11);
        std::vector<u8> archive = writer.Finish();
        WriteFile(dir.path() / "demo.dat", std::string(archive.begin(), archive.end()));
    }
    void PackDemo(const std::string& script, const std::string& resolution = "160, 120") {
        Pack({{"demo.ini",
               "demo one { title \"One\"; file \"one.zs\"; }\nmain ( ) { resolution " + resolution + "; demo one; }\n"},
              {"one.zs", script},
              {"samples\\beep.wav", Beep()}});
    }
    testutil::RunResult Play(std::vector<std::string> extra) {
        std::vector<std::string> command{kViewer, "--headless", "--fps", "10"};
        command.insert(command.end(), extra.begin(), extra.end());
        return RunProgram(command, dir.path());
    }
    static std::string FrameName(int frame) { return CaptureFrameName(frame); }
    unsigned FramePixel(const std::string& capture, int frame) {
        testutil::RgbImage image;
        if (!testutil::ReadPng(dir.path() / capture / FrameName(frame), image)) return 0xFFFFFFFF;
        return image.Pixel(80, 60);
    }
    size_t Frames(const std::string& capture) { return CapturedFrames(dir.path() / capture); }
    // The 16-bit stereo samples of a WAV the player wrote (left channel).
    std::vector<int> WavLeft(const std::string& name) {
        std::string wav = ReadFile(dir.path() / name);
        std::vector<int> left;
        if (wav.size() < 44) return left;
        for (size_t at = 44; at + 4 <= wav.size(); at += 4) {
            i16 v;
            std::memcpy(&v, wav.data() + at, 2);
            left.push_back(v);
        }
        return left;
    }

    testutil::TempDir dir;
};

}  // namespace

// Rendering to files opens no window and no sound device, whether a display is there or
// not: the same frames and sound as --headless, without it.
TEST_F(Player, RenderingToFilesNeedsNoDisplay) {
    PackDemo(kScript);
    ASSERT_EQ(Play({"--capture", "headless", "--wav", "headless.wav"}).status, 0);
    const std::vector<std::vector<std::string>> displays = {{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"},
                                                            {"env", "-u", "WAYLAND_DISPLAY", "DISPLAY=:4711"}};
    for (const auto& display : displays) {
        SCOPED_TRACE(display.back());
        for (const char* dir : {"plain", "video.mp4.frames"}) std::filesystem::remove_all(this->dir.path() / dir);
        std::vector<std::string> command = display;
        for (const char* arg : {kViewer.c_str(), "--fps", "10", "--capture", "plain", "--wav", "plain.wav"})
            command.push_back(arg);
        auto result = RunProgram(command, this->dir.path());
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(Frames("plain"), 20u);
        EXPECT_EQ(ReadFile(this->dir.path() / "plain" / FrameName(10)), ReadFile(this->dir.path() / "headless" / FrameName(10)));
        EXPECT_EQ(ReadFile(this->dir.path() / "plain.wav"), ReadFile(this->dir.path() / "headless.wav"));

        command = display;
        for (const char* arg : {kViewer.c_str(), "--fps", "10", "--frames", "3", "--video", "video.mp4"})
            command.push_back(arg);
        result = RunProgram(command, this->dir.path());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err.find("cannot open a window"), std::string::npos) << result.err;
    }
}

TEST_F(Player, CapturesAreRepeatableAndTheSoundKeepsStep) {
    PackDemo(kScript);
    std::string frames[2];
    for (int run = 0; run < 2; run++) {
        std::string capture = "cap" + std::to_string(run);
        auto result = Play({"--capture", capture, "--wav", capture + ".wav"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(Frames(capture), 20u) << "2 seconds at 10 frames per second";
        for (int f = 0; f < 20; f++) frames[run] += ReadFile(dir.path() / capture / FrameName(f));
        EXPECT_EQ(FramePixel(capture, 0), 0xFF0000u);
        EXPECT_EQ(FramePixel(capture, 9), 0xFF0000u);
        EXPECT_EQ(FramePixel(capture, 10), 0x0000FFu);
        EXPECT_EQ(FramePixel(capture, 19), 0x0000FFu);
    }
    EXPECT_GT(frames[0].size(), 20 * 60u);
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_EQ(ReadFile(dir.path() / "cap0.wav"), ReadFile(dir.path() / "cap1.wav"));

    std::vector<int> left = WavLeft("cap0.wav");
    ASSERT_EQ(left.size(), 88200u) << "exactly the frames' length";
    // The sample starts with the frame that enters its entry, at 0.5 s.
    int before = 0, during = 0;
    for (size_t i = 0; i < 22050; i++) before = std::max(before, std::abs(left[i]));
    for (size_t i = 22050; i < 22050 + 4410; i++) during = std::max(during, std::abs(left[i]));
    EXPECT_EQ(before, 0);
    EXPECT_GT(during, 5000);
}

TEST_F(Player, KeysLimitsAndLostSurfaces) {
    PackDemo(kScript);
    // SPACE at 1.2 s jumps back to the start: frame 12 is red again, and the demo runs on
    // for another two seconds.
    auto pressed = Play({"--capture", "keys", "--press", "1.2:space"});
    ASSERT_EQ(pressed.status, 0) << pressed.err;
    EXPECT_EQ(FramePixel("keys", 11), 0x0000FFu);
    EXPECT_EQ(FramePixel("keys", 12), 0xFF0000u);
    EXPECT_EQ(Frames("keys"), 32u);

    EXPECT_EQ(Play({"--capture", "five", "--frames", "5"}).status, 0);
    EXPECT_EQ(Frames("five"), 5u);
    EXPECT_EQ(Play({"--capture", "second", "--seconds", "1"}).status, 0);
    EXPECT_EQ(Frames("second"), 10u);

    auto lost = Play({"--capture", "lost", "--lose-at", "0.55"});
    ASSERT_EQ(lost.status, 0) << lost.err;
    EXPECT_EQ(Frames("lost"), 20u);
    EXPECT_EQ(FramePixel("lost", 6), 0xFF0000u) << "drawing goes on after the surfaces were restored";
    EXPECT_EQ(FramePixel("lost", 15), 0x0000FFu);
}

// Frames of a WAV file as libsndfile reads it (16-bit stereo values); empty when unreadable.
std::vector<i16> WavFrames(const fs::path& path, sf_count_t* frames = nullptr) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    if (frames) *frames = sf ? info.frames : -1;
    if (!sf || frames) {
        if (sf) sf_close(sf);
        return {};
    }
    std::vector<i16> values(size_t(info.frames) * 2);
    values.resize(size_t(sf_readf_short(sf, values.data(), info.frames)) * 2);
    sf_close(sf);
    return values;
}

// A demo that never ends: renders to files stop after 600 seconds of clock time unless
// --seconds or --frames say otherwise, a WAV stops before its size limit with status 2, and a
// killed run leaves a WAV that reads up to its last second.
TEST_F(Player, RendersOfAnEndlessDemoEnd) {
    std::string looping = kScript;
    looping.replace(looping.find("eod 2;"), 6, "loop 2 to 0;");
    PackDemo(looping);
    const std::string stopped =
        "zelt2view: stopped after 600 seconds of clock time (a render to files without --seconds or --frames ends "
        "there)\n";
    // The last --fps counts: one frame a second.
    auto frames = Play({"--fps", "1", "--capture", "all"});
    EXPECT_EQ(frames.status, 0);
    EXPECT_EQ(frames.err, stopped);
    EXPECT_EQ(Frames("all"), 600u);
    auto sound = Play({"--fps", "1", "--wav", "all.wav"});
    EXPECT_EQ(sound.status, 0);
    EXPECT_EQ(sound.err, stopped);
    sf_count_t count = 0;
    WavFrames(dir.path() / "all.wav", &count);
    EXPECT_EQ(count, 600 * 44100);
    fs::remove(dir.path() / "all.wav");
    auto longer = Play({"--fps", "1", "--capture", "more", "--frames", "601"});
    EXPECT_EQ(longer.status, 0);
    EXPECT_EQ(longer.err, "");
    EXPECT_EQ(Frames("more"), 601u);

    // The size limit, made small: the run stops before it, says so, and the file is complete.
    auto full = Play({"--seconds", "100000", "--wav", "full.wav", "--wav-limit", "1000000"});
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "zelt2view: full.wav is full: a WAV file holds at most 4 GiB of sound; stopped at 5.70 s\n");
    const std::vector<i16> whole = WavFrames(dir.path() / "full.wav");
    EXPECT_LE(whole.size() * 2, 1000000u);
    EXPECT_GE(whole.size() * 2, 1000000u - 4096 * 4);
    EXPECT_EQ(fs::file_size(dir.path() / "full.wav"), 44 + whole.size() * 2);

    // Killed while writing (the cap only keeps a failed kill from filling the disk).
    auto killed = RunProgram({"sh", "-c",
                              "\"$0\" --headless --fps 10 --seconds 100000 --wav-limit 200000000 --wav killed.wav & v=$!\n"
                              "for i in $(seq 2000); do\n"
                              "  [ \"$(stat -c %s killed.wav 2>/dev/null || echo 0)\" -ge 2000000 ] && break; sleep 0.005\n"
                              "done\n"
                              "kill -KILL $v; wait $v; echo $?\n",
                              kViewer},
                             dir.path());
    EXPECT_EQ(killed.out, "137\n") << "the run was killed";
    const std::vector<i16> left = WavFrames(dir.path() / "killed.wav");
    const size_t read = left.size() / 2, size = fs::file_size(dir.path() / "killed.wav");
    EXPECT_GE(read, 44100u * 8) << "the header counts the sound up to the last second";
    EXPECT_LE(44 + 4 * read, size);
    EXPECT_LT(44 + 4 * read, size + 4 * 44100 + 8192);
    // The demo loops every 2 seconds: the sound repeats the first two seconds of a whole run.
    ASSERT_GE(whole.size(), 2u * 88200);
    size_t differ = 0;
    for (size_t i = 0; i < left.size(); ++i) differ += left[i] != whole[i % (2 * 88200)];
    EXPECT_EQ(differ, 0u);
}

// Escape ends the run, as closing the window does, when the demo binds nothing to it; a demo
// that binds it keeps it, even while the handler is disabled.
TEST_F(Player, EscapeLeavesUnlessTheDemoBindsIt) {
    const struct Case {
        std::string handler;  // defined before main, bound to ESCAPE
        std::vector<std::string> presses;
        size_t frames;
    } cases[] = {
        // Ends before the frame at 1.2 s, the sound as long as the frames.
        {"", {"1.2:escape"}, 12},
        // Jumps back to 0 at 1.2 s: two more seconds.
        {"handler again ( ) { jump 0; }", {"1.2:ESCAPE"}, 32},
        // Jumps back at 0.5 s, then ignores Escape.
        {"handler again ( ) { jump 0; disable again; }", {"0.5:ESCAPE", "1.2:ESCAPE"}, 25},
    };
    for (const Case& c : cases) {
        std::string script = kScript;
        const std::string main = "main ( ) {";
        if (!c.handler.empty()) script.replace(script.find(main), main.size(), c.handler + "\n" + main + " key ESCAPE is again;");
        SCOPED_TRACE(script);
        PackDemo(script);
        std::vector<std::string> options = {"--capture", "esc", "--wav", "esc.wav"};
        for (const std::string& press : c.presses) options.insert(options.end(), {"--press", press});
        std::filesystem::remove_all(dir.path() / "esc");
        auto result = Play(options);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(Frames("esc"), c.frames);
        EXPECT_EQ(WavLeft("esc.wav").size(), c.frames * 4410);
    }
}

TEST_F(Player, LoadAndRunFailures) {
    struct Case {
        std::string script;
        int status;
        std::string err;
    } cases[] = {
        {"main ( ) { music \"gone.xm\", 64, 0; eod 1; }", 2, "zelt2view: Cannot load music!\n"},
        {"main ( ) { music \"one.zs\", 64, 0; eod 1; }", 2,
         "zelt2view: Cannot load music!\nReason: one.zs(1,12) music \"one.zs\": not a module the player reads (tracker "
         "music such as MOD, S3M, XM or IT)\n"},
        {"pipeline p { entry 0 : 1 : music_volume { volume 32; } }\n"
         "sequence s { length 1; relative length 1; pipeline p; }\n"
         "main ( ) { sequence s; eod 1; }\n",
         3, "zelt2view: the demo failed while running (the logbook of debugmode tells why)\n"},
    };
    for (const Case& c : cases) {
        PackDemo(c.script);
        auto result = Play({});
        EXPECT_EQ(result.status, c.status) << c.script;
        EXPECT_EQ(result.err, c.err) << c.script;
    }
}

// A script that fails to load says where on standard error, whatever the mode; what the
// loader logged before the error (a texture, a sample) stays in the logbook.
TEST_F(Player, AFailedLoadPrintsItsReportLine) {
    struct Case {
        std::string script;
        std::string report;
    } cases[] = {
        {"texture \"sky\", 64, 64;\n"
         "pipeline b { entry 0 : 1 : sample { file \"beep.wav\"; } }\n"
         "pipeline p { entry 0 : 1 : clear { buffer nothing; } }\n",
         "one.zs(3,50) Error 202 occured: Buffer expected!"},
        {"pipeline p { entry 0 : 1 : sprite { transparency additiv; } }",
         "one.zs(1,57) Symbolic Spline Definition expected!\nReason: \"additiv\" is not a word for this value; it "
         "takes one of: mixing, additive, subractive, filter, invisible"},
        {"texture \"sky\", -1, 4;", "one.zs(1,1) Width and height must be greater or equal to one pixel, or must "
                                     "be zero for default size"},
    };
    for (const Case& c : cases) {
        PackDemo(c.script);
        for (const std::vector<std::string>& mode : {std::vector<std::string>{}, {"--capture", "cap"}, {"debugmode"}}) {
            auto result = Play(mode);
            EXPECT_EQ(result.status, 2) << c.report;
            EXPECT_EQ(result.err, c.report + "\nzelt2view: LoadDemo() failed! (the logbook of debugmode tells why)\n");
        }
        const std::string logbook = ReadFile(dir.path() / "error.txt");
        for (size_t from = 0, to; from < c.report.size(); from = to + 1) {
            to = std::min(c.report.find('\n', from), c.report.size());
            EXPECT_NE(logbook.find(c.report.substr(from, to - from) + "\n"), std::string::npos);
        }
    }
}

// --video of six frames at 320x240, 4 frames a second (the beep sounds in frame 2).
const std::vector<std::string> kVideo = {"--headless", "--fps", "4", "--frames", "6", "--video", "out.mkv"};

// With ffmpeg: one file with the frames and the sound, and nothing else left behind.
TEST_F(Player, VideoThroughFfmpeg) {
    if (!testutil::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    PackDemo(kScript, "320, 240");
    std::vector<std::string> command{kViewer};
    command.insert(command.end(), kVideo.begin(), kVideo.end());
    auto result = RunProgram(command, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::vector<std::string> files;
    for (auto& entry : fs::directory_iterator(dir.path())) files.push_back(entry.path().filename().string());
    EXPECT_THAT(files, ::testing::UnorderedElementsAre("demo.dat", "out.mkv"));

    if (!testutil::HaveProgram("ffprobe")) return;
    auto probe = RunProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                             "stream=codec_type,width,height,nb_read_frames", "-of", "csv=p=0", "out.mkv"},
                            dir.path());
    ASSERT_EQ(probe.status, 0) << probe.err;
    std::vector<std::string> streams;
    std::istringstream lines(probe.out);
    for (std::string line; std::getline(lines, line);) streams.push_back(line);
    EXPECT_THAT(streams, ::testing::ElementsAre("video,320,240,6", ::testing::StartsWith("audio,"))) << probe.out;
}

// Without ffmpeg (none on the PATH): the PNG frames and the WAV beside the file name.
TEST_F(Player, VideoWithoutFfmpegLeavesFramesAndSound) {
    PackDemo(kScript, "320, 240");
    fs::create_directory(dir.path() / "bin");
    std::vector<std::string> command{"env", "PATH=" + (dir.path() / "bin").string(), kViewer};
    command.insert(command.end(), kVideo.begin(), kVideo.end());
    auto result = RunProgram(command, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "zelt2view: ffmpeg not found; writing PNG frames to out.mkv.frames and the sound to out.mkv.wav\n");
    EXPECT_FALSE(fs::exists(dir.path() / "out.mkv"));

    ASSERT_EQ(Frames("out.mkv.frames"), 6u);
    testutil::RgbImage first;
    ASSERT_TRUE(testutil::ReadPng(dir.path() / "out.mkv.frames" / FrameName(0), first));
    EXPECT_EQ(first.width, 320);
    EXPECT_EQ(first.height, 240);
    EXPECT_EQ(FramePixel("out.mkv.frames", 3), 0xFF0000u);
    EXPECT_EQ(FramePixel("out.mkv.frames", 4), 0x0000FFu);

    std::vector<int> left = WavLeft("out.mkv.wav");
    ASSERT_EQ(left.size(), 66150u) << "1.5 s at 44100 Hz";
    EXPECT_TRUE(std::all_of(left.begin(), left.begin() + 22050, [](int v) { return v == 0; }));
    EXPECT_GT(*std::max_element(left.begin() + 22050, left.begin() + 22050 + 4410), 5000);
}

TEST_F(Player, TexturesLostWithTheDisplayComeBack) {
    // A 16x16 paletted tile, turned by a rotozoomer: its texture lies in video memory.
    std::string data;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) data += char((x * 16 + y * 5) % 192);
    picturetest::PcxLayout layout;
    layout.xmax = layout.ymax = 15;
    layout.bytesPerLine = 16;
    Pack({{"demo.ini", "demo one { title \"One\"; file \"one.zs\"; }\nmain ( ) { resolution 160, 120; demo one; }\n"},
          {"one.zs",
           "pipeline p { entry 0 : 2 : rotozoomer { file \"tile\"; zoom 2; angle linear 0 to 45; } }\n"
           "sequence s { length 2; relative length 2; pipeline p; }\n"
           "main ( ) { sequence s; eod 2; }\n"},
          {"textures\\tile.pcx", picturetest::MakePcx(layout, data, picturetest::RampPalette())}});
    ASSERT_EQ(Play({"--capture", "plain"}).status, 0);
    auto lost = Play({"--capture", "lost", "--lose-at", "0.55", "debugmode"});
    ASSERT_EQ(lost.status, 0) << lost.err;
    ASSERT_EQ(Frames("lost"), 20u);
    for (int f = 0; f < 20; f++)
        EXPECT_EQ(ReadFile(dir.path() / "lost" / FrameName(f)), ReadFile(dir.path() / "plain" / FrameName(f))) << f;
    EXPECT_NE(FramePixel("lost", 10), 0u);
}
