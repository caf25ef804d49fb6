#include "app/check.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/appstate.h"
#include "app/backends.h"
#include "app/commands.h"
#include "app/linecapture.h"
#include "app/startup.h"
#include "base/logbook.h"
#include "base/strutil.h"
#include "molt/lookup.h"
#include "molt/moltddrw.h"
#include "script/scanner.h"
#include "sound/sound.h"
#include "timeline/demo.h"
#include "timeline/demoloader.h"
#include "timeline/registry.h"

namespace {

enum class Verdict { kGood, kMissing, kFailed };

// The lines that say why a load failed: the report of the statement at fault and the loaders'
// own failures (which file could not be loaded, and why), without the trace around them. A
// texture that cannot be loaded fails nothing by itself (what needs it reports it), so its
// lines are trace here.
bool IsFailureLine(std::string_view line) {
    if (IsParseReport(line) || IsReasonLine(line)) return true;
    if (line == "Could not load texture!" || line.starts_with("Error on loading texture ")) return false;
    for (std::string_view start : {"Could not ", "could not ", "Cannot ", "Error on ", "Damaged "})
        if (line.starts_with(start)) return true;
    return false;
}

// kFailed (after its error lines) when the demo or its music cannot be loaded; kMissing
// (after a line for each) when textures its scenes name cannot be.
Verdict CheckDemo(const _tDemoDescriptor& entry, LineCapture& capture) {
    const char* name = entry.name.c_str();
    if (!OpenStream(entry.file.c_str(), 0)) {
        std::fprintf(stderr, "zelt2view: demo %s: cannot open its script %s\n", name, entry.file.c_str());
        return Verdict::kFailed;
    }
    std::unique_ptr<cZELTdemo> demo = LoadDemo(&entry);
    if (!demo) {
        capture.Print(IsFailureLine);
        std::fprintf(stderr, "zelt2view: demo %s: LoadDemo() failed!\n", name);
        return Verdict::kFailed;
    }
    // The readers' reasons go after the line of the texture they refused.
    const std::vector<std::string> caught = capture.Lines();
    capture.Print(IsParseWarning);
    // One line for each texture, at the first place that names it: a scene merged into
    // another brings its materials along, and many materials may share one picture.
    std::vector<std::string_view> reported;
    for (const _tMissingTexture& missing : demo->missingTextures) {
        auto same = [&](std::string_view other) { return StrIEq(other, missing.name); };
        if (std::any_of(reported.begin(), reported.end(), same)) continue;
        reported.push_back(missing.name);
        std::fprintf(stderr, "zelt2view: demo %s: %s: cannot load the %s \"%s\" (textures\\%s.PCX or .TGA)\n", name,
                     missing.where.c_str(), missing.what.c_str(), missing.name.c_str(), missing.name.c_str());
        const std::string file = AsciiLowerCopy("textures\\" + missing.name + ".");
        auto names = [&](const std::string& line) {
            return IsReasonLine(line) && AsciiLowerCopy(line).find(file) != std::string::npos;
        };
        auto reason = std::find_if(caught.begin(), caught.end(), names);
        if (reason != caught.end() && !LogEcho()) std::fprintf(stderr, "%s\n", reason->c_str());
    }
    bool music = !demo->musicFile || MusicLoad(*demo);
    if (g_music) platform::BASS_MusicFree(g_music);
    g_music = 0;
    if (!music) {
        capture.Print();
        std::fprintf(stderr, "zelt2view: demo %s: Cannot load music! (%s)\n", name, demo->musicFile->c_str());
        return Verdict::kFailed;
    }
    return demo->missingTextures.empty() ? Verdict::kGood : Verdict::kMissing;
}

}  // namespace

bool SetUpCheckDisplay(BackEnds* backEnds) {
    // Headless, and no captures whatever the command line says: samples and music are loaded
    // for real, into a sound library that plays nowhere.
    if (!OpenBackEnds(ViewerOptions{}, true, false, "", backEnds)) return false;
    if (!SoundStart(SoundSettings{})) {
        Fatal("BASS_Init() failed! (try without sound next time!)");
        return false;
    }
    dd_fullscreen = false;
    if (!InitDD(NewDevice3D)) {
        Fatal("InitDD() failed!");
        return false;
    }
    return true;
}

int RunCheck(bool strict) {
    bool ok = true;
    {
        LineCapture capture;
        if (!LoadCollection()) {
            capture.Print();
            std::fputs("zelt2view: LoadDC() failed!\n", stderr);
            ok = false;
        }
    }
    BackEnds backEnds;
    if (ok && !SetUpCheckDisplay(&backEnds)) {
        CloseBackEnds(backEnds);
        FreeOpeners();
        FreeCommandRegistries();
        return kExitStartupFailed;
    }
    if (ok) {
        LineCapture capture;
        std::vector<const _tDemoDescriptor*> checked;
        for (const _tDemoDescriptor* entry : g_app.demoCollection->list) {
            if (std::find(checked.begin(), checked.end(), entry) != checked.end()) continue;
            checked.push_back(entry);
            const Verdict verdict = CheckDemo(*entry, capture);
            if (verdict == Verdict::kFailed || (strict && verdict == Verdict::kMissing)) ok = false;
        }
    }
    g_app.demoCollection.reset();
    SoundFree();
    DDReleaseAll();
    CloseBackEnds(backEnds);
    FreeOpeners();
    FreeCommandRegistries();
    return ok ? kExitDone : kExitLoadFailed;
}
