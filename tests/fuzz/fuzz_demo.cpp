// Arbitrary bytes as a demo script: through the statement reader with every command the
// player registers, a screen-texture collector, and then a few frames of the loaded demo on
// a fixed-step clock with every bound key pressed, a display loss and its restore.
#include <cstdint>
#include <cstring>
#include <string>

#include "headless_player.h"
#include "molt/lookup.h"
#include "platform/clock.h"
#include "timeline/demoloader.h"

namespace {

std::string g_text;

// Screen textures without a texture layer: every key is taken, the key "\x08x" refused.
class Textures : public cZELTdatacollector {
public:
    Textures() : cZELTdatacollector("texture") {}
    int LoadItem(_tCollectorItem& item) override { return item.key != "\x08x"; }
};

bool SetUp() {
    RegisterOpener([](const char* name, int) -> std::unique_ptr<TStream> {
        if (std::strcmp(name, "fuzz.zs") && std::strcmp(name, "inc.zs")) return nullptr;
        return std::make_unique<TMemFile>(reinterpret_cast<u8*>(g_text.data()), i32(g_text.size()), true);
    });
    return SetUpHeadlessPlayer();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SetUp();
    if (!ready) __builtin_trap();
    g_text.assign(reinterpret_cast<const char*>(data), size);

    platform::FixedStepTicks ticks(3, 1);
    platform::SetTickSource(&ticks);
    cZELTdemo demo;
    demo.AddCollector(std::make_unique<Textures>());
    if (ReadDemoScript(demo, "fuzz.zs")) {
        demo.Start();
        for (int frame = 0; frame < 24 && demo.running; frame++) {
            if (frame % 4 == 1)
                for (const _tKeyBinding& binding : demo.keys) demo.KeyPress(binding.key);
            if (frame == 10) {
                DDLoseAll();
                demo.Restore();
                DDRestoreAll();
            }
            if (!demo.Work()) break;
            ticks.NextFrame();
        }
    }
    platform::SetTickSource(nullptr);
    return 0;
}
