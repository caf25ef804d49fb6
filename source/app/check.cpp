#include "app/check.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/backends.h"
#include "app/commands.h"
#include "app/linecapture.h"
#include "app/startup.h"
#include "molt/lookup.h"
#include "molt/moltddrw.h"
#include "script/scanner.h"
#include "sound/sound.h"
#include "timeline/demoloader.h"
#include "timeline/registry.h"

namespace {

// False (after its error lines) when the demo or its music cannot be loaded.
bool CheckDemo(const _tDemoDescriptor& entry, LineCapture& capture) {
    if (!OpenStream(entry.file.c_str(), 0)) {
        std::fprintf(stderr, "zelt2view: demo %s: cannot open its script %s\n", entry.name.c_str(), entry.file.c_str());
        return false;
    }
    std::unique_ptr<cZELTdemo> demo = LoadDemo(&entry);
    if (!demo) {
        capture.Print();
        std::fprintf(stderr, "zelt2view: demo %s: LoadDemo() failed!\n", entry.name.c_str());
        return false;
    }
    capture.Print(IsParseWarning);
    bool music = !demo->musicFile || MusicLoad(*demo);
    if (g_music) platform::BASS_MusicFree(g_music);
    g_music = 0;
    if (!music) {
        capture.Print();
        std::fprintf(stderr, "zelt2view: demo %s: Cannot load music! (%s)\n", entry.name.c_str(),
                     demo->musicFile->c_str());
    }
    return music;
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
    if (!InitDD()) {
        Fatal("InitDD() failed!");
        return false;
    }
    return true;
}

int RunCheck() {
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
            if (!CheckDemo(*entry, capture)) ok = false;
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
