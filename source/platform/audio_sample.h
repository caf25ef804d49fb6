// A sample decoded by libsndfile from memory into float frames, mono or stereo.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "base/types.h"

namespace platform {

class AudioSample {
public:
    // The longest sample accepted, in frames (about 6 minutes at 44100 Hz), so that a small
    // compressed file cannot claim unbounded memory.
    static constexpr size_t kMaxFrames = size_t(1) << 24;

    // Decodes size bytes of any format libsndfile reads (WAV with any chunks around its data,
    // AIFF, FLAC, OGG...). One channel stays mono; of more channels the first two are kept as
    // left and right. Null for damaged, empty or overlong data.
    static std::unique_ptr<AudioSample> Decode(const void* data, size_t size);

    int rate() const { return rate_; }
    int channels() const { return channels_; }  // 1 or 2
    size_t frames() const { return values_.size() / size_t(channels_); }
    // Bytes per frame of the file's own format (for byte positions in the file's terms).
    u32 bytesPerFrame() const { return bytesPerFrame_; }
    // Interleaved values, channels() per frame, nominally -1..1.
    const std::vector<float>& values() const { return values_; }

private:
    AudioSample(int rate, int channels, u32 bytesPerFrame, std::vector<float> values)
        : rate_(rate), channels_(channels), bytesPerFrame_(bytesPerFrame),
          values_(std::move(values)) {}
    int rate_;
    int channels_;
    u32 bytesPerFrame_;
    std::vector<float> values_;
};

}  // namespace platform
