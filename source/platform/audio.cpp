/*
 * Keeps the library's one AudioState, reached through State(), and maps each call onto it.
 * AudioSelectDriver and AudioTune fill in the driver, WAV path, size limit and tuning, and both
 * refuse once a mixer exists. BASS_Init builds the mixer from the tuning and has the driver open
 * an output on it, and BASS_Free drops both so a new set-up can follow. Music and sample calls
 * check for the mixer and forward to it, answering 0 or false before initialisation, while the
 * render calls go to the output.
 */
#include "platform/audio.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/audio_output.h"

namespace platform {

namespace {

constexpr u32 kVersion = 1;  // 1.0
// The rates BASS_Init accepts; a rate outside them makes it fail before anything is built.
constexpr u32 kMinRate = 8000, kMaxRate = 192000;

// The library's state; touched by the main thread only (the device callback sees the mixer).
struct AudioState {
    // Until AudioSelectDriver is called, BASS_Init opens its output through the null driver.
    const AudioDriver* driver = &NullAudioDriver();
    std::string path;
    AudioTuning tuning;
    u64 fileBytes = 0;
    std::vector<std::string> deviceNames;  // listed when device 0 is asked for
    // The output is declared after the mixer so that it goes first: it uses the mixer.
    std::unique_ptr<AudioMixer> mixer;
    std::unique_ptr<AudioOutput> output;
    bool withoutDevice = false;  // the default device was asked for, none could be opened
};

AudioState& State() {
    static AudioState state;
    return state;
}

// The bytes [offset, offset + length) of a memory "file", or null when mem is false or the
// range is empty.
const u8* MemoryRange(bool mem, const void* file, u32 offset, u32 length) {
    if (!mem || !file || length == 0) return nullptr;
    return static_cast<const u8*>(file) + offset;
}

}  // namespace

bool AudioSelectDriver(const AudioDriver& driver, const std::string& path, u64 fileBytes) {
    AudioState& s = State();
    // The open output was made by the current driver, so a change is only taken before BASS_Init
    // or after BASS_Free.
    if (s.mixer) return false;
    s.driver = &driver;
    s.path = path;
    s.fileBytes = fileBytes;
    return true;
}

bool AudioTune(const AudioTuning& tuning) {
    AudioState& s = State();
    if (s.mixer) return false;
    s.tuning = tuning;
    // Each length is clamped to 100..1000 ms, so 50 becomes 100 and 5000 becomes 1000; the
    // interpolation flag is copied as given.
    s.tuning.aheadMs = std::clamp<u32>(tuning.aheadMs, 100, 1000);
    s.tuning.deviceBufferMs = std::clamp<u32>(tuning.deviceBufferMs, 100, 1000);
    return true;
}

AudioTuning AudioTuned() { return State().tuning; }

u32 DeviceBufferFrames(u32 ms, u32 rate) {
    const u64 frames = u64(ms) * rate / 1000;
    // Doubles from 256 up to the largest power of two not above the frame count, then keeps it or
    // takes the next, whichever is nearer. At 100 ms and 44100 Hz, 4410 frames give 4096, and 314
    // against 3782 keeps 4096; at 8000 Hz, 800 frames give 512, and 288 against 224 picks 1024.
    u32 lower = 256;
    while (lower < 32768 && u64(lower) * 2 <= frames) lower *= 2;
    if (lower == 32768 || frames <= lower) return lower;
    return frames - lower <= u64(lower) * 2 - frames ? lower : lower * 2;
}

u32 AudioAheadFrames() {
    AudioState& s = State();
    return s.mixer ? u32(s.mixer->aheadFrames()) : 0;
}

u32 BASS_GetVersion() { return kVersion; }

bool BASS_GetDeviceDescription(int device, std::string* description) {
    AudioState& s = State();
    if (device < 0) return false;
    // The caller asks for 0, 1, 2... in turn: list the devices once per round.
    if (device == 0) s.deviceNames = s.driver->listDevices();
    // A device above 0 asked before 0 is looked up in the list kept from the last round, which
    // stays empty until 0 has been asked once.
    if (size_t(device) >= s.deviceNames.size()) return false;
    if (description) *description = s.deviceNames[size_t(device)];
    return true;
}

bool BASS_Init(int device, u32 rate, u32 flags, void*) {
    AudioState& s = State();
    if (s.mixer || device < -2 || rate < kMinRate || rate > kMaxRate) return false;
    // Device -2 mutes the mixer; the ahead length is aheadMs of frames at the rate, so 100 ms at
    // 44100 Hz is 4410 frames.
    auto mixer = std::make_unique<AudioMixer>(int(rate), device == -2, size_t(s.tuning.aheadMs) * rate / 1000);
    AudioRequest request;
    request.bufferFrames = DeviceBufferFrames(s.tuning.deviceBufferMs, rate);
    request.device = device;
    request.channels = (flags & BASS_DEVICE_MONO) ? 1 : 2;
    request.eightBit = (flags & BASS_DEVICE_8BITS) != 0;
    request.fileBytes = s.fileBytes;
    // The output gets the mixer while it is still local; moving the unique_ptr into the state
    // keeps the object's address, so the output's reference stays valid, and on failure the mixer
    // is dropped and none is stored.
    std::unique_ptr<AudioOutput> output = s.driver->open(*mixer, request, s.path);
    // A device chosen by number must exist; the default may be missing.
    s.withoutDevice = !output && device == -1 && s.driver->silentWithoutDevice;
    // The fallback is the null driver's output, so the mix still advances through AudioRenderTo.
    if (s.withoutDevice) output = NullAudioDriver().open(*mixer, request, s.path);
    if (!output) return false;
    s.mixer = std::move(mixer);
    s.output = std::move(output);
    return true;
}

bool AudioWithoutDevice() { return State().withoutDevice; }

bool BASS_Start() {
    AudioState& s = State();
    if (!s.output) return false;
    s.output->Start();
    return true;
}

bool BASS_Free() {
    AudioState& s = State();
    if (!s.mixer) return false;
    // The output's Close result is what the call returns; the output is released before the mixer
    // because it uses it.
    bool ok = s.output->Close();
    s.output.reset();
    s.mixer.reset();
    return ok;
}

HMUSIC BASS_MusicLoad(bool mem, const void* file, u32 offset, u32 length, u32 flags) {
    AudioState& s = State();
    const u8* bytes = MemoryRange(mem, file, offset, length);
    // Fails when not initialised or when MemoryRange gives no bytes: mem false, a null pointer or
    // a zero length.
    if (!s.mixer || !bytes) return 0;
    auto module = AudioModule::Load(bytes, length, (flags & BASS_MUSIC_LOOP) != 0, s.tuning.interpolation);
    if (!module) return 0;
    return s.mixer->AddMusic(std::move(module));
}

bool BASS_MusicPlay(HMUSIC handle) {
    AudioState& s = State();
    return s.mixer && s.mixer->PlayMusic(handle);
}

bool BASS_MusicFree(HMUSIC handle) {
    AudioState& s = State();
    return s.mixer && s.mixer->FreeMusic(handle);
}

bool BASS_ChannelSetAttributes(HCHANNEL handle, int, int volume, int pan) {
    AudioState& s = State();
    return s.mixer && s.mixer->SetMusicAttributes(handle, volume, pan);
}

bool BASS_ChannelPause(HCHANNEL handle) {
    AudioState& s = State();
    return s.mixer && s.mixer->PauseMusic(handle, true);
}

bool BASS_ChannelResume(HCHANNEL handle) {
    AudioState& s = State();
    return s.mixer && s.mixer->PauseMusic(handle, false);
}

u64 BASS_ChannelGetPosition(HCHANNEL handle) {
    AudioState& s = State();
    return s.mixer ? s.mixer->MusicPosition(handle) : 0;
}

bool BASS_ChannelSetPosition(HCHANNEL handle, u64 frames) {
    AudioState& s = State();
    return s.mixer && s.mixer->SetMusicPosition(handle, frames);
}

u32 AudioOutputRate() {
    AudioState& s = State();
    return s.mixer ? u32(s.mixer->rate()) : 0;
}

HSAMPLE BASS_SampleLoad(bool mem, const void* file, u32 offset, u32 length, u32 max, u32) {
    AudioState& s = State();
    const u8* bytes = MemoryRange(mem, file, offset, length);
    if (!s.mixer || !bytes) return 0;
    auto sample = AudioSample::Decode(bytes, length);
    if (!sample) return 0;
    // max goes to the mixer, which clamps it to 1..64 playback slots; the last flags argument is
    // not used.
    return s.mixer->AddSample(std::move(sample), max);
}

bool BASS_SampleFree(HSAMPLE handle) {
    AudioState& s = State();
    return s.mixer && s.mixer->FreeSample(handle);
}

HCHANNEL BASS_SamplePlayEx(HSAMPLE handle, u32 start, int freq, int volume, int pan,
                           bool loop) {
    AudioState& s = State();
    if (!s.mixer) return 0;
    return s.mixer->PlaySample(handle, start, freq, volume, pan, loop);
}

bool AudioRenderTo(u64 frames, std::string* error) {
    AudioState& s = State();
    std::string ignored;
    // Before BASS_Init there is no output and rendering counts as success; ignored gives the
    // output somewhere to write a reason when the caller passes none.
    return !s.output || s.output->RenderTo(frames, error ? error : &ignored);
}

u64 AudioFramesRendered() {
    AudioState& s = State();
    return s.output ? s.output->FramesRendered() : 0;
}

}  // namespace platform
