// Where the mix goes: an SDL audio device that pulls it in real time, nothing (headless), or a
// WAV file. One is chosen when the sound library is initialised; the rest of the sound code
// only sees these operations.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/types.h"
#include "platform/audio_mixer.h"

namespace platform {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Lets the mix flow (an SDL device starts paused).
    virtual void Start() = 0;
    // Headless outputs mix until frames frames were produced; a device ignores it.
    virtual void RenderTo(u64 frames) = 0;
    // Frames produced so far (for a device: pulled by its callback).
    virtual u64 FramesRendered() const = 0;
    // Stops the output for good (a device's callback has returned when this does). False when
    // a file could not be completed.
    virtual bool Close() = 0;

    // The names of SDL's playback devices, in SDL's order.
    static std::vector<std::string> ListDevices();
    // device: an index of ListDevices, or -1 for the default. channels 1 or 2.
    static std::unique_ptr<AudioOutput> OpenDevice(AudioMixer& mixer, int device, int channels,
                                                   bool eightBit);
    static std::unique_ptr<AudioOutput> OpenNull(AudioMixer& mixer);
    static std::unique_ptr<AudioOutput> OpenWav(AudioMixer& mixer, const std::string& path);
};

}  // namespace platform
