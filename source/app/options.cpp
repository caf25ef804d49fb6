/*
 * Turns the command line into a ViewerOptions. Every argument is copied first. Each one is then
 * either kept as a bare word or matched as a "--" option. Valueless flags just set a field. The
 * others take the next argument as their value and parse it with the small helpers at the top.
 * After the loop, file output forces headless and --strict is checked against --check. Finally a
 * leading bare word `view` is checked and its file stored. Parsing stops at the first error, with
 * the message in `error` and the options only partly filled.
 */
#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "app/cmdline.h"
#include "timeline/keytable.h"

namespace {

// Any finite number, negative ones included.
bool ParseNumber(const std::string& text, double& value) {
    // strtod on an empty string consumes nothing and leaves `end` at the terminator, so the tail
    // check alone would accept "" as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod never clears errno, only sets it (ERANGE for "1e999"), so it must be zeroed first.
    // isfinite then rejects "inf" and "nan", which strtod accepts.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

// Non-negative on top of ParseNumber; "-0" still passes, since -0.0 >= 0.
bool ParseDouble(const std::string& text, double& value) { return ParseNumber(text, value) && value >= 0; }

bool ParsePositive(const std::string& text, long& value) {
    // Demanding a leading digit rejects " 5", "+5" and "-5", which strtoll would otherwise take.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // Accepts only whole strings in 1..1000000000: "0" and "12abc" fail, and so does anything
    // strtoll flags as out of range.
    if (errno != 0 || *end != '\0' || v <= 0 || v > 1000000000) return false;
    value = long(v);
    return true;
}

// "N" or "NUM/DEN".
bool ParseRate(const std::string& text, long& num, long& den) {
    // "30000/1001" gives num 30000 and den 1001, while "60" gives 60/1. "/5" and "30/" fail,
    // because an empty side fails ParsePositive.
    size_t slash = text.find('/');
    if (slash == std::string::npos) {
        den = 1;
        return ParsePositive(text, num);
    }
    return ParsePositive(text.substr(0, slash), num) && ParsePositive(text.substr(slash + 1), den);
}

bool ParsePress(const std::string& text, KeyPress& press) {
    size_t colon = text.find(':');
    // Splits at the first colon, so "1:2:3" gives time "1" and key "2:3". A missing colon or
    // nothing after it fails. The key must get a code above zero from KeyCodeByName.
    if (colon == std::string::npos || colon + 1 >= text.size()) return false;
    press.key = text.substr(colon + 1);
    return ParseDouble(text.substr(0, colon), press.time) && KeyCodeByName(press.key) > 0;
}

// `view FILE`: the first bare word `view`, and one more that is none of the bare-word options.
bool ParseView(ViewerOptions& o, std::string& error) {
    // Only a first bare word matching "view" enables view mode. Otherwise the options pass
    // unchanged.
    if (o.bareWords.empty() || !HasOption({o.bareWords.front()}, "view")) return true;
    static const char* const kBareOptions[] = {"debugmode", "directlaunch", "windowed", "nosound", "zbuffer", "wbuffer"};
    std::vector<std::string> files;
    // Starts at 1 to skip the `view` word itself. The bare options may stand anywhere after it:
    // `view a.3ds windowed` leaves files = {a.3ds}.
    for (size_t i = 1; i < o.bareWords.size(); i++) {
        bool option = false;
        for (const char* name : kBareOptions) option = option || HasOption({o.bareWords[i]}, name);
        if (!option) files.push_back(o.bareWords[i]);
    }
    if (files.size() != 1) {
        error = "view takes one scene file";
        return false;
    }
    // Runs after the main loop, so these flags are refused wherever they appeared on the line.
    // `o.start` tests has_value, so even `--start 0` counts.
    if (o.check || o.watch || !o.datafile.empty() || !o.demo.empty() || o.start) {
        error = "view plays no demo: --check, --watch, --datafile, --demo and --start do not go with it";
        return false;
    }
    o.viewFile = files.front();
    return true;
}

}  // namespace

bool ParseViewerOptions(int argc, const char* const* argv, ViewerOptions& o, std::string& error) {
    // argv[0] is skipped; the copies keep the whole raw line.
    for (int i = 1; i < argc; i++) o.arguments.emplace_back(argv[i]);

    for (size_t i = 0; i < o.arguments.size(); i++) {
        const std::string& arg = o.arguments[i];
        // Words shorter than two characters or without a leading "--", single-dash ones included,
        // become bare words. A lone "--" falls through to the unknown-option error.
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            o.bareWords.push_back(arg);
            continue;
        }
        // Flags without a value.
        if (arg == "--headless") { o.headless = true; continue; }
        if (arg == "--check") { o.check = true; continue; }
        if (arg == "--strict") { o.strict = true; continue; }
        if (arg == "--rgb555") { o.rgb555 = true; continue; }
        if (arg == "--log") { o.log = true; continue; }
        if (arg == "--help") { o.help = true; continue; }
        if (arg == "--version") { o.version = true; continue; }
        if (arg == "--author") { o.author = true; continue; }
        if (arg == "--watch") { o.watch = true; continue; }

        // A value option takes the next argument whatever it looks like, so "--demo --check" sets
        // demo to "--check".
        static const char* const withValue[] = {"--fps", "--capture", "--video", "--wav", "--seconds",
                                                "--frames", "--press", "--lose-at", "--datafile",
                                                "--demo", "--scale", "--start", "--wav-limit"};
        bool known = false;
        for (const char* name : withValue) known = known || arg == name;
        if (!known) {
            error = "unknown option " + arg;
            return false;
        }
        // The option is the last argument, so its value is missing.
        if (i + 1 >= o.arguments.size()) {
            error = "option " + arg + " needs a value";
            return false;
        }
        const std::string& value = o.arguments[++i];
        bool ok = true;
        // Each branch parses into its field; the shared check below turns any failure into one
        // error message.
        if (arg == "--fps") {
            ok = ParseRate(value, o.fpsNum, o.fpsDen);
            o.fpsGiven = true;
        } else if (arg == "--capture") {
            o.captureDir = value;
        } else if (arg == "--video") {
            o.videoFile = value;
        } else if (arg == "--wav") {
            o.wavFile = value;
        } else if (arg == "--wav-limit") {
            ok = ParsePositive(value, o.wavLimit);
        } else if (arg == "--seconds") {
            // Zero seconds is accepted; only negatives and non-numbers fail.
            double s;
            ok = ParseDouble(value, s);
            o.seconds = s;
        } else if (arg == "--frames") {
            long n;
            ok = ParsePositive(value, n);
            o.frames = n;
        } else if (arg == "--press") {
            KeyPress press;
            ok = ParsePress(value, press);
            o.presses.push_back(press);
        } else if (arg == "--lose-at") {
            double t;
            ok = ParseDouble(value, t);
            o.loseAt = t;
        } else if (arg == "--start") {
            double t;
            // --start uses ParseNumber, so negative times pass here; this file checks no range for
            // them.
            ok = ParseNumber(value, t);
            o.start = t;
        } else if (arg == "--datafile") {
            o.datafile = value;
        } else if (arg == "--demo") {
            o.demo = value;
        } else if (arg == "--scale") {
            long n = 0;
            // "fit" sets scaleFit and leaves scale at its default. Any other value must be a whole
            // number from 1 to 16.
            if (value == "fit") {
                o.scaleFit = true;
            } else {
                ok = ParsePositive(value, n) && n <= 16;
                o.scale = int(n);
            }
        }
        // The empty-value test catches "" for the path and name options, which have no parser of
        // their own.
        if (!ok || value.empty()) {
            error = "bad value '" + value + "' for " + arg;
            return false;
        }
    }
    // Rendering to files needs no display: such a run is headless whether a display exists
    // or not.
    if (!o.captureDir.empty() || !o.videoFile.empty() || !o.wavFile.empty()) o.headless = true;
    // Checked after the loop, so `--strict --check` and `--check --strict` are treated alike.
    if (o.strict && !o.check) {
        error = "--strict goes with --check";
        return false;
    }
    // View checking comes last so that it sees every flag on the line, whatever their order.
    return ParseView(o, error);
}

// A fixed help text. Its option list mirrors the names accepted by ParseViewerOptions and
// ParseView, so any new option has to be added in both places.
const char* ViewerUsage() {
    return "usage: zelt2view [debugmode] [directlaunch] [windowed] [nosound] [zbuffer] [wbuffer]\n"
           "                 [--options]\n"
           "       zelt2view view FILE [windowed] [--options]\n"
           "\n"
           "  view FILE          show the scene FILE (.3DS, .T3D or .dsc) on its own, without a\n"
           "                     data file or demo.ini: its first camera or one round it every\n"
           "                     20 s, its lights or a key and a fill light, its keyframes at\n"
           "                     30 frames a second; the --author keys, and C the next camera,\n"
           "                     W wireframe, L default lights, F fog\n"
           "\n"
           "  debugmode          write the logbook error.txt\n"
           "  directlaunch       skip the setup dialog and play the demo at once\n"
           "  windowed           play in a window instead of full screen\n"
           "  nosound            preselect \"No Sound\"\n"
           "  zbuffer, wbuffer   depth buffering by z or, where available, by w\n"
           "\n"
           "  --headless         no window and no audio device; fixed-step clock\n"
           "  --fps N            fixed-step clock at N frames per second (N or NUM/DEN; 60 headless)\n"
           "  --capture DIR      write every frame as DIR/frame-NNNNNN.png\n"
           "  --video FILE       write a video through ffmpeg (a killed run leaves no FILE,\n"
           "                     only the picture in FILE.video.mkv and the sound in FILE.wav)\n"
           "  --wav FILE         write the audio mix as a 16-bit stereo WAV (a killed run's\n"
           "                     file plays up to its last second; at most 4 GiB: status 2)\n"
           "                     (--capture, --video and --wav render headless: no display needed)\n"
           "  --seconds S        stop after S seconds of clock time (files are rendered for\n"
           "                     600 seconds when neither --seconds nor --frames is given)\n"
           "  --frames N         stop after N frames\n"
           "  --press T:KEY      press KEY once at clock time T (may be repeated)\n"
           "  --lose-at T        lose and restore the display surfaces at clock time T\n"
           "  --wav-limit N      test hook: the WAV takes at most N bytes of sound\n"
           "  --start T          begin at demo time T (bod <= T < eod), the music at the same place\n"
           "  --author           author keys: P pause/resume, . one frame while paused, Left/Right\n"
           "                     one second, Page Up/Down ten seconds, Home restart, Tab overlay\n"
           "                     (these keys no longer reach the demo; every other key does)\n"
           "  --watch            reload the demo when its loose files change, at the same time\n"
           "  --check            load the collection and every demo, report errors, exit 0 or 2;\n"
           "                     also lists textures that cannot be loaded (drawn without them)\n"
           "  --strict           with --check: such textures fail the check as well (status 2)\n"
           "  --datafile NAME    use NAME as the data file instead of searching\n"
           "  --demo NAME        play the demo NAME instead of the default\n"
           "  --scale N|fit      window scale factor\n"
           "  --rgb555           offer 5-5-5 display modes instead of 5-6-5\n"
           "  --log              copy every logbook line to standard error\n"
           "  --help, --version  this text, the version\n"
           "\n"
           "exit status: 0 done, 1 start-up failed, 2 demo, music or view's scene failed to load\n"
           "(or --check found an error, or the WAV file was full), 3 the demo failed while running\n";
}
