// The sound library the player talks to: device list, initialisation, module music and
// samples. The calls keep the names and argument meanings of the library the player was
// written against, so the program's calls map one to one; the differences are noted at each
// call. All calls are made from the main thread.
//
// Output: a driver of audio_output.h, chosen once at start with AudioSelectDriver, before any
// other call (the null driver until then).
//   - SdlAudioDriver: an SDL audio device pulls the mix in real time (only with a window).
//   - NullAudioDriver: no device; the mix is computed as the frame driver advances time with
//     AudioRenderTo and thrown away, so music and samples behave as with a device.
//   - WavAudioDriver: as the null driver, but the mix is written to a 16-bit stereo WAV file.
// No SDL audio device is opened, nor listed, unless the SDL driver was chosen.
#pragma once
#include <string>

#include "base/types.h"

namespace platform {

using HMUSIC = u32;    // 0: no music
using HSAMPLE = u32;   // 0: no sample
using HCHANNEL = u32;  // 0: not playing

struct AudioDriver;

// Chooses the driver for the next BASS_Init; path names the file of the WAV driver, which
// takes at most fileBytes bytes of sound (0: as many as the format holds). Returns false (and
// changes nothing) while the library is initialised.
bool AudioSelectDriver(const AudioDriver& driver, const std::string& path = {}, u64 fileBytes = 0);

// How the library renders; set before BASS_Init. Unlike the original, whose buffer settings
// tuned its DirectSound output, these act on our mixer and the SDL device.
struct AudioTuning {
    bool interpolation = true;  // modules through libopenmpt's default filter, else the nearest sample
    u32 aheadMs = 100;          // how far ahead the mixer renders a music (100 to 1000)
    u32 deviceBufferMs = 100;   // the device's buffer, as DeviceBufferFrames of it
};
// False (and nothing changes) while the library is initialised; values out of range are clamped.
bool AudioTune(const AudioTuning& tuning);
AudioTuning AudioTuned();
// The device buffer for ms milliseconds at rate Hz: the nearest power of two of sample frames
// (the lower one on a tie), 256 to 32768.
u32 DeviceBufferFrames(u32 ms, u32 rate);
// Frames the mixer renders a music ahead, 0 before BASS_Init.
u32 AudioAheadFrames();

// BASS_Init flags (the low bits; 0x10 is always set by the player and has no effect here).
constexpr u32 BASS_DEVICE_8BITS = 1;  // 8-bit output (device output only; WAV is 16-bit)
constexpr u32 BASS_DEVICE_MONO = 2;   // mono output (device output only; WAV is stereo)

// BASS_MusicLoad flags.
constexpr u32 BASS_MUSIC_RAMP = 1;  // accepted; the module renderer always ramps volume
constexpr u32 BASS_MUSIC_LOOP = 4;  // loop the song forever; without it, play once then silence

// The library version: the low 16 bits are the major, the high 16 bits the minor version.
u32 BASS_GetVersion();

// The description of playback device `device` (0, 1, ...): true and the name while the device
// exists. Only the SDL driver lists devices (the SDL playback devices in SDL's order,
// taken afresh when device 0 is asked for); headless outputs have none, so a headless set-up
// list is the same on every machine.
bool BASS_GetDeviceDescription(int device, std::string* description);

// Initialises output: device -2 is "No Sound" (everything is accepted, nothing is heard, a WAV
// output holds silence), -1 the default device, 0.. the listed devices. rate in Hz (8000 to
// 192000). flags: BASS_DEVICE_8BITS, BASS_DEVICE_MONO. window is not used (the SDL device does
// not need it). Returns false when already initialised, on a bad device or rate, or when the
// device or WAV file cannot be opened.
bool BASS_Init(int device, u32 rate, u32 flags, void* window);

// True when BASS_Init was asked for the default device of the SDL driver but no sound
// device could be opened: the library then works as with the null driver.
bool AudioWithoutDevice();

// Starts (or resumes) output. Returns false before BASS_Init.
bool BASS_Start();

// Frees music, samples and the output. A WAV file is completed here (its header sizes are
// written). Returns false when not initialised.
bool BASS_Free();

// Loads a module (MOD, S3M, XM, IT, MTM and the other formats of libopenmpt) from memory: the
// bytes file[offset .. offset+length) are copied, so the caller may free them right after.
// mem must be true (files are read by the player through its own lookup). Unlike the original,
// length must be the real byte count: the original accepted 0 and found the end from the
// module's own headers, which cannot be done safely on a bare pointer. Returns 0 on failure.
HMUSIC BASS_MusicLoad(bool mem, const void* file, u32 offset, u32 length, u32 flags);

// Plays the music from its start (again from the start when called again). False on a bad
// handle.
bool BASS_MusicPlay(HMUSIC handle);

// Frees a music; it stops at once. False on a bad handle.
bool BASS_MusicFree(HMUSIC handle);

// Sets a music channel's attributes: freq is ignored for music (-1: keep), volume 0 to 100
// (-1: keep; linear gain volume/100), pan -100 (left) to 100 (right) (-101: keep). Values out
// of range are clamped. False on a bad handle.
bool BASS_ChannelSetAttributes(HCHANNEL handle, int freq, int volume, int pan);

// Holds a music where it is (BASS_ChannelPause) and lets it go on from there
// (BASS_ChannelResume). False on a bad handle.
bool BASS_ChannelPause(HCHANNEL handle);
bool BASS_ChannelResume(HCHANNEL handle);

// A music's position, counted in sample frames at the output rate from its start (the original
// counted bytes of its output format). Setting it plays the music from there exactly as if it
// had played that far, a song played once staying silent past its end. 0 and false on a bad
// handle.
u64 BASS_ChannelGetPosition(HCHANNEL handle);
bool BASS_ChannelSetPosition(HCHANNEL handle, u64 frames);

// The output rate in Hz, 0 before BASS_Init.
u32 AudioOutputRate();

// Loads a sample (WAV, AIFF, FLAC, OGG and the other formats of libsndfile) from memory; the
// bytes are copied. mem and length as for BASS_MusicLoad. max: simultaneous playbacks
// (1 to 64; a play beyond that restarts the playback that started longest ago, so with 1 a new
// play restarts the sample). flags: ignored. Returns 0 on failure.
HSAMPLE BASS_SampleLoad(bool mem, const void* file, u32 offset, u32 length, u32 max, u32 flags);

// Frees a sample; its playbacks stop. False on a bad handle.
bool BASS_SampleFree(HSAMPLE handle);

// Plays a sample. start: position in bytes of the sample's own format (frames x channels x
// bytes per value; 2 bytes per value for compressed formats). freq: playback rate in Hz
// (-1: the sample's own rate; clamped to 100..200000), so a sample recorded at 11025 Hz and
// played at 44100 Hz sounds 4 times faster and lasts a quarter of the time. volume 0 to 100
// (-1: 100; linear gain volume/100). pan -100 (left only) to 100 (right only) (-101: 0): a
// balance that attenuates the far side linearly and keeps the near side at full level, so the
// centre is full level on both sides. loop: play the sample over and over. Returns the playback's
// channel, 0 on a bad handle or a start beyond the end.
HCHANNEL BASS_SamplePlayEx(HSAMPLE handle, u32 start, int freq, int volume, int pan, bool loop);

// Headless drivers (null, WAV): mixes until `frames` sample frames have been produced since
// BASS_Init (nothing when already there). The frame driver calls it before the work of frame k
// with floor(k x rate x den / num), so what frame k starts sounds from that sample on and a WAV
// holds exactly that many frames after frame k. The SDL driver's device pulls the mix in real time
// and ignores this call. False, with the reason in *error, when the WAV file can take no more
// (its size limit, or a write error).
bool AudioRenderTo(u64 frames, std::string* error = nullptr);

// Sample frames produced since BASS_Init: mixed by a headless output, or pulled so far by the
// device.
u64 AudioFramesRendered();

}  // namespace platform
