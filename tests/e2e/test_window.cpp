// zelt2view in a real window under a virtual X server: the frame reaches the screen and key
// presses reach the demo's handlers. Skipped, saying so, without Xvfb, xdotool or import.
#include <gtest/gtest.h>

#include <unistd.h>

#include "deriv/derivwriter.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::WriteFile;

namespace {

bool HaveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

TEST(Window, FramesAndKeysUnderXvfb) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
    testutil::TempDir dir;
    DerivWriter writer;
    auto add = [&](const std::string& name, const std::string& text) {
        writer.Add(name, std::vector<u8>(text.begin(), text.end()), 11);
    };
    add("demo.ini", "demo w { title \"w\"; file \"w.zs\"; }\nmain ( ) { resolution 320, 240; demo w; }\n");
    add("w.zs",
        "pipeline p {\n"
        "  entry 0 : 100 : clear { buffer DDSsecondary; color (255, 0, 0); }\n"
        "  entry 100 : 100 : clear { buffer DDSsecondary; color (0, 0, 255); }\n"
        "}\n"
        "sequence s { length 200; relative length 200; pipeline p; }\n"
        "handler ahead ( ) { jump 100; }\n"
        "handler quit ( ) { jump 200; }\n"
        "main ( ) { sequence s; key SPACE is ahead; key ESCAPE is quit; eod 200; }\n");
    std::vector<u8> bytes = writer.Finish();
    WriteFile(dir.path() / "w.dat", std::string(bytes.begin(), bytes.end()));

    // A display number of our own, so that parallel runs do not meet.
    std::string display = ":" + std::to_string(90 + getpid() % 100);
    std::string script =
        "set -u\n"
        "Xvfb " + display + " -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!\n"
        "trap 'kill $xvfb 2>/dev/null' EXIT\n"
        "export DISPLAY=" + display + " SDL_AUDIODRIVER=dummy\n"
        "for i in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done\n"
        "'" + testutil::BuiltProgram("zelt2view") + "' windowed directlaunch >viewer.log 2>&1 & viewer=$!\n"
        "for i in $(seq 50); do wid=$(xdotool search --name ZELT2 2>/dev/null | head -1); [ -n \"$wid\" ] && break; sleep 0.1; done\n"
        // Screenshots until the centre shows the colour, for up to ten seconds.
        "shoot() { for i in $(seq 50); do import -window root $1;\n"
        "  [ \"$(convert $1 -format '%[pixel:p{512,384}]' info:)\" = \"$2\" ] && return; sleep 0.2; done; }\n"
        "shoot before.png 'srgb(255,0,0)'\n"
        "xdotool windowfocus --sync \"$wid\" key space\n"
        "shoot after.png 'srgb(0,0,255)'\n"
        "xdotool windowfocus --sync \"$wid\" key Escape\n"
        "wait $viewer; echo $? >status\n";
    WriteFile(dir.path() / "run.sh", script);
    testutil::RunProgram({"bash", "run.sh"}, dir.path());

    EXPECT_EQ(ReadFile(dir.path() / "status"), "0\n") << ReadFile(dir.path() / "viewer.log");
    testutil::RgbImage before, after;
    ASSERT_TRUE(testutil::ReadPng(dir.path() / "before.png", before));
    ASSERT_TRUE(testutil::ReadPng(dir.path() / "after.png", after));
    // The 320x240 frame is shown scaled, centred on the screen.
    EXPECT_EQ(before.Pixel(before.width / 2, before.height / 2), 0xFF0000u);
    EXPECT_EQ(after.Pixel(after.width / 2, after.height / 2), 0x0000FFu) << "SPACE reached the handler";
}
