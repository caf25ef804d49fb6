/*
 * Mixes every playing music and every active sample playback into interleaved stereo floats, under
 * one mutex shared by the main-thread calls and the render calls of the output. Musics and samples
 * live in two maps whose handles come from one counter, so a music and a sample get different
 * numbers. A music's module renders into a read-ahead buffer that TakeMusic drains, counting the
 * music's position; samples are resampled by MixPlayback with a fixed-point step. RenderS16 and
 * RenderU8 mix in kBlock chunks through block_ and convert to integers with saturation.
 */
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

constexpr int kMinFreq = 100, kMaxFreq = 200000;

// Balance: the side away from the pan loses level linearly, the near side keeps it.
void PanGains(int volume, int pan, float* left, float* right) {
    // Example: volume 50 and pan 40 give gain 0.5, left 0.5 x 60/100 = 0.3, right 0.5.
    float gain = float(volume) / 100.0f;
    *left = gain * float(pan > 0 ? 100 - pan : 100) / 100.0f;
    *right = gain * float(pan < 0 ? 100 + pan : 100) / 100.0f;
}

// Past full scale the sum saturates: it never wraps, and unlike a limiter it leaves the
// level of everything around a peak as the author set it.
i16 ToS16(float v) {
    // Full scale 1.0 maps to 32768 and is clamped to 32767; lrint rounds to the nearest integer in
    // the default rounding mode.
    float s = std::clamp(v * 32768.0f, -32768.0f, 32767.0f);
    return i16(std::lrint(s));
}

}  // namespace

AudioMixer::AudioMixer(int rate, bool muted, size_t aheadFrames)
    : rate_(rate), muted_(muted), ahead_(aheadFrames), block_(2 * kBlock) {}

// Drops the frames rendered ahead as well as restarting the module, so the next take renders from
// the song's start and position counts again from 0.
void AudioMixer::Music::Rewind() {
    module->Restart();
    ahead.clear();
    read = 0;
    ended = false;
    position = 0;
}

u32 AudioMixer::AddMusic(std::unique_ptr<AudioModule> module) {
    if (!module) return 0;
    std::lock_guard lock(mutex_);
    u32 handle = nextHandle_++;
    music_[handle].module = std::move(module);
    return handle;
}

bool AudioMixer::PlayMusic(u32 music) {
    std::lock_guard lock(mutex_);
    auto it = music_.find(music);
    if (it == music_.end()) return false;
    // Restarts from the beginning even when already playing, and clears a pause.
    it->second.Rewind();
    it->second.playing = true;
    it->second.paused = false;
    return true;
}

bool AudioMixer::PauseMusic(u32 music, bool paused) {
    std::lock_guard lock(mutex_);
    auto it = music_.find(music);
    if (it == music_.end()) return false;
    // A paused music stays playing but MixLocked skips it, so its position does not move.
    it->second.paused = paused;
    return true;
}

bool AudioMixer::SetMusicPosition(u32 music, u64 frame) {
    std::lock_guard lock(mutex_);
    auto it = music_.find(music);
    if (it == music_.end()) return false;
    Music& m = it->second;
    // Going back, or seeking a stopped music, rewinds and sets it playing, so a seek also starts
    // playback; otherwise it goes on from where it is. From 1000 to 500 it rewinds, then takes 500
    // frames.
    if (frame < m.position || !m.playing) {
        m.Rewind();
        m.playing = true;
    }
    while (m.position < frame) {
        // The skipped frames are rendered and discarded, out being null, in steps of at most
        // kBlock; if the module ends first the music stops with its position at the song's end.
        const size_t want = size_t(std::min<u64>(frame - m.position, kBlock));
        if (TakeMusic(m, nullptr, want, 0, 0) < want) {  // past the end of a song played once
            m.playing = false;
            break;
        }
    }
    return true;
}

u64 AudioMixer::MusicPosition(u32 music) {
    std::lock_guard lock(mutex_);
    auto it = music_.find(music);
    return it == music_.end() ? 0 : it->second.position;
}

bool AudioMixer::FreeMusic(u32 music) {
    std::lock_guard lock(mutex_);
    return music_.erase(music) != 0;
}

bool AudioMixer::SetMusicAttributes(u32 music, int volume, int pan) {
    std::lock_guard lock(mutex_);
    auto it = music_.find(music);
    if (it == music_.end()) return false;
    if (volume != -1) it->second.volume = std::clamp(volume, 0, 100);
    if (pan != -101) it->second.pan = std::clamp(pan, -100, 100);
    return true;
}

u32 AudioMixer::AddSample(std::unique_ptr<AudioSample> sample, u32 maxPlaybacks) {
    if (!sample) return 0;
    std::lock_guard lock(mutex_);
    u32 handle = nextHandle_++;
    Sample& s = samples_[handle];
    s.data = std::move(sample);
    // A fixed number of playback slots, 1 to 64, set once here.
    s.playbacks.resize(std::clamp<u32>(maxPlaybacks, 1, 64));
    return handle;
}

bool AudioMixer::FreeSample(u32 sample) {
    std::lock_guard lock(mutex_);
    return samples_.erase(sample) != 0;
}

u32 AudioMixer::PlaySample(u32 sample, u32 startByte, int freq, int volume, int pan,
                           bool loop) {
    std::lock_guard lock(mutex_);
    auto it = samples_.find(sample);
    if (it == samples_.end()) return 0;
    const AudioSample& data = *it->second.data;
    // The start is in bytes: with 4 bytes per frame, 4000 bytes is frame 1000. A start at or past
    // the last frame plays nothing.
    const u64 startFrame = startByte / data.bytesPerFrame();
    if (startFrame >= data.frames()) return 0;
    if (freq == -1) freq = data.rate();
    if (volume == -1) volume = 100;
    if (pan == -101) pan = 0;
    std::vector<Playback>& playbacks = it->second.playbacks;
    auto slot = std::find_if(playbacks.begin(), playbacks.end(),
                             [](const Playback& p) { return !p.active; });
    // With every slot busy, the one with the smallest serial, started longest ago, is restarted.
    if (slot == playbacks.end())
        slot = std::min_element(playbacks.begin(), playbacks.end(),
                                [](const Playback& a, const Playback& b) {
                                    return a.serial < b.serial;
                                });
    Playback& p = *slot;
    p.active = true;
    p.index = startFrame;
    p.fraction = 0;
    // step holds the playback rate in Hz; MixPlayback splits it by the output rate.
    p.step = u64(std::clamp(freq, kMinFreq, kMaxFreq));
    p.serial = nextSerial_++;
    p.loop = loop;
    PanGains(std::clamp(volume, 0, 100), std::clamp(pan, -100, 100), &p.gainLeft, &p.gainRight);
    return sample;
}

void AudioMixer::Render(float* out, size_t frames) {
    std::lock_guard lock(mutex_);
    MixLocked(out, frames);
}

void AudioMixer::RenderS16(i16* out, size_t frames, int channels) {
    std::lock_guard lock(mutex_);
    while (frames > 0) {
        // Any channel count other than 1 writes stereo pairs, so out needs frames x channels
        // values.
        size_t n = std::min(frames, kBlock);
        MixLocked(block_.data(), n);
        for (size_t i = 0; i < n; ++i) {
            float l = block_[2 * i], r = block_[2 * i + 1];
            if (channels == 1) {
                *out++ = ToS16((l + r) * 0.5f);
            } else {
                *out++ = ToS16(l);
                *out++ = ToS16(r);
            }
        }
        frames -= n;
    }
}

void AudioMixer::RenderU8(u8* out, size_t frames, int channels) {
    std::lock_guard lock(mutex_);
    while (frames > 0) {
        size_t n = std::min(frames, kBlock);
        MixLocked(block_.data(), n);
        for (size_t i = 0; i < n; ++i) {
            float l = block_[2 * i], r = block_[2 * i + 1];
            if (channels == 1) {
                *out++ = u8((ToS16((l + r) * 0.5f) >> 8) + 128);
            } else {
                *out++ = u8((ToS16(l) >> 8) + 128);
                *out++ = u8((ToS16(r) >> 8) + 128);
            }
        }
        frames -= n;
    }
}

void AudioMixer::MixLocked(float* out, size_t frames) {
    // Sources add into out, so it starts at zero; when muted it stays silent and no music or
    // playback advances.
    std::memset(out, 0, frames * 2 * sizeof(float));
    if (muted_) return;
    for (auto& [handle, music] : music_)
        if (music.playing && !music.paused) MixMusic(music, out, frames);
    for (auto& [handle, sample] : samples_)
        for (Playback& p : sample.playbacks)
            if (p.active) MixPlayback(*sample.data, p, out, frames);
}

void AudioMixer::MixMusic(Music& music, float* out, size_t frames) {
    float gainLeft, gainRight;
    PanGains(music.volume, music.pan, &gainLeft, &gainRight);
    if (TakeMusic(music, out, frames, gainLeft, gainRight) < frames) music.playing = false;  // silence from here on
}

size_t AudioMixer::TakeMusic(Music& music, float* out, size_t frames, float gainLeft, float gainRight) {
    size_t done = 0;
    while (done < frames) {
        // Frames rendered ahead and not yet taken; ahead holds them as interleaved stereo.
        size_t available = music.ahead.size() / 2 - music.read;
        if (!available) {
            if (music.ended) break;
            // Render what is asked, or the whole way ahead when that is more.
            const size_t want = std::max(frames - done, ahead_);
            music.ahead.resize(2 * want);
            music.read = 0;
            // Example: with ahead_ 4410, a request of 1024 renders 4410 frames; four requests draw
            // from them, and the fifth takes the last 314 and renders again.
            available = music.module->Render(rate_, want, music.ahead.data());
            music.ahead.resize(2 * available);
            // Fewer frames than asked marks the module's end; once those are taken the loop stops
            // and the caller sees a short count.
            music.ended = available < want;
            if (!available) break;
        }
        const size_t n = std::min(available, frames - done);
        // With out null the frames are only counted, as SetMusicPosition needs.
        if (out) {
            const float* from = music.ahead.data() + 2 * music.read;
            for (size_t i = 0; i < n; ++i) {
                out[2 * (done + i)] += from[2 * i] * gainLeft;
                out[2 * (done + i) + 1] += from[2 * i + 1] * gainRight;
            }
        }
        music.read += n;
        music.position += n;
        done += n;
    }
    return done;
}

// Linear interpolation between source frames; past the last frame the sample continues into
// silence (or into its start when looping), so it ends without a click.
void AudioMixer::MixPlayback(const AudioSample& data, Playback& p, float* out,
                             size_t frames) const {
    const float* v = data.values().data();
    const u64 count = data.frames();
    const u64 rate = u64(rate_);
    // fraction counts in units of 1/rate. At freq 11025 and rate 44100, stepIndex is 0 and
    // stepFraction 11025, so the index moves on every fourth output frame.
    const u64 stepIndex = p.step / rate, stepFraction = p.step % rate;
    const float invRate = 1.0f / float(rate_);
    const bool stereo = data.channels() == 2;
    for (size_t j = 0; j < frames; ++j) {
        // Without loop the playback stops and returns at once, leaving the rest of out as the
        // silence MixLocked put there; a looping index wraps by the frame count.
        if (p.index >= count) {
            if (!p.loop) {
                p.active = false;
                return;
            }
            p.index %= count;
        }
        const u64 i = p.index;
        const float f = float(p.fraction) * invRate;
        u64 next = i + 1;
        const bool haveNext = next < count || p.loop;
        // For a loop, the frame after the last is frame 0.
        if (next == count) next = 0;
        float left, right;
        if (stereo) {
            float l0 = v[2 * i], r0 = v[2 * i + 1];
            float l1 = haveNext ? v[2 * next] : 0.0f, r1 = haveNext ? v[2 * next + 1] : 0.0f;
            left = l0 + (l1 - l0) * f;
            right = r0 + (r1 - r0) * f;
        } else {
            // Mono data holds one value per frame, which feeds both sides.
            float s0 = v[i], s1 = haveNext ? v[next] : 0.0f;
            left = right = s0 + (s1 - s0) * f;
        }
        out[2 * j] += left * p.gainLeft;
        out[2 * j + 1] += right * p.gainRight;
        p.index += stepIndex;
        p.fraction += stepFraction;
        if (p.fraction >= rate) {
            p.fraction -= rate;
            ++p.index;
        }
    }
}

}  // namespace platform
