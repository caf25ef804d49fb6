// A tracker module decoded by libopenmpt, rendered as interleaved stereo float.
#pragma once
#include <cstddef>
#include <memory>

struct openmpt_module;

namespace platform {

class AudioModule {
public:
    // Decodes size bytes (copied by libopenmpt; the caller may free them). loop: play the song
    // forever, otherwise once. interpolation: libopenmpt's default interpolation filter,
    // otherwise none (the nearest sample). Null when the bytes are no module libopenmpt accepts.
    static std::unique_ptr<AudioModule> Load(const void* data, size_t size, bool loop, bool interpolation = true);
    ~AudioModule();
    AudioModule(const AudioModule&) = delete;
    AudioModule& operator=(const AudioModule&) = delete;

    // Renders up to frames stereo frames at rate into out (2 x frames floats). Returns the
    // frames written: fewer than asked only at the end of a song played once.
    size_t Render(int rate, size_t frames, float* out);
    // Back to the start of the song.
    void Restart();
    // Length of one pass through the song in seconds.
    double DurationSeconds() const;

private:
    explicit AudioModule(openmpt_module* module) : module_(module) {}
    openmpt_module* module_;
};

}  // namespace platform
