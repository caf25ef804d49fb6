// The mixer: module music and sample playbacks summed into stereo float at the output rate,
// then cut to 16 or 8 bits. Every public call locks the mixer, so the main thread and an
// audio device's callback thread can use it together.
#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/types.h"
#include "platform/audio_module.h"
#include "platform/audio_sample.h"

namespace platform {

class AudioMixer {
public:
    // muted: everything is accepted but the mix stays silent and nothing is decoded.
    // aheadFrames: how far ahead of the mix a music's module is rendered (0: as needed).
    AudioMixer(int rate, bool muted, size_t aheadFrames = 0);

    int rate() const { return rate_; }
    size_t aheadFrames() const { return ahead_; }

    // Handles are never 0 and are shared by music and samples; a null module or sample gives 0.
    u32 AddMusic(std::unique_ptr<AudioModule> module);
    bool PlayMusic(u32 music);  // from the start
    bool FreeMusic(u32 music);
    // volume 0..100 (-1 keeps), pan -100..100 (-101 keeps); clamped.
    bool SetMusicAttributes(u32 music, int volume, int pan);
    // Holds a music where it is, or lets it go on.
    bool PauseMusic(u32 music, bool paused);
    // Puts a music `frame` frames past its start, as if it had played there: the frames on
    // the way are rendered and dropped, so what follows sounds exactly as it would have.
    bool SetMusicPosition(u32 music, u64 frame);
    // Frames of the music played since its start; 0 for a bad handle.
    u64 MusicPosition(u32 music);

    // maxPlaybacks: simultaneous playbacks, clamped to 1..64.
    u32 AddSample(std::unique_ptr<AudioSample> sample, u32 maxPlaybacks);
    bool FreeSample(u32 sample);
    // Starts a playback at byte startByte of the sample's own format, at freq source frames
    // per second (-1: the sample's rate; clamped to 100..200000), volume 0..100 (-1: 100),
    // pan -100..100 (-101: 0), out-of-range values clamped. Uses a free playback of the
    // sample, else restarts the one started longest ago. Returns the sample handle, or 0 for a
    // bad handle or a start past the end.
    u32 PlaySample(u32 sample, u32 startByte, int freq, int volume, int pan, bool loop);

    // Mixes the next frames: interleaved stereo float, not clipped.
    void Render(float* out, size_t frames);
    // Mixes the next frames as 16-bit signed or 8-bit unsigned values, channels 1 or 2
    // (mono is the mean of left and right), clipped.
    void RenderS16(i16* out, size_t frames, int channels);
    void RenderU8(u8* out, size_t frames, int channels);

private:
    struct Music {
        std::unique_ptr<AudioModule> module;
        int volume = 100;
        int pan = 0;
        bool playing = false;
        bool paused = false;
        u64 position = 0;  // frames mixed since the start
        // Module output rendered ahead of the mix: frames [read, size / 2) are still to come.
        std::vector<float> ahead;
        size_t read = 0;
        bool ended = false;  // the module has no more to render
        void Rewind();
    };
    struct Playback {
        bool active = false;
        // Source position index + fraction / output rate: exact for any frequency.
        u64 index = 0;
        u64 fraction = 0;
        u64 step = 0;  // playback frequency in Hz: the position's advance (in 1/rate) per frame
        u64 serial = 0;    // start order, to find the oldest
        float gainLeft = 0, gainRight = 0;
        bool loop = false;
    };
    struct Sample {
        std::unique_ptr<AudioSample> data;
        std::vector<Playback> playbacks;
    };

    static constexpr size_t kBlock = 1024;

    void MixLocked(float* out, size_t frames);
    void MixMusic(Music& music, float* out, size_t frames);
    // Takes up to frames frames of a music's output (into out with the gains, or dropped
    // when out is null), rendering ahead as it runs dry; fewer only at the song's end.
    size_t TakeMusic(Music& music, float* out, size_t frames, float gainLeft, float gainRight);
    void MixPlayback(const AudioSample& data, Playback& p, float* out, size_t frames) const;

    const int rate_;
    const bool muted_;
    const size_t ahead_;
    std::mutex mutex_;
    u32 nextHandle_ = 1;
    u64 nextSerial_ = 1;
    std::map<u32, Music> music_;
    std::map<u32, Sample> samples_;
    std::vector<float> block_;       // one block of the stereo mix
};

}  // namespace platform
