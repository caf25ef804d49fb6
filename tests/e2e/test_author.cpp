// The author's options: --start at a time of the demo, --author keys under a virtual X server,
// and --watch reloading a running demo when its script changes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "deriv/derivwriter.h"
#include "gen/music.h"
#include "testutil.h"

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
    std::string Frame(const std::string& capture, int frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
        return ReadFile(dir.path() / capture / name);
    }
    size_t Frames(const std::string& capture) {
        size_t n = 0;
        for (auto& entry : fs::directory_iterator(dir.path() / capture)) n += entry.path().extension() == ".png";
        return n;
    }
    // The 16-bit stereo sample frames of a WAV the player wrote, as 32-bit words.
    std::vector<u32> Wav(const std::string& name) {
        std::string wav = ReadFile(dir.path() / name);
        std::vector<u32> frames(wav.size() < 44 ? 0 : (wav.size() - 44) / 4);
        if (!frames.empty()) std::memcpy(frames.data(), wav.data() + 44, frames.size() * 4);
        return frames;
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
