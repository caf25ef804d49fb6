// Arbitrary bytes as a Text3D scene "fuzz" (3ds\fuzz.T3D, named by 3ds\fuzz.dsc), which may
// merge the scene tests' small scene "small" (a mesh "Tri" with the textured material "Wood", a
// camera "Cam" with its target, 100 frames) or itself; any texture name is served as a small
// picture. A view3D command shows the scene for a few frames on a fixed-step clock through the
// software device, so every node type the scene declares is updated, copied and drawn.
#include <cstdint>
#include <cstring>
#include <string>

#include "../engine3d/chunks.h"
#include "headless_player.h"

namespace {

std::string g_text, g_description, g_script, g_scene, g_texture;

bool SetUp() {
    g_scene = chunks::SmallFile();
    g_description = "animation t3d \"fuzz\" { }";
    g_script =
        "pipeline p { entry 0 : 2 : view3D { use \"fuzz\"; frames linear 0 to 100; draw all; } }\n"
        "sequence s { length 2; pipeline p; }\nmain ( ) { sequence s; eod 2; }\n";
    g_texture = SmallTga();
    RegisterOpener([](const char* name, int) -> std::unique_ptr<TStream> {
        if (std::strcmp(name, "fuzz.zs") == 0) return Serve(g_script);
        if (std::strcmp(name, "3ds\\fuzz.dsc") == 0) return Serve(g_description);
        if (std::strcmp(name, "3ds\\fuzz.T3D") == 0) return Serve(g_text);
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
    g_text.assign(reinterpret_cast<const char*>(data), size);

    PlayDemoScript("fuzz.zs", 8, 20);
    return 0;
}
