/*
 * Implements the three drivers behind AudioOutput. DeviceOutput opens an SDL device whose
 * callback, on SDL's audio thread, pulls 16-bit or 8-bit frames from the shared AudioMixer and
 * counts them. HeadlessOutput mixes 16-bit stereo in blocks only when RenderTo asks for more, and
 * hands each block to a WavWriter when it has one. Each driver table pairs a device lister with an
 * open function. SDL's audio subsystem is held by an SdlAudioSubsystem for as long as devices are
 * listed or a device is open.
 */
#include "platform/audio_output.h"

#include <SDL.h>

#include <atomic>

#include "platform/audio_wav.h"

namespace platform {

namespace {

// Keeps SDL's audio subsystem up for its lifetime (SDL counts the references).
class SdlAudioSubsystem {
public:
    // ok_ records whether this object's init worked, so the destructor releases only a reference
    // it actually took.
    SdlAudioSubsystem() : ok_(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}
    ~SdlAudioSubsystem() {
        if (ok_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlAudioSubsystem(const SdlAudioSubsystem&) = delete;
    SdlAudioSubsystem& operator=(const SdlAudioSubsystem&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

class DeviceOutput final : public AudioOutput {
public:
    DeviceOutput(AudioMixer& mixer, int channels, bool eightBit, u32 bufferFrames)
        : mixer_(mixer), channels_(channels), eightBit_(eightBit), bufferFrames_(bufferFrames) {}
    ~DeviceOutput() override { Close(); }

    // name null opens SDL's default device. False when the subsystem did not start or SDL refuses
    // the device; Start does nothing until this has succeeded.
    bool Open(const char* name) {
        if (!subsystem_.ok()) return false;
        SDL_AudioSpec want{};
        want.freq = mixer_.rate();
        // AUDIO_S16SYS is the host's byte order, which is what the i16 values written by RenderS16
        // use.
        want.format = eightBit_ ? AUDIO_U8 : AUDIO_S16SYS;
        want.channels = Uint8(channels_);
        want.samples = Uint16(bufferFrames_);
        want.callback = Callback;
        want.userdata = this;
        // No allowed changes: SDL converts our format to the device's.
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        return device_ != 0;
    }

    void Start() override {
        if (device_) SDL_PauseAudioDevice(device_, 0);
    }
    // A device is pulled by its callback, so there is nothing to advance here; this always reports
    // success.
    bool RenderTo(u64, std::string*) override { return true; }
    u64 FramesRendered() const override { return pulled_; }
    bool Close() override {
        // Resetting device_ to 0 makes a second Close, such as the destructor's after an explicit
        // Close, do nothing.
        if (device_) SDL_CloseAudioDevice(device_);
        device_ = 0;
        return true;
    }

private:
    // len is in bytes. For example, with stereo 16-bit there are 4 bytes per frame, so len 4096
    // asks for 1024 frames. No lock is taken here because the mixer locks itself.
    static void SDLCALL Callback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<DeviceOutput*>(user);
        size_t bytesPerFrame = size_t(self->channels_) * (self->eightBit_ ? 1 : 2);
        size_t frames = size_t(len) / bytesPerFrame;
        if (self->eightBit_)
            self->mixer_.RenderU8(stream, frames, self->channels_);
        else
            self->mixer_.RenderS16(reinterpret_cast<i16*>(stream), frames, self->channels_);
        // pulled_ is atomic so that FramesRendered on the main thread can read it while this
        // thread adds to it.
        self->pulled_ += frames;
    }

    SdlAudioSubsystem subsystem_;
    AudioMixer& mixer_;
    const int channels_;
    const bool eightBit_;
    const u32 bufferFrames_;
    SDL_AudioDeviceID device_ = 0;
    std::atomic<u64> pulled_{0};  // written by SDL's audio thread
};

// Mixes as the frame driver advances time; the result goes nowhere (Null) or to a file.
class HeadlessOutput final : public AudioOutput {
public:
    HeadlessOutput(AudioMixer& mixer, std::unique_ptr<WavWriter> wav)
        : mixer_(mixer), wav_(std::move(wav)) {}

    void Start() override {}
    // frames is a total since the start, not an increment. For example, with rendered_ 1000 and
    // frames 10000, it mixes 9000 frames in blocks of 4096, 4096 and 808. Any frames at or below
    // rendered_ mixes nothing.
    bool RenderTo(u64 frames, std::string* error) override {
        while (rendered_ < frames) {
            size_t n = size_t(std::min<u64>(frames - rendered_, kBlock));
            mixer_.RenderS16(block_, n, 2);
            // Without a file, the block is dropped, but the mixer has still moved on by n frames.
            if (wav_ && !wav_->Write(block_, n)) {
                *error = wav_->error();
                return false;
            }
            rendered_ += n;
        }
        return true;
    }
    u64 FramesRendered() const override { return rendered_; }
    bool Close() override { return wav_ ? wav_->Close() : true; }

private:
    static constexpr size_t kBlock = 4096;
    AudioMixer& mixer_;
    std::unique_ptr<WavWriter> wav_;
    u64 rendered_ = 0;
    i16 block_[2 * kBlock];
};

// Holds its own subsystem reference, so it works before any device is open; the list is empty when
// SDL audio cannot start. A null name becomes an empty string, so the indices keep SDL's order.
std::vector<std::string> SdlDevices() {
    std::vector<std::string> names;
    SdlAudioSubsystem subsystem;
    if (!subsystem.ok()) return names;
    int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        names.emplace_back(name ? name : "");
    }
    return names;
}

std::vector<std::string> NoDevices() { return {}; }

std::unique_ptr<AudioOutput> OpenNull(AudioMixer& mixer, const AudioRequest&, const std::string&) {
    return std::make_unique<HeadlessOutput>(mixer, nullptr);
}

// device -2 gives the headless output with no file. An index past the current device list gives
// null, and -1 opens the default device.
std::unique_ptr<AudioOutput> OpenSdl(AudioMixer& mixer, const AudioRequest& request, const std::string& path) {
    if (request.device == -2) return OpenNull(mixer, request, path);
    auto output = std::make_unique<DeviceOutput>(mixer, request.channels, request.eightBit, request.bufferFrames);
    std::string name;
    if (request.device >= 0) {
        std::vector<std::string> names = SdlDevices();
        if (size_t(request.device) >= names.size()) return nullptr;
        name = names[size_t(request.device)];
    }
    if (!output->Open(request.device >= 0 ? name.c_str() : nullptr)) return nullptr;
    return output;
}

std::unique_ptr<AudioOutput> OpenWav(AudioMixer& mixer, const AudioRequest& request, const std::string& path) {
    // A fileBytes of 0 stands for the format's maximum; Create also caps larger values at
    // kMaxDataBytes.
    auto wav = WavWriter::Create(path, u32(mixer.rate()),
                                 request.fileBytes ? request.fileBytes : WavWriter::kMaxDataBytes);
    if (!wav) return nullptr;
    return std::make_unique<HeadlessOutput>(mixer, std::move(wav));
}

// Of the three tables, only SDL's sets silentWithoutDevice.
const AudioDriver kSdl = {"SDL", SdlDevices, OpenSdl, true};
const AudioDriver kNull = {"null", NoDevices, OpenNull, false};
const AudioDriver kWav = {"WAV", NoDevices, OpenWav, false};

}  // namespace

const AudioDriver& SdlAudioDriver() { return kSdl; }
const AudioDriver& NullAudioDriver() { return kNull; }
const AudioDriver& WavAudioDriver() { return kWav; }

}  // namespace platform
