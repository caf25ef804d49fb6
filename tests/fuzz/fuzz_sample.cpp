// Sample bytes through loading, a resampled playback into the mix, and freeing.
#include <cstddef>
#include <cstdint>

#include "platform/audio.h"
#include "platform/audio_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialised = [] {
        platform::AudioSelectDriver(platform::NullAudioDriver());
        return platform::BASS_Init(-1, 44100, 0x10, nullptr);
    }();
    if (!initialised) return 0;
    platform::HSAMPLE sample = platform::BASS_SampleLoad(true, data, 0, u32(size), 1, 0);
    if (sample) {
        // The first byte picks the playback: frequency, start and looping.
        int freq = size > 0 ? 100 + data[0] * 800 : -1;
        bool loop = size > 2 && (data[2] & 1);
        platform::BASS_SamplePlayEx(sample, size > 1 ? data[1] : 0, freq, 100, 0, loop);
        platform::AudioRenderTo(platform::AudioFramesRendered() + 2048);
        platform::BASS_SampleFree(sample);
    }
    return 0;
}
