// Where the mix goes: an SDL audio device that pulls it in real time, nothing (headless), or a
// WAV file. The sound library opens its output through the driver chosen at start and then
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
    // Headless outputs mix until frames frames were produced; a device ignores it. False,
    // with the reason in *error, when a file can take no more; nothing is mixed after that.
    virtual bool RenderTo(u64 frames, std::string* error) = 0;
    // Frames produced so far (for a device: pulled by its callback).
    virtual u64 FramesRendered() const = 0;
    // Stops the output for good (a device's callback has returned when this does). False when
    // a file could not be completed.
    virtual bool Close() = 0;
};

// What the sound library asks of a driver when it opens the output.
struct AudioRequest {
    int device = -1;  // -2 "No Sound", -1 the default device, 0.. a listed device
    int channels = 2;
    bool eightBit = false;
    u32 bufferFrames = 1024;  // a device's buffer, a power of two
    u64 fileBytes = 0;  // the most sound bytes a file output takes; 0: as many as its format holds
};

// An audio back end: one table per kind of output, chosen once at start.
struct AudioDriver {
    const char* name;
    // The playback devices' names in the system's order; none for the headless outputs.
    std::vector<std::string> (*listDevices)();
    // The output, or null when it cannot be opened. path names the file of a file output.
    std::unique_ptr<AudioOutput> (*open)(AudioMixer& mixer, const AudioRequest& request,
                                         const std::string& path);
    // When the default device cannot be opened, the mix goes nowhere instead of failing (a
    // viewer's machine without sound still shows the demo).
    bool silentWithoutDevice;
};

// The mix to an SDL audio device, pulled in real time; "No Sound" opens no device.
const AudioDriver& SdlAudioDriver();
// The mix is computed as the frame driver advances time and thrown away.
const AudioDriver& NullAudioDriver();
// As the null driver, with the mix written to a 16-bit stereo WAV file.
const AudioDriver& WavAudioDriver();

}  // namespace platform
