// The player's command line: the original bare-word options and our "--" options.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct KeyPress {
    double time = 0;  // clock seconds
    std::string key;  // a name of the script key table
};

struct ViewerOptions {
    std::vector<std::string> arguments;  // every argument, for the raw line
    std::vector<std::string> bareWords;  // arguments that are not "--" options or their values

    bool headless = false;  // also set by --capture, --video and --wav
    bool fpsGiven = false;
    long fpsNum = 60, fpsDen = 1;
    std::string captureDir;
    std::string videoFile;
    std::string wavFile;
    long wavLimit = 0;  // test hook: the most sound bytes the WAV takes (0: the format's 4 GiB)
    std::optional<double> seconds;
    std::optional<long> frames;
    std::vector<KeyPress> presses;
    std::optional<double> loseAt;
    std::optional<double> start;  // demo time of the first frame
    bool author = false;          // the author's keys and overlay
    bool watch = false;           // reload the demo when its loose files change
    bool check = false;
    bool strict = false;  // --check fails on textures that cannot be loaded
    std::string datafile;
    std::string demo;
    int scale = 0;        // 0: the default size
    bool scaleFit = false;
    bool rgb555 = false;
    bool log = false;
    bool help = false;
    bool version = false;
    std::string viewFile;  // `view FILE`: the scene shown on its own instead of a demo
};

// Parses argv[1..]. On a bad command line returns false with the reason in `error`.
bool ParseViewerOptions(int argc, const char* const* argv, ViewerOptions& options, std::string& error);

const char* ViewerUsage();
