// The demo's sound: starting the sound library from the sound settings, the music the demo
// names, and the state the sound commands share.
#pragma once
#include "platform/audio.h"

class cZELTdemo;

// Sound settings the setup dialog offers, with their defaults: device entry 0 is
// "No Sound", 1 "Default", then the listed devices; frequency entry i is (i + 1) x 11025 Hz;
// buffer entry i is (i + 1) x 100 ms, how far ahead the mixer renders the music, and device
// buffer entry i as long a buffer of the audio device.
struct SoundSettings {
    int deviceEntry = 1;
    int frequencyEntry = 3;
    bool bits16 = true;
    bool stereo = true;
    bool interpolation = true;  // off: modules play their nearest sample
    int bufferEntry = 0;
    int deviceBufferEntry = 0;
};

// Set while "No Sound" is chosen: samples are neither loaded nor played; music still is.
extern int g_soundOff;
// The demo's music, 0 when it has none.
extern platform::HMUSIC g_music;

// Initialises the library from the settings; false (after its logbook line) on failure.
bool SoundStart(const SoundSettings& settings);
// Output rate of the settings, in Hz.
unsigned SoundRate(const SoundSettings& settings);
// How the settings have the library render.
platform::AudioTuning SoundTuning(const SoundSettings& settings);
// Loads the music the demo names; false (after its logbook line) when it cannot be had.
bool MusicLoad(const cZELTdemo& demo);
// Starts the demo's clock and, right after it, its music.
void MusicStart(cZELTdemo& demo);
// After a reload: when the fresh demo names other music (or loops it otherwise), that music
// replaces the running one at the same position; a new volume applies at once. False, with
// the running music kept, when the new music cannot be had.
bool MusicSwitch(const cZELTdemo& running, const cZELTdemo& fresh);
// Puts the music `seconds` past its start, exactly where playing that far would have it
// (nothing without music).
void MusicSeek(double seconds);
// Seconds of the music played since its start; 0 without music.
double MusicPosition();
// Holds the music where it is, or lets it go on.
void MusicPause(bool paused);
// Frees the music and the library.
void SoundFree();

// A volume on the 0 to 64 scale of scripts, on the library's 0 to 100 scale.
inline int LibraryVolume(int volume) { return volume * 100 / 64; }
