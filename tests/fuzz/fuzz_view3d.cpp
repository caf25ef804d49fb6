// Arbitrary bytes as the body of a view3D command over the scene tests' small scene (a mesh
// "Tri" with the textured material "Wood", a camera "Cam" with its target "Cam.target", 100
// frames), with any texture name served as a small picture so that flares draw: the demo is
// loaded and a few frames run on a fixed-step clock through the software device.
#include <cstdint>
#include <cstring>
#include <string>

#include "../engine3d/chunks.h"
#include "headless_player.h"
#include "molt/lookup.h"
#include "platform/clock.h"
#include "timeline/demoloader.h"

namespace {

std::string g_script, g_scene, g_texture;

bool EndsWith(const char* name, const char* end) {
    const size_t n = std::strlen(name), m = std::strlen(end);
    return n >= m && std::strcmp(name + n - m, end) == 0;
}

std::unique_ptr<TStream> Serve(std::string& bytes) {
    return std::make_unique<TMemFile>(reinterpret_cast<u8*>(bytes.data()), i32(bytes.size()), true);
}

bool SetUp() {
    g_scene = chunks::SmallFile();
    // A 2x2 run-length coded 32-bit picture: one raw packet of four grey pixels.
    g_texture = std::string("\0\0\x0a", 3) + std::string(9, '\0') + std::string("\x02\0\x02\0\x20\x08\x03", 7) +
                std::string(16, '\x7f');
    RegisterOpener([](const char* name, int) -> std::unique_ptr<TStream> {
        if (std::strcmp(name, "fuzz.zs") == 0) return Serve(g_script);
        if (EndsWith(name, ".3DS")) return Serve(g_scene);
        if (EndsWith(name, ".TGA")) return Serve(g_texture);
        return nullptr;
    });
    return SetUpHeadlessPlayer();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SetUp();
    if (!ready) __builtin_trap();
    g_script = "pipeline p { entry 0 : 2 : view3D { ";
    g_script.append(reinterpret_cast<const char*>(data), size);
    g_script += " } }\nsequence s { length 2; pipeline p; }\nmain ( ) { sequence s; eod 2; }\n";

    platform::FixedStepTicks ticks(8, 1);
    platform::SetTickSource(&ticks);
    cZELTdemo demo;
    if (ReadDemoScript(demo, "fuzz.zs")) {
        demo.Start();
        for (int frame = 0; frame < 20 && demo.running; frame++) {
            if (!demo.Work()) break;
            ticks.NextFrame();
        }
    }
    platform::SetTickSource(nullptr);
    return 0;
}
