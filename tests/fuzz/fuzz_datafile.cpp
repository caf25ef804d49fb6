// Arbitrary bytes as the data file of a demo, through the whole load path the player takes:
// the archive, the demo collection, each listed demo's scripts with the pictures, fonts and
// samples they load, and its music. The seeds are small demos packed with `deriv create`.
#include <cstdint>
#include <vector>

#include "headless_player.h"
#include "molt/archive.h"
#include "molt/lookup.h"
#include "platform/audio.h"
#include "platform/audio_output.h"
#include "sound/sound.h"
#include "timeline/democollection.h"
#include "timeline/demoloader.h"

namespace {

TDERIriv* g_archive = nullptr;  // the data file of the current input

bool SetUp() {
    RegisterOpener([](const char* name, int bufferSize) -> std::unique_ptr<TStream> {
        return g_archive ? g_archive->OpenFile(name, bufferSize != 0) : nullptr;
    });
    // Samples and music are loaded for real, into a sound library that plays nowhere.
    platform::AudioSelectDriver(platform::NullAudioDriver());
    return SoundStart(SoundSettings{}) && SetUpHeadlessPlayer();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SetUp();
    if (!ready) __builtin_trap();
    std::vector<u8> bytes(data, data + size);
    TDERIriv archive(std::make_unique<TMemFile>(bytes.data(), i32(bytes.size()), true));
    if (!archive.Open(1)) return 0;
    g_archive = &archive;
    if (std::unique_ptr<_tDemoCollection> collection = LoadDC("demo.ini")) {
        // At most a few demos: a collection may list one demo many times.
        for (size_t i = 0; i < collection->list.size() && i < 4; i++) {
            std::unique_ptr<cZELTdemo> demo = LoadDemo(collection->list[i]);
            if (demo && demo->musicFile && MusicLoad(*demo)) platform::BASS_MusicFree(g_music);
            g_music = 0;
        }
    }
    g_archive = nullptr;
    return 0;
}
