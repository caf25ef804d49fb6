// The sound library calls as the player makes them, over the headless outputs.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/audio_output.h"
#include "platform/audio_sample.h"
#include "test_audio_data.h"
#include "testutil.h"

using namespace platform;
using audiotest::MakeSquareMod;
using audiotest::MakeWav;
using audiotest::Pcm16;

namespace {

constexpr u32 kFlags = 0x10;

class AudioLibraryTest : public testing::Test {
protected:
    void TearDown() override {
        BASS_Free();
        AudioSelectDriver(NullAudioDriver());
        AudioTune({});
    }

    // Initialises with a WAV output in the scratch directory.
    void InitWav(int device = -1, u32 rate = 44100) {
        ASSERT_TRUE(AudioSelectDriver(WavAudioDriver(), wavPath()));
        ASSERT_TRUE(BASS_Init(device, rate, kFlags, nullptr));
        ASSERT_TRUE(BASS_Start());
    }
    std::string wavPath() const { return (dir_.path() / "out.wav").string(); }
    // Frees the library and reads the WAV back.
    std::unique_ptr<AudioSample> FinishWav() {
        EXPECT_TRUE(BASS_Free());
        std::string bytes = testutil::ReadFile(wavPath());
        return AudioSample::Decode(bytes.data(), bytes.size());
    }

    testutil::TempDir dir_;
};

HMUSIC LoadMusic(const std::string& bytes, u32 flags) {
    return BASS_MusicLoad(true, bytes.data(), 0, u32(bytes.size()), flags);
}

HSAMPLE LoadSample(const std::string& bytes) {
    return BASS_SampleLoad(true, bytes.data(), 0, u32(bytes.size()), 1, 0);
}

// RMS of frames [from, to) of a decoded stereo WAV.
double Rms(const AudioSample& wav, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = 2 * from; i < 2 * to; ++i) sum += double(wav.values()[i]) * wav.values()[i];
    return to > from ? std::sqrt(sum / double(2 * (to - from))) : 0.0;
}

u32 Le32(const std::string& s, size_t at) {
    u32 v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | u8(s[at + size_t(i)]);
    return v;
}

}  // namespace

TEST_F(AudioLibraryTest, VersionAndHeadlessDeviceList) {
    u32 v = BASS_GetVersion();
    EXPECT_EQ(v & 0xFFFF, 1u);  // printed as "version 1.0"
    EXPECT_EQ(v >> 16, 0u);
    // Headless outputs list no devices, so the list is "No Sound", "Default" everywhere.
    std::string name = "unchanged";
    EXPECT_FALSE(BASS_GetDeviceDescription(0, &name));
    EXPECT_FALSE(BASS_GetDeviceDescription(-1, &name));
    EXPECT_EQ(name, "unchanged");
}

TEST_F(AudioLibraryTest, InitRules) {
    EXPECT_FALSE(BASS_Start());
    EXPECT_FALSE(BASS_Free());
    EXPECT_FALSE(BASS_Init(-3, 44100, kFlags, nullptr));
    EXPECT_FALSE(BASS_Init(-1, 0, kFlags, nullptr));
    EXPECT_FALSE(BASS_Init(-1, 1000000, kFlags, nullptr));
    // The rates of the set-up's frequency list: (entry + 1) x 11025.
    for (u32 rate : {11025u, 22050u, 33075u, 44100u}) {
        EXPECT_TRUE(BASS_Init(-1, rate, kFlags | BASS_DEVICE_8BITS | BASS_DEVICE_MONO, nullptr));
        EXPECT_FALSE(BASS_Init(-1, rate, kFlags, nullptr));  // already initialised
        EXPECT_FALSE(AudioSelectDriver(WavAudioDriver(), "x.wav"));
        EXPECT_TRUE(BASS_Free());
    }
    // A WAV file that cannot be created fails the initialisation.
    const std::string unwritable = (dir_.path() / "no/such/dir.wav").string();
    ASSERT_TRUE(AudioSelectDriver(WavAudioDriver(), unwritable));
    EXPECT_FALSE(BASS_Init(-1, 44100, kFlags, nullptr));
}

TEST_F(AudioLibraryTest, NoSoundAcceptsEverythingAndStaysSilent) {
    InitWav(-2);
    const std::string mod = MakeSquareMod(8);
    HMUSIC music = LoadMusic(mod, BASS_MUSIC_RAMP | BASS_MUSIC_LOOP);
    ASSERT_NE(music, 0u);
    EXPECT_TRUE(BASS_ChannelSetAttributes(music, -1, 100, -101));
    EXPECT_TRUE(BASS_MusicPlay(music));
    HSAMPLE sample = LoadSample(MakeWav(1, 11025, 16, Pcm16({10000, 20000})));
    ASSERT_NE(sample, 0u);
    EXPECT_NE(BASS_SamplePlayEx(sample, 0, 44100, 64, 0, false), 0u);
    AudioRenderTo(4410);
    EXPECT_TRUE(BASS_SampleFree(sample));
    EXPECT_TRUE(BASS_MusicFree(music));
    auto wav = FinishWav();
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->frames(), 4410u);  // still in step with the clock
    EXPECT_EQ(Rms(*wav, 0, 4410), 0.0);
}

// What a headless run with music writes: a valid 16-bit stereo WAV holding exactly the frames
// the frame driver asked for (after frame k of a 60000/1001 clock: floor(k x rate x 1001 /
// 60000)), with the music from its first frame.
TEST_F(AudioLibraryTest, WavHoldsTheMixInStepWithTheClock) {
    InitWav();
    const std::string mod = MakeSquareMod(8);
    HMUSIC music = LoadMusic(mod, BASS_MUSIC_RAMP);
    ASSERT_NE(music, 0u);
    BASS_Start();
    BASS_ChannelSetAttributes(music, -1, 50 * 100 / 64, -101);
    BASS_MusicPlay(music);
    u64 frames = 0;
    for (u64 k = 0; k <= 100; ++k) {
        frames = k * 44100 * 1001 / 60000;
        AudioRenderTo(frames);
        ASSERT_EQ(AudioFramesRendered(), frames);
    }
    AudioRenderTo(frames - 10);  // never backwards
    EXPECT_EQ(AudioFramesRendered(), frames);

    EXPECT_TRUE(BASS_Free());
    std::string bytes = testutil::ReadFile(wavPath());
    ASSERT_EQ(bytes.size(), 44 + frames * 4);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(Le32(bytes, 40), frames * 4);
    auto wav = AudioSample::Decode(bytes.data(), bytes.size());  // libsndfile reads it back
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->rate(), 44100);
    EXPECT_EQ(wav->channels(), 2);
    EXPECT_EQ(wav->bytesPerFrame(), 4u);
    EXPECT_EQ(wav->frames(), frames);
    EXPECT_GT(Rms(*wav, 0, 441), 0.005);        // music from the start
    EXPECT_GT(Rms(*wav, 0, size_t(frames)), 0.01);
    // Played once: the 0.96-second song has ended before the 1.67 seconds are over.
    EXPECT_EQ(Rms(*wav, size_t(1.2 * 44100), size_t(frames)), 0.0);
}

TEST_F(AudioLibraryTest, LoopedMusicPlaysOn) {
    InitWav();
    HMUSIC music = LoadMusic(MakeSquareMod(4), BASS_MUSIC_RAMP | BASS_MUSIC_LOOP);
    BASS_MusicPlay(music);
    AudioRenderTo(44100 * 2);
    auto wav = FinishWav();
    ASSERT_TRUE(wav);
    EXPECT_GT(Rms(*wav, 44100, 44100 * 2), 0.01);
}

// A sample started between two frames sounds from the frame position where it was started,
// resampled: 11025 Hz source frames played at 22050 Hz into 44100 Hz last twice their count.
TEST_F(AudioLibraryTest, SampleAppearsAtItsPositionWithItsLength) {
    InitWav();
    std::vector<i16> values(300, 8192);
    HSAMPLE sample = LoadSample(MakeWav(1, 11025, 16, Pcm16(values)));
    ASSERT_NE(sample, 0u);
    AudioRenderTo(1000);
    EXPECT_EQ(BASS_SamplePlayEx(sample, 0, 22050, 100, -100, false), sample);
    AudioRenderTo(2000);
    auto wav = FinishWav();
    ASSERT_TRUE(wav);
    const auto& v = wav->values();
    size_t first = 0, last = 0;
    for (size_t i = 0; i < wav->frames(); ++i) {
        EXPECT_EQ(v[2 * i + 1], 0.0f) << i;  // panned fully left
        if (v[2 * i] != 0.0f) {
            if (!first) first = i;
            last = i;
        }
    }
    EXPECT_EQ(first, 1000u);
    EXPECT_EQ(last + 1 - first, 600u);
    EXPECT_FLOAT_EQ(v[2 * 1100], 0.25f);
}

TEST_F(AudioLibraryTest, CallerMayFreeTheBytesRightAfterLoading) {
    InitWav();
    auto mod = std::make_unique<std::string>(MakeSquareMod(8));
    HMUSIC music = LoadMusic(*mod, BASS_MUSIC_LOOP);
    std::memset(mod->data(), 0, mod->size());
    mod.reset();
    auto wavBytes = std::make_unique<std::string>(MakeWav(1, 44100, 16, Pcm16({9000, 9000})));
    HSAMPLE sample = LoadSample(*wavBytes);
    std::memset(wavBytes->data(), 0, wavBytes->size());
    wavBytes.reset();
    ASSERT_NE(music, 0u);
    ASSERT_NE(sample, 0u);
    BASS_MusicPlay(music);
    BASS_SamplePlayEx(sample, 0, 44100, 100, 0, false);
    AudioRenderTo(4410);
    auto wav = FinishWav();
    ASSERT_TRUE(wav);
    EXPECT_GT(Rms(*wav, 0, 4410), 0.01);
}

TEST_F(AudioLibraryTest, BadInputGivesHandleZero) {
    EXPECT_EQ(LoadMusic(MakeSquareMod(8), 0), 0u);  // not initialised
    AudioSelectDriver(NullAudioDriver());
    ASSERT_TRUE(BASS_Init(-1, 44100, kFlags, nullptr));
    const std::string mod = MakeSquareMod(8);
    const std::string wav = MakeWav(1, 22050, 8, "\x80\x90");
    for (const std::string& bad :
         {std::string(3000, '\x55'), mod.substr(0, 700), wav.substr(0, 30)}) {
        EXPECT_EQ(LoadMusic(bad, 0), 0u);
        EXPECT_EQ(LoadSample(bad), 0u);
    }
    EXPECT_EQ(BASS_MusicLoad(false, mod.data(), 0, u32(mod.size()), 0), 0u);  // memory only
    EXPECT_EQ(BASS_MusicLoad(true, mod.data(), 0, 0, 0), 0u);                 // no length
    EXPECT_EQ(BASS_SampleLoad(true, nullptr, 0, 100, 1, 0), 0u);
    // The offset counts into the given memory.
    const std::string padded = "pad!" + wav;
    EXPECT_NE(BASS_SampleLoad(true, padded.data(), 4, u32(wav.size()), 1, 0), 0u);
    EXPECT_NE(BASS_MusicLoad(true, (std::string(7, 'x') + mod).data(), 7, u32(mod.size()), 0),
              0u);
    // Calls with handles that do not exist fail quietly.
    EXPECT_FALSE(BASS_MusicPlay(0));
    EXPECT_FALSE(BASS_MusicFree(12345));
    EXPECT_FALSE(BASS_SampleFree(12345));
    EXPECT_FALSE(BASS_ChannelSetAttributes(12345, -1, 50, -101));
    EXPECT_EQ(BASS_SamplePlayEx(12345, 0, 44100, 100, 0, false), 0u);
}

TEST_F(AudioLibraryTest, CorpusModulesRender) {
    REQUIRE_CORPUS();
    for (const auto& entry : std::filesystem::directory_iterator(testutil::CorpusDir() / "music")) {
        SCOPED_TRACE(entry.path().filename().string());
        TearDown();
        InitWav();
        HMUSIC music =
            LoadMusic(testutil::ReadFile(entry.path()), BASS_MUSIC_RAMP | BASS_MUSIC_LOOP);
        ASSERT_NE(music, 0u);
        BASS_ChannelSetAttributes(music, -1, 100, -101);
        BASS_MusicPlay(music);
        AudioRenderTo(44100 * 2);
        auto wav = FinishWav();
        ASSERT_TRUE(wav);
        EXPECT_EQ(wav->frames(), 44100u * 2);
        EXPECT_GT(Rms(*wav, 0, 44100 * 2), 0.005);
    }
}

TEST_F(AudioLibraryTest, CorpusSamplesPlay) {
    REQUIRE_CORPUS();
    InitWav();
    struct Case {
        const char* file;
        size_t frames;  // at the sample's own rate, rendered at 44100
    };
    size_t at = 0;
    for (const Case& c : {Case{"teleport.wav", 7498 * 4}, Case{"player_move.wav", 2624},
                          Case{"wood_smash.wav", 1703 * 4}}) {
        HSAMPLE s = LoadSample(testutil::ReadFile(testutil::CorpusDir() / "samples" / c.file));
        ASSERT_NE(s, 0u) << c.file;
        AudioRenderTo(at);
        EXPECT_NE(BASS_SamplePlayEx(s, 0, -1, 100, 0, false), 0u);
        at += c.frames + 100;
    }
    AudioRenderTo(at);
    auto wav = FinishWav();
    ASSERT_TRUE(wav);
    EXPECT_GT(Rms(*wav, 0, 7498 * 4), 0.001);
    EXPECT_GT(Rms(*wav, 7498 * 4 + 100, 7498 * 4 + 100 + 2624), 0.0001);
    EXPECT_GT(Rms(*wav, at - 1703 * 4 - 100, at), 0.001);
}

// The device output over SDL's "dummy" driver (no sound hardware): the callback thread pulls
// the mix while the main thread plays, changes and frees things.
TEST_F(AudioLibraryTest, DeviceOutputIsPulledByItsCallback) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(AudioSelectDriver(SdlAudioDriver()));
    std::string name;
    for (int i = 0; BASS_GetDeviceDescription(i, &name); ++i) EXPECT_FALSE(name.empty());
    EXPECT_FALSE(BASS_Init(1000, 44100, kFlags, nullptr));  // no such device
    for (u32 flags : {kFlags, kFlags | BASS_DEVICE_8BITS | BASS_DEVICE_MONO}) {
        ASSERT_TRUE(BASS_Init(-1, 22050, flags, nullptr));
        HMUSIC music = LoadMusic(MakeSquareMod(8), BASS_MUSIC_LOOP);
        HSAMPLE sample = LoadSample(MakeWav(1, 11025, 8, std::string(500, '\xC0')));
        BASS_Start();
        BASS_MusicPlay(music);
        for (int i = 0; i < 2000 && AudioFramesRendered() < 2048; ++i) {
            BASS_SamplePlayEx(sample, 0, 11025 + i, 100, i % 200 - 100, false);
            BASS_ChannelSetAttributes(music, -1, i % 100, -101);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GE(AudioFramesRendered(), 2048u);
        AudioRenderTo(1u << 30);  // ignored: the device sets the pace
        EXPECT_TRUE(BASS_SampleFree(sample));
        EXPECT_TRUE(BASS_Free());
    }
    unsetenv("SDL_AUDIODRIVER");
}

// The device buffer is the nearest power of two of the buffer's length in sample frames.
TEST(AudioTuningTest, DeviceBufferFrames) {
    struct Case {
        u32 ms, rate, frames;
    } cases[] = {
        {100, 44100, 4096},   {100, 11025, 1024},   {200, 22050, 4096},   {300, 44100, 16384},
        {1000, 44100, 32768}, {1000, 11025, 8192},  {100, 1000, 256},     {600, 1000, 512},
        {768, 1000, 512},  // 768 lies halfway between 512 and 1024: the lower one
    };
    for (const Case& c : cases) EXPECT_EQ(DeviceBufferFrames(c.ms, c.rate), c.frames) << c.ms << " ms at " << c.rate;
}

// The tuning set before BASS_Init reaches the mixer, the device and the modules: it renders
// that far ahead, opens the device with that buffer, and a square wave played between its
// samples' values takes values in between only when interpolated.
TEST_F(AudioLibraryTest, TuningReachesMixerDeviceAndModules) {
    static AudioRequest opened;
    static const AudioDriver recording = {
        "recording", [] { return std::vector<std::string>{}; },
        [](AudioMixer& mixer, const AudioRequest& request, const std::string& path) {
            opened = request;
            return NullAudioDriver().open(mixer, request, path);
        },
        false};
    auto distinctLevels = [this](bool interpolation) {
        AudioTuning tuning;
        tuning.interpolation = interpolation;
        tuning.aheadMs = 300;
        tuning.deviceBufferMs = 200;
        EXPECT_TRUE(AudioTune(tuning));
        InitWav(-1, 22050);
        EXPECT_FALSE(AudioTune({})) << "not while initialised";
        EXPECT_EQ(AudioAheadFrames(), 22050u * 300 / 1000);
        BASS_MusicPlay(LoadMusic(MakeSquareMod(8), BASS_MUSIC_LOOP));
        AudioRenderTo(22050);
        auto wav = FinishWav();
        // From 0.2 to 0.9 seconds: past the note's start, before the song starts again.
        std::set<int> levels;
        for (size_t i = 2 * 4410; wav && i < 2 * 19845; i++) levels.insert(int(std::lround(std::fabs(wav->values()[i]) * 1024)));
        return levels.size();
    };
    EXPECT_LE(distinctLevels(false), 4u) << "the nearest sample: the square's own levels on either side";
    EXPECT_GE(distinctLevels(true), 50u) << "filtered: edges with values in between";

    ASSERT_TRUE(AudioSelectDriver(recording));
    AudioTuning tuning;
    tuning.deviceBufferMs = 300;
    ASSERT_TRUE(AudioTune(tuning));
    ASSERT_TRUE(BASS_Init(-1, 44100, kFlags, nullptr));
    EXPECT_EQ(opened.bufferFrames, 16384u);
}
