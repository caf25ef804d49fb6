// zelt2view in a real window under a virtual X server: the frame reaches the screen and key
// presses reach the demo's handlers. Skipped, saying so, without Xvfb, xdotool or import.
#include <gtest/gtest.h>

#include <unistd.h>

#include "deriv/derivwriter.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::HaveProgram;
using testutil::ReadFile;
using testutil::WriteFile;

namespace {

// A demo that is red until SPACE jumps to blue and ends on ESCAPE (or after 200 seconds).
// Without the binding Escape is the player's own.
void WriteKeyDemo(const fs::path& file, bool bindEscape = true) {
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
        "main ( ) { sequence s; key SPACE is ahead; " + std::string(bindEscape ? "key ESCAPE is quit; " : "") + "eod 200; }\n");
    std::vector<u8> bytes = writer.Finish();
    WriteFile(file, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

TEST(Window, FramesAndKeysUnderXvfb) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
    testutil::TempDir dir;
    WriteKeyDemo(dir.path() / "w.dat");

    // Xvfb picks a free display itself, and does not reset when a probing client leaves (a
    // reset refuses connections for a moment).
    std::string script =
        "set -u\n"
        "Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>display >/dev/null 2>&1 & xvfb=$!\n"
        "trap 'kill $xvfb 2>/dev/null' EXIT\n"
        "for i in $(seq 100); do [ -s display ] && break; sleep 0.1; done\n"
        "export DISPLAY=:$(cat display) SDL_AUDIODRIVER=dummy\n"
        "'" + testutil::BuiltProgram("zelt2view") + "' windowed directlaunch >viewer.log 2>&1 & viewer=$!\n"
        "for i in $(seq 100); do wid=$(xdotool search --name ZELT2 2>/dev/null | head -1); [ -n \"$wid\" ] && break; sleep 0.1; done\n"
        "[ -n \"$wid\" ] || { kill $viewer; echo 'no window' >>viewer.log; }\n"
        // Screenshots until the centre shows the colour, for up to ten seconds.
        "shoot() { for i in $(seq 50); do import -window root $1;\n"
        "  [ \"$(convert $1 -format '%[pixel:p{512,384}]' info:)\" = \"$2\" ] && return; sleep 0.2; done; }\n"
        "shoot before.png 'srgb(255,0,0)'\n"
        "timeout 10 xdotool windowfocus --sync \"$wid\" key space\n"
        "shoot after.png 'srgb(0,0,255)'\n"
        "timeout 10 xdotool windowfocus --sync \"$wid\" key Escape\n"
        "wait $viewer; echo $? >status\n";
    WriteFile(dir.path() / "run.sh", script);
    testutil::RunProgram({"bash", "run.sh"}, dir.path());

    std::string log = ReadFile(dir.path() / "viewer.log");
    EXPECT_EQ(ReadFile(dir.path() / "status"), "0\n") << log;
    testutil::RgbImage before, after;
    ASSERT_TRUE(testutil::ReadPng(dir.path() / "before.png", before)) << log;
    ASSERT_TRUE(testutil::ReadPng(dir.path() / "after.png", after)) << log;
    // The 320x240 frame is shown scaled, centred on the screen.
    EXPECT_EQ(before.Pixel(before.width / 2, before.height / 2), 0xFF0000u) << log;
    EXPECT_EQ(after.Pixel(after.width / 2, after.height / 2), 0x0000FFu) << "SPACE reached the handler\n" << log;
}

// Window size from --scale, and Alt+Enter to desktop fullscreen and back, under a window
// manager (fullscreen is the manager's job on X). The 320x240 frame keeps its aspect on the
// 1280x768 screen: 1024x768 in the middle, black bars beside.
TEST(Window, ScaleAndAltEnterUnderAWindowManager) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "openbox"})
        if (!HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
    testutil::TempDir dir;
    WriteKeyDemo(dir.path() / "w.dat");
    const std::string viewer = "'" + testutil::BuiltProgram("zelt2view") + "' windowed directlaunch";
    std::string script =
        "set -u\n"
        "Xvfb -displayfd 3 -noreset -screen 0 1280x768x24 -nolisten tcp 3>display >/dev/null 2>&1 & xvfb=$!\n"
        "trap 'kill $xvfb $wm 2>/dev/null' EXIT\n"
        "for i in $(seq 100); do [ -s display ] && break; sleep 0.1; done\n"
        "export DISPLAY=:$(cat display) SDL_AUDIODRIVER=dummy\n"
        "openbox >/dev/null 2>&1 & wm=$!\n"
        "for i in $(seq 100); do xdotool search --class openbox >/dev/null 2>&1 && break; sleep 0.1; done\n"
        // Geometry of the viewer's window once it has settled at $1; the window is looked up
        // again each time, so that a window id caught while the viewer was still setting up
        // cannot hold the rest of the run.
        "size() { for i in $(seq 100); do wid=$(xdotool search --name ZELT2 2>/dev/null | tail -1);\n"
        "  g=$(xdotool getwindowgeometry \"$wid\" 2>/dev/null | sed -n 's/.*Geometry: //p');\n"
        "  [ \"$g\" = \"$1\" ] && break; sleep 0.1; done; echo \"$g\"; }\n"
        "start() { " + viewer + " \"$@\" >>viewer.log 2>&1 & viewer=$!\n"
        "  for i in $(seq 100); do wid=$(xdotool search --name ZELT2 2>/dev/null | head -1); [ -n \"$wid\" ] && break; sleep 0.1; done; }\n"
        "start --scale fit\n"
        "size 921x691 >fit\n"
        "timeout 10 xdotool windowfocus --sync \"$wid\" key Escape; wait $viewer\n"
        // The server notices the closed connection on its own time: until it has destroyed the
        // old window, the search below would find that one.
        "for i in $(seq 100); do xdotool search --name ZELT2 >/dev/null 2>&1 || break; sleep 0.1; done\n"
        "start --scale 3\n"
        "size 960x720 >scale3\n"
        "timeout 10 xdotool windowfocus --sync \"$wid\" key alt+Return\n"
        "size 1280x768 >fullscreen\n"
        "sleep 0.5; import -window root fullscreen.png\n"
        "timeout 10 xdotool windowfocus --sync \"$wid\" key alt+Return\n"
        "size 960x720 >back\n"
        "timeout 10 xdotool windowfocus --sync \"$wid\" key Escape\n"
        "wait $viewer; echo $? >status\n";
    WriteFile(dir.path() / "run.sh", script);
    testutil::RunProgram({"bash", "run.sh"}, dir.path());

    const std::string log = ReadFile(dir.path() / "viewer.log");
    EXPECT_EQ(ReadFile(dir.path() / "fit"), "921x691\n") << "the largest size within 90 % of the screen";
    EXPECT_EQ(ReadFile(dir.path() / "scale3"), "960x720\n");
    EXPECT_EQ(ReadFile(dir.path() / "fullscreen"), "1280x768\n") << log;
    EXPECT_EQ(ReadFile(dir.path() / "back"), "960x720\n") << log;
    EXPECT_EQ(ReadFile(dir.path() / "status"), "0\n") << log;
    testutil::RgbImage shot;
    ASSERT_TRUE(testutil::ReadPng(dir.path() / "fullscreen.png", shot)) << log;
    EXPECT_EQ(shot.Pixel(640, 384), 0xFF0000u);
    EXPECT_EQ(shot.Pixel(140, 384), 0xFF0000u);
    EXPECT_EQ(shot.Pixel(120, 384), 0x000000u);
    EXPECT_EQ(shot.Pixel(1160, 384), 0x000000u);
}

// Pixels of a screenshot that are not red inside the rectangle from (left, top) to before
// (right, bottom), or not black outside it.
int PixelsOffTheFrame(const testutil::RgbImage& shot, int left, int top, int right, int bottom) {
    int off = 0;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
            off += shot.Pixel(x, y) != (x >= left && x < right && y >= top && y < bottom ? 0xFF0000u : 0u);
    return off;
}

// Full screen on an X server without a window manager (a kiosk, a party's big screen) is our
// own doing: the frame fills the screen as under a manager, also after Alt+Enter to a window
// and back; Escape leaves a demo that binds nothing to it.
TEST(Window, FullScreenWithoutAWindowManager) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
        if (!HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
    testutil::TempDir dir;
    WriteKeyDemo(dir.path() / "w.dat", false);
    std::string script =
        "set -u\n"
        "Xvfb -displayfd 3 -noreset -screen 0 1280x720x24 -nolisten tcp 3>display >/dev/null 2>&1 & xvfb=$!\n"
        "trap 'kill $xvfb 2>/dev/null' EXIT\n"
        "for i in $(seq 100); do [ -s display ] && break; sleep 0.1; done\n"
        "export DISPLAY=:$(cat display) SDL_AUDIODRIVER=dummy\n"
        "'" + testutil::BuiltProgram("zelt2view") + "' directlaunch >viewer.log 2>&1 & viewer=$!\n"
        // Screenshots, for up to ten seconds, until the frame's top left corner ($2,$3) and bottom
        // right corner ($4,$5) are red with black beside them (a window that has just changed its
        // size may show its old picture for a moment).
        "shoot() { for i in $(seq 50); do import -window root $1;\n"
        "  v=$(convert $1 -format \"%[hex:p{$(($2-2)),$3}] %[hex:p{$2,$3}] %[hex:p{$4,$5}] %[hex:p{$(($4+2)),$5}]\" info:)\n"
        "  [ \"$v\" = '000000 FF0000 FF0000 000000' ] && return; sleep 0.2; done; }\n"
        "shoot full.png 160 0 1119 719\n"
        // The window that shows the frame (the renderer may have replaced the first one).
        "wid=$(xdotool search --onlyvisible --name ZELT2 2>/dev/null | head -1)\n"
        "timeout 10 xdotool windowfocus --sync \"$wid\" key alt+Return\n"
        "shoot window.png 320 120 959 599\n"
        "xdotool getwindowgeometry \"$wid\" | sed -n 's/.*Geometry: //p' >window\n"
        "timeout 10 xdotool windowfocus --sync \"$wid\" key alt+Return\n"
        "shoot again.png 160 0 1119 719\n"
        "timeout 10 xdotool windowfocus --sync \"$wid\" key Escape\n"
        "for i in $(seq 50); do kill -0 $viewer 2>/dev/null || break; sleep 0.1; done\n"
        "if kill -0 $viewer 2>/dev/null; then kill $viewer; echo 'still running' >status; else wait $viewer; echo $? >status; fi\n";
    WriteFile(dir.path() / "run.sh", script);
    testutil::RunProgram({"bash", "run.sh"}, dir.path());

    const std::string log = ReadFile(dir.path() / "viewer.log");
    EXPECT_EQ(ReadFile(dir.path() / "status"), "0\n") << "Escape ended the run\n" << log;
    for (const char* name : {"full.png", "again.png"}) {
        testutil::RgbImage shot;
        ASSERT_TRUE(testutil::ReadPng(dir.path() / name, shot)) << name << "\n" << log;
        // The 4:3 area in the middle, 960x720: the 320x240 frame scaled by three.
        EXPECT_EQ(PixelsOffTheFrame(shot, 160, 0, 1120, 720), 0) << name;
    }
    // Twice the frame's size fits the screen; the window shows the whole frame.
    EXPECT_EQ(ReadFile(dir.path() / "window"), "640x480\n") << log;
    testutil::RgbImage window;
    ASSERT_TRUE(testutil::ReadPng(dir.path() / "window.png", window)) << log;
    EXPECT_EQ(PixelsOffTheFrame(window, 320, 120, 960, 600), 0) << "the window in the middle of the screen";
}

// Without a display a window is refused at once, instead of a run that nobody sees.
TEST(Window, WithoutADisplayTheRunFails) {
    testutil::TempDir dir;
    WriteKeyDemo(dir.path() / "w.dat");
    testutil::RunResult run = testutil::RunProgram(
        {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy",
         testutil::BuiltProgram("zelt2view"), "windowed", "directlaunch"},
        dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot open a window: no display"), std::string::npos) << run.err;
}
