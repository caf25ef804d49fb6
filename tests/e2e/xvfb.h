// zelt2view in a real window under a virtual X server, driven by shell steps.
#pragma once
#include <filesystem>
#include <string>

#include "testutil.h"

struct XvfbRun {
    std::string log;     // the viewer's standard error (with --log, the logbook)
    std::string status;  // its exit status
    std::string marks;   // what the steps wrote
};

// True when Xvfb, xdotool and ImageMagick's import and convert are installed.
bool HaveXvfbTools();

// Starts Xvfb with the screen size and, in dir, the viewer with "windowed --log" and the
// arguments; waits for its window, runs the shell steps and waits for the viewer to end. The
// steps may use: loaded N (waits for the Nth "GUI interface loaded"), key KEYS (to the window),
// click X Y (window pixels), pixel X Y (of a window screenshot, "r,g,b", a channel above 98 %
// full as 255: a 5- or 6-bit channel may come back as 254), waitpixel X Y COLOUR (waits up to
// ten seconds), save FILE, same FILE FILE (true when two saved pictures are equal), and $wid
// and $viewer. The PNG files the steps saved are copied to
// shots when it is given. The viewer is the build's unless another one is named.
XvfbRun RunUnderXvfb(const std::filesystem::path& dir, const std::string& screen, const std::string& arguments,
                     const std::string& steps, const std::filesystem::path& shots = {},
                     const std::string& viewer = testutil::BuiltProgram("zelt2view"));
