/*
 * Writes a bash script that starts Xvfb, launches the viewer windowed with logging, waits for its
 * window and defines helper shell functions before running the caller's steps. After the steps,
 * the script gives the viewer about ten seconds to exit on its own, then kills it and records its
 * exit status. The results come back through files the script leaves in dir: viewer.log, status
 * and, when the steps wrote one, marks. HaveXvfbTools lets tests skip when any of the four
 * programs is missing.
 */
#include "xvfb.h"

#include "testutil.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::WriteFile;

bool HaveXvfbTools() {
    for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
        if (!testutil::HaveProgram(tool)) return false;
    return true;
}

XvfbRun RunUnderXvfb(const fs::path& dir, const std::string& screen, const std::string& arguments,
                     const std::string& steps, const fs::path& shots, const std::string& viewer) {
    // After the steps, a viewer that is still running after the ten-second wait is killed, so
    // status then holds the signal's exit code rather than the viewer's own.
    std::string script =
        "set -u\n"
        "Xvfb -displayfd 3 -noreset -screen 0 " + screen + "x24 -nolisten tcp 3>display >/dev/null 2>&1 & xvfb=$!\n"
        "trap 'kill $xvfb 2>/dev/null' EXIT\n"
        "for i in $(seq 100); do [ -s display ] && break; sleep 0.1; done\n"
        "export DISPLAY=:$(cat display) SDL_AUDIODRIVER=dummy\n"
        "'" + viewer + "' windowed --log " + arguments + " >viewer.log 2>&1 & viewer=$!\n"
        "for i in $(seq 100); do wid=$(xdotool search --name ZELT2 2>/dev/null | head -1); [ -n \"$wid\" ] && break; sleep 0.1; done\n"
        "[ -n \"$wid\" ] || { kill $viewer; echo 'no window' >>viewer.log; }\n"
        "loaded() { for i in $(seq 100); do [ $(grep -c 'GUI interface loaded' viewer.log) -ge $1 ] && break; sleep 0.1; done; sleep 0.5; }\n"
        "key() { timeout 10 xdotool windowfocus --sync \"$wid\" key --delay 60 \"$@\"; sleep 0.3; }\n"
        "click() { xdotool mousemove --window \"$wid\" $1 $2; sleep 0.2; xdotool click 1; sleep 0.3; }\n"
        "pixel() { import -window \"$wid\" shot.png; convert shot.png -format \"%[fx:p{$1,$2}.r>0.98?255:int(255*p{$1,$2}.r+0.5)],%[fx:p{$1,$2}.g>0.98?255:int(255*p{$1,$2}.g+0.5)],%[fx:p{$1,$2}.b>0.98?255:int(255*p{$1,$2}.b+0.5)]\" info:; }\n"
        "waitpixel() { for i in $(seq 50); do [ \"$(pixel $1 $2)\" = \"$3\" ] && return 0; sleep 0.2; done; return 1; }\n"
        "save() { import -window \"$wid\" \"$1\"; }\n"
        "same() { [ \"$(compare -metric AE \"$1\" \"$2\" null: 2>&1)\" = 0 ]; }\n" +
        steps +
        "for i in $(seq 100); do kill -0 $viewer 2>/dev/null || break; sleep 0.1; done\n"
        "kill $viewer 2>/dev/null; wait $viewer; echo $? >status\n";
    WriteFile(dir / "run.sh", script);
    testutil::RunProgram({"bash", "run.sh"}, dir);
    // shot.png is the scratch screenshot that pixel overwrites on each call, so it is not copied;
    // files of the same name already in shots are replaced.
    if (!shots.empty())
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".png" && entry.path().filename() != "shot.png")
                fs::copy_file(entry.path(), shots / entry.path().filename(), fs::copy_options::overwrite_existing);
    // marks is empty when no step wrote the file; status keeps echo's trailing newline, so it
    // reads "0\n" on a clean exit.
    return {ReadFile(dir / "viewer.log"), ReadFile(dir / "status"), fs::exists(dir / "marks") ? ReadFile(dir / "marks") : ""};
}
