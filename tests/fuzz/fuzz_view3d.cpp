// Arbitrary bytes as the body of a view3D command over the scene tests' small scene (a mesh
// "Tri" with the textured material "Wood", a camera "Cam" with its target "Cam.target", 100
// frames), with any texture name served as a small picture so that flares draw: the demo is
// loaded and a few frames run on a fixed-step clock through the software device.
#include <cstdint>
#include <cstring>
#include <string>

#include "../engine3d/chunks.h"
#include "headless_player.h"

namespace {

std::string g_script, g_scene, g_texture;

bool SetUp() {
    g_scene = chunks::SmallFile();
    g_texture = SmallTga();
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

    PlayDemoScript("fuzz.zs", 8, 20);
    return 0;
}
