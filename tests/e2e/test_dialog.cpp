// The setup dialog in a real window under a virtual X server: it comes up first, launches the
// chosen demo by mouse and by keyboard, applies a mode and a screen-size change, runs the 3D
// performance test until Escape, and Exit ends the program. Skipped, saying so, without Xvfb,
// xdotool or import.
#include <gtest/gtest.h>

#include "deriv/derivwriter.h"
#include "gen/fonts.h"
#include "gen/imagewrite.h"
#include "gen/pictures.h"
#include "testutil.h"
#include "xvfb.h"

namespace fs = std::filesystem;
using testutil::HaveProgram;
using testutil::ReadFile;
using testutil::WriteFile;

namespace {

// Two demos: "red" (the default) and "green", each a full-screen colour that ends on ESCAPE.
void WriteDemos(const fs::path& file) {
    DerivWriter writer;
    auto add = [&](const std::string& name, const std::string& text) {
        writer.Add(name, std::vector<u8>(text.begin(), text.end()), 11);
    };
    add("demo.ini",
        "demo red { title \"Red\"; file \"red.zs\"; }\n"
        "demo green { title \"Green\"; file \"green.zs\"; }\n"
        "main ( ) { title \"Colours\"; resolution 640, 480; demo red, default; demo green; }\n");
    for (const auto& [name, colour] : {std::pair{"red", "255, 0, 0"}, std::pair{"green", "0, 255, 0"}})
        add(std::string(name) + ".zs",
            std::string("pipeline p { entry 0 : 100 : clear { buffer DDSsecondary; color (") + colour + "); } }\n"
            "sequence s { length 100; relative length 100; pipeline p; }\n"
            "handler quit ( ) { jump 100; }\n"
            "main ( ) { sequence s; key ESCAPE is quit; eod 100; }\n");
    std::vector<u8> bytes = writer.Finish();
    WriteFile(file, std::string(bytes.begin(), bytes.end()));
}

using DialogRun = XvfbRun;

// The viewer over the two demos under Xvfb, the steps run once the dialog is up.
DialogRun RunDialog(const std::string& screen, const std::string& arguments, const std::string& steps,
                    const fs::path& shots = {}) {
    testutil::TempDir dir;
    WriteDemos(dir.path() / "c.dat");
    return RunUnderXvfb(dir.path(), screen, arguments, "loaded 1\n" + steps, shots);
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; i++) out += text;
    return out;
}

bool HaveTools() { return HaveXvfbTools(); }

}  // namespace

// The dialog is drawn first; clicking "Launch the demo" plays the chosen demo, here the
// second one picked with the pointer; Escape ends it with status 0.
TEST(Dialog, LaunchByMouse) {
    if (!HaveTools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    // The demo list's second row, then the launch button (640 x 480 layout).
    DialogRun run = RunDialog("1024x768", "",
                              "[ \"$(pixel 320 240)\" != '255,0,0' ] && echo dialog >>marks\n"
                              "click 100 155\n"
                              "click 532 448\n"
                              "waitpixel 320 240 0,255,0 && echo green >>marks\n"
                              "key Escape\n");
    EXPECT_EQ(run.marks, "dialog\ngreen\n") << run.log;
    EXPECT_EQ(run.status, "0\n") << run.log;
    EXPECT_NE(run.log.find("LoadDemo() succeeded."), std::string::npos) << run.log;
}

// The pointer is mapped back through the window's scale, and in desktop fullscreen (Alt+Enter
// under a window manager) through the scale and the bars beside the frame: the 640 x 480 frame
// shown at 1024 x 768 with 128 pixels on either side. Each case clicks "Launch the demo".
TEST(Dialog, LaunchByMouseThroughScaleAndLetterbox) {
    if (!HaveTools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    struct Case {
        const char* screen;
        const char* arguments;
        const char* setUp;
        const char* click;   // screen pixels
        const char* centre;  // of the window's picture
    } cases[] = {
        {"1600x1200", "--scale 2", "", "xdotool mousemove --window \"$wid\" 1064 896", "640 480"},
        {"1280x768", "",
         "openbox >/dev/null 2>&1 & wm=$!; trap 'kill $xvfb $wm 2>/dev/null' EXIT\n"
         "for i in $(seq 100); do xdotool search --class openbox >/dev/null 2>&1 && break; sleep 0.1; done\n"
         "key alt+Return; sleep 1\n",
         "xdotool mousemove 979 717", "640 384"},
    };
    for (const Case& c : cases) {
        if (*c.setUp && !HaveProgram("openbox")) {
            std::printf("openbox is not installed: fullscreen not tried\n");
            continue;
        }
        DialogRun run = RunDialog(c.screen, c.arguments,
                                  std::string(c.setUp) + c.click + "; sleep 0.2; xdotool click 1; sleep 0.3\n" +
                                      "waitpixel " + c.centre + " 255,0,0 && echo red >>marks\nkey Escape\n");
        EXPECT_EQ(run.marks, "red\n") << c.screen << run.log;
        EXPECT_EQ(run.status, "0\n") << c.screen << run.log;
    }
}

// The focus starts on "Launch the demo": Return launches the default demo.
TEST(Dialog, LaunchByKeyboard) {
    if (!HaveTools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    DialogRun run = RunDialog("1024x768", "",
                              "key Return\n"
                              "waitpixel 320 240 255,0,0 && echo red >>marks\n"
                              "key Escape\n");
    EXPECT_EQ(run.marks, "red\n") << run.log;
    EXPECT_EQ(run.status, "0\n") << run.log;
}

// Escape in the dialog acts as "Exit", and so does the button: status 0, no demo loaded.
TEST(Dialog, ExitByEscapeAndByButton) {
    if (!HaveTools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    for (const char* steps : {"key Escape\n", "click 79 448\n"}) {
        DialogRun run = RunDialog("1024x768", "", steps);
        EXPECT_EQ(run.status, "0\n") << steps << run.log;
        EXPECT_EQ(run.log.find("Loading demo..."), std::string::npos) << steps << run.log;
    }
}

// On the video page, by keyboard: the next mode (800 x 600), a screen size of 480 x 360 and
// the second renderer; each time the dialog comes back laid out for the new size.
TEST(Dialog, ModeAndScreenSizeChanges) {
    if (!HaveTools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    DialogRun run = RunDialog(
        "1024x768", "",
        // Page control, video page, mode list, the next mode, past its scroll bar to the button.
        "key Tab Right Tab Down Tab Tab Return\n"
        "loaded 2\n"
        "xdotool getwindowgeometry \"$wid\" | sed -n 's/.*Geometry: //p' >>marks\n"
        // The dialog fills the 800 x 600 window: its background reaches the corners.
        "[ \"$(pixel 2 597)\" != '0,0,0' ] && echo filled >>marks\n"
        // The focus is on Launch again, the video page still open: to the size slider (page
        // control, mode list, its bar, the mode button, the slider), twenty steps of 16 pixels
        // less, then its button.
        "key Tab Tab Tab Tab Tab" + Repeat(" Left", 20) + " Tab Return\n"
        "loaded 3\n"
        // The dialog keeps 640 x 480 around the 480 x 360 screen window, centred in the
        // 800 x 600 mode, black around it.
        "[ \"$(pixel 60 40)\" = '0,0,0' ] && [ \"$(pixel 100 80)\" != '0,0,0' ] && echo window >>marks\n"
        // Then the other renderer: past the slider (its button is off again), the device list,
        // its bar and button, to the renderer list, down one, and its button.
        "key Tab Tab Tab Tab Tab Tab Tab Tab Tab Down Tab Tab Return\n"
        "loaded 4\n"
        "key Escape\n");
    EXPECT_EQ(run.marks, "800x600\nfilled\nwindow\n") << run.log;
    EXPECT_NE(run.log.find("< video mode changed >"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("< screen size changed >"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find(" virtual width: 480\n virtual height: 360"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("< video render device changed >"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Using \"Reference rasterizer\" instead (software renderer)!"), std::string::npos) << run.log;
    EXPECT_EQ(run.status, "0\n") << run.log;
}

// A control disabled while it has the focus lets go of it. "Change screen size" applies a
// size and comes back dimmed; then, with the focus on the slider (Launch, the page control,
// the mode list, its bar, the mode button, the slider) and a new size chosen, Return does
// nothing: the button is not pressed a second time.
TEST(Dialog, DisabledButtonLosesTheFocus) {
    if (!HaveTools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    DialogRun run = RunDialog("1024x768", "",
                              "key Tab Right Tab Tab Tab Tab Left Tab Return\n"
                              "loaded 2\n"
                              "key Tab Tab Tab Tab Tab Left Return\n"
                              "sleep 1\n"
                              "key Escape\n");
    size_t changes = 0;
    for (size_t at = run.log.find("< screen size changed >"); at != std::string::npos;
         at = run.log.find("< screen size changed >", at + 1))
        changes++;
    EXPECT_EQ(changes, 1u) << run.log;
    EXPECT_EQ(run.status, "0\n") << run.log;
}

// Alt+Return belongs to the window (full screen): the dialog, with the focus on "Launch the
// demo", does not see a Return.
TEST(Dialog, AltReturnDoesNotLaunch) {
    if (!HaveTools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    DialogRun run = RunDialog("1024x768", "", "key alt+Return\nsleep 1\nkey Escape\n");
    EXPECT_EQ(run.log.find("Loading demo..."), std::string::npos) << run.log;
    EXPECT_EQ(run.status, "0\n") << run.log;
}

// Two actions that undo each other: the first shows, and after both the window is as it was.
// "Allow w buffering" (the last control of the video page: Shift+Tab from the page control
// past the three buttons) toggled twice: its caption does not brighten. The wheel over the
// About page's list: two notches down, then two up.
TEST(Dialog, UndoneChangesLeaveTheWindowAsItWas) {
    if (!HaveTools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    struct Case {
        const char* setUp;
        const char* change;
        const char* undo;
    } cases[] = {
        {"key Tab Right shift+Tab shift+Tab shift+Tab shift+Tab", "key space", "key space"},
        {"key Tab Right Right Right Right Right; xdotool mousemove --window \"$wid\" 320 240; sleep 0.3",
         "xdotool click --repeat 2 --delay 60 5", "xdotool click --repeat 2 --delay 60 4"},
    };
    for (const Case& c : cases) {
        DialogRun run = RunDialog("1024x768", "",
                                  std::string(c.setUp) + "\nsave before.png; " + c.change + "; sleep 0.3; save changed.png; " +
                                      c.undo + "; sleep 0.3; save after.png\n"
                                      "same before.png changed.png || echo changed >>marks\n"
                                      "same before.png after.png && echo same >>marks\n"
                                      "key Escape\n");
        EXPECT_EQ(run.marks, "changed\nsame\n") << c.change << run.log;
        EXPECT_EQ(run.status, "0\n") << c.change << run.log;
    }
}

// The demo list launches its selected demo by Return (the page control, the list, the next
// demo) and by a double click on a row.
TEST(Dialog, DemoListLaunchesByReturnAndDoubleClick) {
    if (!HaveTools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    for (const char* launch : {"key Tab Tab Down Return\n",
                               "xdotool mousemove --window \"$wid\" 100 155; sleep 0.2; xdotool click --repeat 2 --delay 120 1\n"}) {
        DialogRun run = RunDialog("1024x768", "",
                                  std::string(launch) + "waitpixel 320 240 0,255,0 && echo green >>marks\nkey Escape\n");
        EXPECT_EQ(run.marks, "green\n") << launch << run.log;
        EXPECT_EQ(run.status, "0\n") << launch << run.log;
    }
}

// "3D performance test" (Shift+Tab from "Launch the demo", then Return) draws its scene
// instead of the dialog; Escape ends it and the dialog is back; Escape again exits.
TEST(Dialog, PerformanceTestUntilEscape) {
    if (!HaveTools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    DialogRun run = RunDialog("1024x768", "",
                              "before=$(pixel 320 240)\n"
                              "key shift+Tab Return\n"
                              "sleep 1; during=$(pixel 320 240)\n"
                              "[ \"$during\" != \"$before\" ] && echo test >>marks\n"
                              "key Escape\n"
                              "sleep 0.5; [ \"$(pixel 320 240)\" = \"$before\" ] && echo dialog >>marks\n"
                              "key Escape\n");
    EXPECT_EQ(run.marks, "test\ndialog\n") << run.log;
    EXPECT_EQ(run.status, "0\n") << run.log;
    EXPECT_EQ(run.log.find("Loading demo..."), std::string::npos) << run.log;
}

// A viewer whose own archive holds a damaged GUI font: the start fails with the resource's
// line in the logbook and status 1, before any window is needed; directlaunch needs none of it.
TEST(Dialog, DamagedResourceIsAStartFailure) {
    testutil::TempDir dir;
    WriteDemos(dir.path() / "c.dat");
    DerivWriter resources;
    auto add = [&](const std::string& name, const std::vector<u8>& bytes) { resources.Add(name, bytes, 11); };
    std::vector<u8> font = gen::EncodePcx8(gen::GuiFontSheet(), gen::GreyPalette());
    font.resize(200);
    add("fonts\\Arial.PCX", font);
    add("pictures\\menuback.pcx", gen::EncodePcx24(gen::MenuBackPicture(64, 48)));
    std::vector<u8> bytes = resources.Finish();
    WriteFile(dir.path() / "res" / "dxrunner.dat", std::string(bytes.begin(), bytes.end()));
    const fs::path viewer = dir.path() / "bin" / "zelt2view";
    fs::create_directories(viewer.parent_path());
    fs::copy_file(testutil::BuiltProgram("zelt2view"), viewer);
    ASSERT_EQ(testutil::RunProgram({testutil::BuiltProgram("deriv"), "append-exe", viewer.string(),
                                    (dir.path() / "res" / "dxrunner.dat").string()},
                                   dir.path())
                  .status,
              0);

    testutil::RunResult run = testutil::RunProgram(
        {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", viewer.string(), "debugmode", "windowed"}, dir.path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("initgame() failed!"), std::string::npos) << run.err;
    const std::string log = ReadFile(dir.path() / "error.txt");
    EXPECT_NE(log.find("error return in setupdialog.cpp line "), std::string::npos) << log;
    EXPECT_NE(log.find(": fonts\\arial.pcx could not be loaded!\ninitgame() failed!\n"), std::string::npos) << log;

    // A recording run goes straight to the demo and never reads the dialog's resources.
    run = testutil::RunProgram({viewer.string(), "--headless", "--frames", "3"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
}
