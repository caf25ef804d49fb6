// Set-up shared by the fuzz targets that load demos: every command of the player and a
// 320x200 display that shows nothing; files served from memory; a demo played on a fixed-step
// clock.
#pragma once
#include <cstring>
#include <memory>
#include <string>

#include "app/backends.h"
#include "app/commands.h"
#include "molt/lookup.h"
#include "molt/moltddrw.h"
#include "platform/clock.h"
#include "timeline/demoloader.h"
#include "timeline/registry.h"

inline bool SetUpHeadlessPlayer() {
    if (!ZELTinit() || !ZELT2extendedInit()) return false;
    dd_requestedScreenWidth = 320;
    dd_requestedScreenHeight = 200;
    dd_fullscreen = false;
    Get3DAPI(Engine3DImports());
    return InitDD(NewDevice3D);
}

inline bool EndsWith(const char* name, const char* end) {
    const size_t n = std::strlen(name), m = std::strlen(end);
    return n >= m && std::strcmp(name + n - m, end) == 0;
}

// A stream over bytes that stay where they are.
inline std::unique_ptr<TStream> Serve(std::string& bytes) {
    return std::make_unique<TMemFile>(reinterpret_cast<u8*>(bytes.data()), i32(bytes.size()), true);
}

// A 2x2 run-length coded 32-bit TGA picture: one raw packet of four grey pixels.
inline std::string SmallTga() {
    return std::string("\0\0\x0a", 3) + std::string(9, '\0') + std::string("\x02\0\x02\0\x20\x08\x03", 7) +
           std::string(16, '\x7f');
}

// Loads the demo script and plays up to frames frames at fps, until it ends or fails. The
// loading screen (a clear of the whole display, a third of each input's time) does not depend
// on the input and fuzz_demo reaches it, so it is left out.
inline void PlayDemoScript(const char* script, int fps, int frames) {
    platform::FixedStepTicks ticks(fps, 1);
    platform::SetTickSource(&ticks);
    cZELTdemo demo;
    if (ParseDemoScript(demo, script)) {
        demo.Start();
        for (int frame = 0; frame < frames && demo.running; frame++) {
            if (!demo.Work()) break;
            ticks.NextFrame();
        }
    }
    platform::SetTickSource(nullptr);
}
