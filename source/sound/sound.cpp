/*
 * Starts the sound library from the setup dialog's settings, loads and plays the module music a
 * demo names, and keeps it in step with the demo's clock. SoundStart must run before any music
 * call, and SoundFree ends it. g_music is the one shared handle: every music function checks it
 * for 0 first, and MusicSwitch swaps it in place when a demo is reloaded. Positions are counted in
 * sample frames at the library's output rate, so seconds and frames convert through
 * AudioOutputRate.
 */
#include "sound/sound.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "base/logbook.h"
#include "molt/lookup.h"
#include "timeline/demo.h"

// Many times the largest module a demo plays.
constexpr size_t kMaxMusicFileBytes = 64u << 20;

int g_soundOff = 0;
platform::HMUSIC g_music = 0;

// Frequency entry 3, the default, gives 4 x 11025 = 44100 Hz.
unsigned SoundRate(const SoundSettings& settings) { return unsigned(settings.frequencyEntry + 1) * 11025; }

platform::AudioTuning SoundTuning(const SoundSettings& settings) {
    platform::AudioTuning tuning;
    tuning.interpolation = settings.interpolation;
    // Buffer entry 0 gives 100 ms and entry 2 gives 300 ms; the device buffer is scaled the same
    // way.
    tuning.aheadMs = u32(settings.bufferEntry + 1) * 100;
    tuning.deviceBufferMs = u32(settings.deviceBufferEntry + 1) * 100;
    return tuning;
}

bool SoundStart(const SoundSettings& settings) {
    // Entry 0 ("No Sound") only sets this flag; the library is still initialised below, so music
    // keeps playing.
    g_soundOff = settings.deviceEntry == 0;
    platform::AudioTune(SoundTuning(settings));
    u32 flags = 0x10 | (settings.bits16 ? 0 : platform::BASS_DEVICE_8BITS) |
                (settings.stereo ? 0 : platform::BASS_DEVICE_MONO);
    // The device number passed is the entry minus 2: entry 1 ("Default") passes -1, and the first
    // listed device, entry 2, passes 0.
    if (!platform::BASS_Init(settings.deviceEntry - 2, SoundRate(settings), flags, nullptr)) {
        LogWrite("BASS_Init() failed! (try without sound next time!)");
        return false;
    }
    // The library can come up without an output device; this is reported both to the logbook and
    // to stderr, and start-up still succeeds.
    if (platform::AudioWithoutDevice()) {
        LogWrite("No sound device could be opened: playing without sound output");
        std::fputs("zelt2view: no sound device could be opened; playing without sound\n", stderr);
    }
    platform::BASS_Start();
    return true;
}

bool MusicLoad(const cZELTdemo& demo) {
    LogWrite("Loading music...");
    std::unique_ptr<TStream> stream = OpenStream(demo.musicFile->c_str(), 0);
    if (!stream) {
        LogWrite("Could not load music from disk");
        return false;
    }
    std::vector<u8> bytes;
    std::string error;
    // The whole module is read into memory, capped at kMaxMusicFileBytes, and the library then
    // loads it from that buffer.
    if (!ReadWholeStream(*stream, kMaxMusicFileBytes, bytes, error)) {
        LogWrite("Could not read music from %s: %s", demo.musicFile->c_str(), error.c_str());
        return false;
    }
    // The stream can close here because only the bytes read are needed from now on.
    stream.reset();
    u32 flags = platform::BASS_MUSIC_RAMP | (demo.musicLoop ? platform::BASS_MUSIC_LOOP : 0);
    g_music = platform::BASS_MusicLoad(true, bytes.data(), 0, u32(bytes.size()), flags);
    if (!g_music) {
        LogWrite("BASS_MusicLoad() failed");
        LogReason("%s music \"%s\": not a module the player reads (tracker music such as MOD, S3M, XM or IT)",
                  demo.musicPlace.c_str(), demo.musicFile->c_str());
        return false;
    }
    return true;
}

// The clock starts just before the music so that the two begin together; without music only the
// clock starts.
void MusicStart(cZELTdemo& demo) {
    if (!g_music) {
        demo.Start();
        return;
    }
    platform::BASS_Start();
    // LibraryVolume maps the script scale onto the library's: 64 gives 100 and 32 gives 50.
    platform::BASS_ChannelSetAttributes(g_music, -1, LibraryVolume(demo.musicVolume), -101);
    demo.Start();
    platform::BASS_MusicPlay(g_music);
}

bool MusicSwitch(const cZELTdemo& running, const cZELTdemo& fresh) {
    // With the same music and looping, the module keeps playing untouched, and only a changed
    // volume is applied.
    if (running.musicFile == fresh.musicFile && running.musicLoop == fresh.musicLoop) {
        if (g_music && running.musicVolume != fresh.musicVolume)
            platform::BASS_ChannelSetAttributes(g_music, -1, LibraryVolume(fresh.musicVolume), -101);
        return true;
    }
    // The position is taken before anything stops. Without music it is the running demo's clock
    // time since its start, bod, so new music can still join at the right place.
    const double at = g_music ? MusicPosition() : double(running.TimeNow() - running.bod);
    const platform::HMUSIC old = g_music;
    // Clearing the handle lets MusicLoad store only the fresh module. If loading fails, the old
    // handle is put back and keeps playing.
    g_music = 0;
    if (fresh.musicFile && !MusicLoad(fresh)) {
        g_music = old;
        return false;
    }
    // The old module is freed only after the fresh one has loaded. If the fresh demo names no
    // music, g_music stays 0 and the old music simply stops.
    if (old) platform::BASS_MusicFree(old);
    if (g_music) {
        platform::BASS_ChannelSetAttributes(g_music, -1, LibraryVolume(fresh.musicVolume), -101);
        platform::BASS_MusicPlay(g_music);
        // Seeking comes after play, so the new module starts at the running music's position.
        MusicSeek(at);
    }
    return true;
}

void MusicSeek(double seconds) {
    const u32 rate = platform::AudioOutputRate();
    if (!g_music || !rate) return;
    // Rounded, so that a time on a frame of the clock lands on the sample the frame starts.
    const long long frame = std::llround(std::max(seconds, 0.0) * double(rate));
    platform::BASS_ChannelSetPosition(g_music, u64(frame));
}

double MusicPosition() {
    const u32 rate = platform::AudioOutputRate();
    if (!g_music || !rate) return 0;
    // Frames played divided by the rate: 88200 frames at 44100 Hz are 2.0 seconds.
    return double(platform::BASS_ChannelGetPosition(g_music)) / double(rate);
}

void MusicPause(bool paused) {
    if (!g_music) return;
    if (paused) platform::BASS_ChannelPause(g_music);
    else platform::BASS_ChannelResume(g_music);
}

void SoundFree() {
    if (g_music) platform::BASS_MusicFree(g_music);
    // Reset so that later music calls see no music, since the handle has been freed.
    g_music = 0;
    platform::BASS_Free();
}
