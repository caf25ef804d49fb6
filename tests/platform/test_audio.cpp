// Decoders and mixer of the sound library stand-in.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gen/music.h"
#include "platform/audio_mixer.h"
#include "platform/audio_module.h"
#include "platform/audio_sample.h"
#include "test_audio_data.h"
#include "testutil.h"

using namespace platform;
using audiotest::MakeSquareMod;
using audiotest::MakeWav;
using audiotest::Pcm16;

namespace {

std::unique_ptr<AudioSample> DecodeString(const std::string& bytes) {
    return AudioSample::Decode(bytes.data(), bytes.size());
}

// A mono 16-bit sample whose values are given as fractions of full scale.
std::unique_ptr<AudioSample> MonoSample(const std::vector<float>& values, int rate) {
    std::vector<i16> pcm;
    for (float v : values) pcm.push_back(i16(std::lrint(v * 32768.0f)));
    return DecodeString(MakeWav(1, rate, 16, Pcm16(pcm)));
}

std::vector<float> Mix(AudioMixer& mixer, size_t frames) {
    std::vector<float> out(2 * frames);
    mixer.Render(out.data(), frames);
    return out;
}

// Index one past the last frame that is not silent on either side, 0 when all silent.
size_t SoundEnd(const std::vector<float>& stereo) {
    for (size_t i = stereo.size() / 2; i > 0; --i)
        if (stereo[2 * i - 2] != 0.0f || stereo[2 * i - 1] != 0.0f) return i;
    return 0;
}

double Rms(const std::vector<float>& stereo, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = 2 * from; i < 2 * to; ++i) sum += double(stereo[i]) * stereo[i];
    return to > from ? std::sqrt(sum / double(2 * (to - from))) : 0.0;
}

}  // namespace

// ---- samples -----------------------------------------------------------------------------

TEST(AudioSampleTest, DecodesPcmLayouts) {
    const std::string unknown = std::string("junk") + '\x04' + std::string(3, '\0') + "abcd";
    struct Case {
        const char* what;
        std::string bytes;
        int rate, channels;
        size_t frames;
        float first, second;  // the first frame's first two values (second: 2nd frame if mono)
        u32 bytesPerFrame;
    };
    const Case cases[] = {
        {"8-bit unsigned mono", MakeWav(1, 11025, 8, std::string("\x80\xC0\x40", 3)), 11025, 1,
         3, 0.0f, 0.5f, 1},
        {"16-bit stereo", MakeWav(2, 44100, 16, Pcm16({16384, -16384, 0, 8192})), 44100, 2, 2,
         0.5f, -0.5f, 4},
        {"chunk before data", MakeWav(1, 22050, 16, Pcm16({-32768, 0}), unknown), 22050, 1, 2,
         -1.0f, 0.0f, 2},
        {"chunk after data", MakeWav(1, 8000, 16, Pcm16({4096, 2048}), {}, unknown), 8000, 1, 2,
         0.125f, 0.0625f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = DecodeString(c.bytes);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->rate(), c.rate);
        EXPECT_EQ(s->channels(), c.channels);
        EXPECT_EQ(s->frames(), c.frames);
        EXPECT_EQ(s->bytesPerFrame(), c.bytesPerFrame);
        EXPECT_FLOAT_EQ(s->values()[0], c.first);
        EXPECT_FLOAT_EQ(s->values()[1], c.second);
    }
}

TEST(AudioSampleTest, KeepsTheFirstTwoOfMoreChannels) {
    auto s = DecodeString(MakeWav(3, 44100, 16, Pcm16({100, 200, 300, 400, 500, 600})));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->channels(), 2);
    ASSERT_EQ(s->frames(), 2u);
    EXPECT_FLOAT_EQ(s->values()[2] * 32768.0f, 400.0f);
    EXPECT_FLOAT_EQ(s->values()[3] * 32768.0f, 500.0f);
    EXPECT_EQ(s->bytesPerFrame(), 6u);
}

TEST(AudioSampleTest, DecodesTheCorpusSamples) {
    REQUIRE_CORPUS();
    struct Case {
        const char* file;
        int rate, channels;
        size_t frames;
    };
    for (const Case& c : {Case{"teleport.wav", 11025, 1, 7498},
                          Case{"player_move.wav", 44100, 2, 2624},
                          Case{"wood_smash.wav", 11025, 1, 1703}}) {
        SCOPED_TRACE(c.file);
        auto s = DecodeString(testutil::ReadFile(testutil::CorpusDir() / "samples" / c.file));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->rate(), c.rate);
        EXPECT_EQ(s->channels(), c.channels);
        EXPECT_EQ(s->frames(), c.frames);
    }
}

TEST(AudioSampleTest, RejectsDamagedData) {
    const std::string good = MakeWav(1, 11025, 16, Pcm16({1, 2, 3, 4}));
    std::string zeroChannels = good;
    zeroChannels[22] = 0;
    std::string zeroRate = good;
    zeroRate.replace(24, 4, std::string(4, '\0'));
    for (const std::string& bad : {std::string(), std::string("RIFF"), good.substr(0, 40),
                                   std::string(64, '\xFF'), zeroChannels, zeroRate,
                                   MakeWav(1, 11025, 16, "")}) {
        EXPECT_FALSE(DecodeString(bad)) << bad.size() << " bytes";
    }
    EXPECT_FALSE(AudioSample::Decode(nullptr, 10));
    // Every truncation decodes or fails cleanly (what a sanitizer build watches).
    for (size_t n = 0; n < good.size(); ++n) DecodeString(good.substr(0, n));
}

// Chunks that do not hold sound are left out before decoding: the damaged LIST chunk of this
// file (found by fuzzing) keeps libsndfile busy for minutes otherwise. Its data chunk holds
// two frames.
TEST(AudioSampleTest, DamagedChunksBesideTheSoundAreIgnored) {
    auto sample = DecodeString(testutil::ReadFile(std::filesystem::path(ZELT_TEST_DATA) / "damaged_list.wav"));
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->frames(), 2u);
}

// ---- modules -----------------------------------------------------------------------------

TEST(AudioModuleTest, GeneratedModulePlaysOnceForItsLength) {
    const std::string mod = MakeSquareMod(8);
    auto m = AudioModule::Load(mod.data(), mod.size(), false);
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->DurationSeconds(), 8 * audiotest::kModRowSeconds, 1e-6);
    std::vector<float> out(2 * 44100 * 2);
    size_t got = m->Render(44100, 44100 * 2, out.data());
    // One pass, plus at most libopenmpt's short fade-out at the end.
    EXPECT_GE(got, size_t(0.96 * 44100));
    EXPECT_LE(got, size_t(0.96 * 44100) + 44100 / 10);
    EXPECT_GT(Rms(out, 0, got), 0.01);
    EXPECT_EQ(m->Render(44100, 1024, out.data()), 0u);  // then nothing
    m->Restart();
    EXPECT_EQ(m->Render(44100, 1024, out.data()), 1024u);
}

TEST(AudioModuleTest, LoopedModuleKeepsPlaying) {
    const std::string mod = MakeSquareMod(8);
    auto m = AudioModule::Load(mod.data(), mod.size(), true);
    ASSERT_TRUE(m);
    std::vector<float> out(2 * 44100 * 3);
    EXPECT_EQ(m->Render(44100, 44100 * 3, out.data()), size_t(44100 * 3));
    EXPECT_GT(Rms(out, 44100 * 2, 44100 * 3), 0.01);  // sound after the third pass too
}

// Played once, each corpus module sounds for its song's length and then ends.
TEST(AudioModuleTest, CorpusModulesPlayOnceForTheirLength) {
    REQUIRE_CORPUS();
    constexpr int kRate = 11025;
    for (const auto& entry :
         std::filesystem::directory_iterator(testutil::CorpusDir() / "music")) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = testutil::ReadFile(entry.path());
        auto m = AudioModule::Load(bytes.data(), bytes.size(), false);
        ASSERT_TRUE(m);
        const double seconds = m->DurationSeconds();
        EXPECT_GT(seconds, 5.0);
        std::vector<float> out(2 * 4096);
        size_t total = 0, got;
        double energy = 0;
        while ((got = m->Render(kRate, 4096, out.data())) > 0 && total < 600u * kRate) {
            total += got;
            energy += Rms(out, 0, got);
        }
        // Ticks are whole frames at the rate, so the rendered length strays a little from the
        // song's exact time; the end adds a short fade.
        EXPECT_GE(double(total), seconds * kRate * 0.99);
        EXPECT_LE(double(total), seconds * kRate * 1.01 + kRate / 2);
        EXPECT_GT(energy, 0.0);
    }
}

TEST(AudioModuleTest, RejectsDamagedData) {
    const std::string mod = MakeSquareMod(8);
    std::string noSignature = mod;
    noSignature.replace(1080, 4, "????");
    for (const std::string& bad : {std::string(), std::string(2000, '\0'), mod.substr(0, 600),
                                   noSignature.substr(0, 1100)}) {
        EXPECT_FALSE(AudioModule::Load(bad.data(), bad.size(), false)) << bad.size();
    }
    EXPECT_FALSE(AudioModule::Load(nullptr, 100, false));
}

// ---- mixer -------------------------------------------------------------------------------

TEST(AudioMixerTest, SampleAtTheOutputRateIsCopied) {
    AudioMixer mixer(44100, false);
    u32 s = mixer.AddSample(MonoSample({0.25f, 0.5f, -0.5f, 0.125f}, 44100), 1);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(mixer.PlaySample(s, 0, 44100, 100, 0, false), s);
    auto out = Mix(mixer, 8);
    const float want[] = {0.25f, 0.5f, -0.5f, 0.125f, 0, 0, 0, 0};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(out[2 * i], want[i]) << i;
        EXPECT_FLOAT_EQ(out[2 * i + 1], want[i]) << i;
    }
}

// A sample of N frames played at frequency f lasts ceil(N x rate / f) output frames; output
// frame j takes source position j x f / rate, linearly interpolated, the frame after the last
// counting as silence.
TEST(AudioMixerTest, ResamplesToThePlaybackFrequency) {
    struct Case {
        int sampleRate, freq, outRate;
        size_t frames, outFrames;
    };
    for (const Case& c : {Case{11025, 22050, 44100, 100, 200}, Case{11025, 44100, 44100, 100, 100},
                          Case{11025, 11025, 44100, 100, 400}, Case{44100, 48000, 44100, 96, 89},
                          Case{8000, 44100, 22050, 9, 5}}) {
        SCOPED_TRACE(testing::Message() << c.freq << " Hz into " << c.outRate);
        AudioMixer mixer(c.outRate, false);
        std::vector<float> values(c.frames, 0.5f);
        u32 s = mixer.AddSample(MonoSample(values, c.sampleRate), 1);
        mixer.PlaySample(s, 0, c.freq, 100, 0, false);
        auto out = Mix(mixer, c.outFrames + 50);
        EXPECT_EQ(SoundEnd(out), c.outFrames);
    }
    // Half speed: even frames are the source frames, odd ones halfway between.
    AudioMixer mixer(44100, false);
    u32 s = mixer.AddSample(MonoSample({0.0f, 0.5f, -0.5f}, 22050), 1);
    mixer.PlaySample(s, 0, 22050, 100, 0, false);
    auto out = Mix(mixer, 7);
    const float want[] = {0.0f, 0.25f, 0.5f, 0.0f, -0.5f, -0.25f, 0.0f};
    for (size_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(out[2 * i], want[i]) << i;
}

TEST(AudioMixerTest, VolumeAndPanning) {
    struct Case {
        int volume, pan;
        float left, right;
    };
    for (const Case& c : {Case{100, 0, 0.5f, 0.5f}, Case{50, 0, 0.25f, 0.25f},
                          Case{0, 0, 0, 0}, Case{100, -100, 0.5f, 0}, Case{100, 100, 0, 0.5f},
                          Case{100, 50, 0.25f, 0.5f}, Case{100, -25, 0.5f, 0.375f},
                          Case{-1, -101, 0.5f, 0.5f},       // the defaults: 100, centre
                          Case{500, -300, 0.5f, 0}}) {     // clamped
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        AudioMixer mixer(44100, false);
        u32 s = mixer.AddSample(MonoSample({0.5f, 0.5f}, 44100), 1);
        mixer.PlaySample(s, 0, -1, c.volume, c.pan, false);
        auto out = Mix(mixer, 1);
        EXPECT_FLOAT_EQ(out[0], c.left);
        EXPECT_FLOAT_EQ(out[1], c.right);
    }
}

TEST(AudioMixerTest, StereoSampleKeepsItsSides) {
    AudioMixer mixer(44100, false);
    u32 s = mixer.AddSample(DecodeString(MakeWav(2, 44100, 16, Pcm16({16384, -8192}))), 1);
    mixer.PlaySample(s, 0, -1, 100, 100, false);
    auto out = Mix(mixer, 1);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], -0.25f);
}

TEST(AudioMixerTest, PlayingAgainRestartsTheSample) {
    AudioMixer mixer(44100, false);
    u32 s = mixer.AddSample(MonoSample({0.125f, 0.25f, 0.375f, 0.5f}, 44100), 1);
    mixer.PlaySample(s, 0, -1, 100, 0, false);
    Mix(mixer, 2);
    mixer.PlaySample(s, 0, -1, 100, 0, false);
    auto out = Mix(mixer, 5);
    // One playback from the start again, not two summed.
    const float want[] = {0.125f, 0.25f, 0.375f, 0.5f, 0.0f};
    for (size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(out[2 * i], want[i]) << i;
}

TEST(AudioMixerTest, SeveralPlaybacksWhenAllowed) {
    AudioMixer mixer(44100, false);
    u32 s = mixer.AddSample(MonoSample({0.125f, 0.25f, 0.375f, 0.5f}, 44100), 2);
    mixer.PlaySample(s, 0, -1, 100, 0, false);
    Mix(mixer, 1);
    mixer.PlaySample(s, 0, -1, 100, 0, false);
    auto out = Mix(mixer, 1);
    EXPECT_FLOAT_EQ(out[0], 0.25f + 0.125f);
    Mix(mixer, 1);
    mixer.PlaySample(s, 0, -1, 100, 0, false);  // both busy: the older one restarts
    out = Mix(mixer, 1);
    EXPECT_FLOAT_EQ(out[0], 0.125f + 0.375f);
}

TEST(AudioMixerTest, StartLoopAndFree) {
    AudioMixer mixer(44100, false);
    u32 s = mixer.AddSample(MonoSample({0.125f, 0.25f, 0.375f}, 44100), 1);
    // The start is a byte position of the file's 16-bit mono values.
    EXPECT_EQ(mixer.PlaySample(s, 4, -1, 100, 0, false), s);
    auto out = Mix(mixer, 2);
    EXPECT_FLOAT_EQ(out[0], 0.375f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    EXPECT_EQ(mixer.PlaySample(s, 6, -1, 100, 0, false), 0u);  // past the end
    EXPECT_EQ(mixer.PlaySample(s + 1, 0, -1, 100, 0, false), 0u);

    mixer.PlaySample(s, 0, -1, 100, 0, true);
    out = Mix(mixer, 7);
    const float want[] = {0.125f, 0.25f, 0.375f, 0.125f, 0.25f, 0.375f, 0.125f};
    for (size_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(out[2 * i], want[i]) << i;
    EXPECT_TRUE(mixer.FreeSample(s));
    EXPECT_FALSE(mixer.FreeSample(s));
    EXPECT_EQ(SoundEnd(Mix(mixer, 4)), 0u);
}

TEST(AudioMixerTest, ClipsTo16Bits) {
    AudioMixer mixer(44100, false);
    u32 a = mixer.AddSample(MonoSample({0.9f, -0.9f, 0.25f}, 44100), 1);
    u32 b = mixer.AddSample(MonoSample({0.9f, -0.9f, 0.25f}, 44100), 1);
    mixer.PlaySample(a, 0, -1, 100, 0, false);
    mixer.PlaySample(b, 0, -1, 100, 0, false);
    i16 out[6];
    mixer.RenderS16(out, 3, 2);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[2], -32768);
    EXPECT_EQ(out[4], 16384);
}

TEST(AudioMixerTest, EightBitAndMonoOutput) {
    AudioMixer mixer(44100, false);
    u32 s = mixer.AddSample(MonoSample({0.5f, -0.5f}, 44100), 1);
    mixer.PlaySample(s, 0, -1, 100, -100, false);  // left only: mono gets half
    u8 out[3];
    mixer.RenderU8(out, 3, 1);
    EXPECT_EQ(out[0], 128 + 32);
    EXPECT_EQ(out[1], 128 - 32);
    EXPECT_EQ(out[2], 128);
}

TEST(AudioMixerTest, MusicVolumeScalesTheModule) {
    const std::string mod = MakeSquareMod(8);
    double level[3];
    const int volumes[3] = {100, 50, 0};
    for (int i = 0; i < 3; ++i) {
        AudioMixer mixer(44100, false);
        u32 m = mixer.AddMusic(AudioModule::Load(mod.data(), mod.size(), false));
        EXPECT_TRUE(mixer.SetMusicAttributes(m, volumes[i], -101));
        EXPECT_TRUE(mixer.PlayMusic(m));
        auto out = Mix(mixer, 22050);
        level[i] = Rms(out, 0, 22050);
    }
    EXPECT_GT(level[0], 0.01);
    EXPECT_NEAR(level[1] / level[0], 0.5, 1e-4);
    EXPECT_EQ(level[2], 0.0);
}

TEST(AudioMixerTest, MusicStartsAtPlayAndStopsAtItsEnd) {
    const std::string mod = MakeSquareMod(4);
    AudioMixer mixer(22050, false);
    u32 m = mixer.AddMusic(AudioModule::Load(mod.data(), mod.size(), false));
    EXPECT_EQ(SoundEnd(Mix(mixer, 1000)), 0u);  // loaded, not playing
    mixer.PlayMusic(m);
    auto out = Mix(mixer, 22050);
    EXPECT_NE(out[0] + out[2] + out[4] + out[6], 0.0f);  // from the first frames on
    size_t end = SoundEnd(out);
    EXPECT_GE(end, size_t(4 * audiotest::kModRowSeconds * 22050) - 200);
    EXPECT_LT(end, 22050u);
    EXPECT_TRUE(mixer.FreeMusic(m));
    EXPECT_FALSE(mixer.PlayMusic(m));
    EXPECT_FALSE(mixer.SetMusicAttributes(m, 50, 0));
}

// A paused music keeps its place and goes on from it; a music put at a position sounds as the
// uninterrupted one does from there, forwards and backwards. How far ahead the mixer renders
// the module changes none of it.
TEST(AudioMixerTest, MusicPausesAndMovesExactly) {
    const std::string mod = MakeSquareMod(8);
    AudioMixer whole(44100, false);
    u32 a = whole.AddMusic(AudioModule::Load(mod.data(), mod.size(), true));
    ASSERT_TRUE(whole.PlayMusic(a));
    const std::vector<float> reference = Mix(whole, 30000);
    EXPECT_EQ(whole.MusicPosition(a), 30000u);

    for (size_t ahead : {size_t(0), size_t(4410), size_t(44100)}) {
        AudioMixer moved(44100, false, ahead);
        u32 b = moved.AddMusic(AudioModule::Load(mod.data(), mod.size(), true));
        ASSERT_TRUE(moved.PlayMusic(b));
        std::vector<float> start = Mix(moved, 5000);
        EXPECT_TRUE(std::equal(start.begin(), start.end(), reference.begin())) << ahead;
        ASSERT_TRUE(moved.PauseMusic(b, true));
        EXPECT_EQ(SoundEnd(Mix(moved, 3000)), 0u) << "silent while paused";
        EXPECT_EQ(moved.MusicPosition(b), 5000u);
        ASSERT_TRUE(moved.PauseMusic(b, false));
        std::vector<float> resumed = Mix(moved, 1000);
        EXPECT_TRUE(std::equal(resumed.begin(), resumed.end(), reference.begin() + 2 * 5000)) << "on from where it was";

        for (u64 at : {20000u, 7777u, 12000u, 20000u}) {  // on, back, a little on, on again
            ASSERT_TRUE(moved.SetMusicPosition(b, at));
            EXPECT_EQ(moved.MusicPosition(b), at);
            std::vector<float> after = Mix(moved, 2000);
            EXPECT_TRUE(std::equal(after.begin(), after.end(), reference.begin() + 2 * long(at))) << at << " " << ahead;
        }
        EXPECT_FALSE(moved.SetMusicPosition(b + 1, 0));
        EXPECT_FALSE(moved.PauseMusic(b + 1, true));
    }
}

TEST(AudioMixerTest, MutedMixerIsSilent) {
    const std::string mod = MakeSquareMod(8);
    AudioMixer mixer(44100, true);
    u32 m = mixer.AddMusic(AudioModule::Load(mod.data(), mod.size(), true));
    u32 s = mixer.AddSample(MonoSample({0.5f}, 44100), 1);
    EXPECT_TRUE(mixer.PlayMusic(m));
    EXPECT_EQ(mixer.PlaySample(s, 0, -1, 100, 0, false), s);
    EXPECT_EQ(SoundEnd(Mix(mixer, 4096)), 0u);
}

// The device callback mixes on its own thread while the main thread plays, changes and frees
// things. One sample of a constant 128 (16-bit) is started again and again, in full on the
// left only: its playbacks overlap but never outnumber its 64, so each adds exactly 128
// to the left channel for each of its frames. The left total after the last one has ended
// therefore counts every frame of every start; a start that was lost, a playback cut short
// or played twice by the two threads shows in it. The music and the other samples sound on
// the right only.
TEST(AudioMixerTest, RendersWhileTheMainThreadChangesThings) {
    constexpr int kStarts = 256, kFrames = 300, kBlock = 256;
    const std::string mod = MakeSquareMod(8);
    AudioMixer mixer(44100, false);
    u32 m = mixer.AddMusic(AudioModule::Load(mod.data(), mod.size(), true));
    ASSERT_TRUE(mixer.PlayMusic(m));
    ASSERT_TRUE(mixer.SetMusicAttributes(m, 100, 100));
    u32 level = mixer.AddSample(MonoSample(std::vector<float>(kFrames, 1.0f / 256), 44100), 64);
    ASSERT_NE(level, 0u);

    long long left = 0;  // summed by the callback thread until it is joined
    auto render = [&] {
        std::vector<i16> out(2 * kBlock);
        mixer.RenderS16(out.data(), kBlock, 2);
        for (int i = 0; i < kBlock; ++i) left += out[2 * i];
    };
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread callback([&] {
        for (; !stop; ++blocks) render();
    });
    for (int i = 0; i < kStarts; ++i) {
        EXPECT_EQ(mixer.PlaySample(level, 0, 44100, 100, -100, false), level);
        u32 s = mixer.AddSample(MonoSample({0.1f, 0.2f, 0.3f}, 11025), 1);
        mixer.PlaySample(s, 0, 22050, 80, 100, false);
        mixer.SetMusicAttributes(m, i % 101, -101);
        if (i % 2) mixer.FreeSample(s);
        // The callback keeps mixing meanwhile: at most a few dozen playbacks overlap.
        if (i % 8 == 7)
            for (int seen = blocks; blocks == seen;) std::this_thread::yield();
    }
    stop = true;
    callback.join();
    for (int done = 0; done < kFrames; done += kBlock) render();
    EXPECT_EQ(left, 128LL * kStarts * kFrames);
}

// ---- level ---------------------------------------------------------------------------------

// An 8-bit sample at volume 100 and the centre is copied at unity gain: its values come out as
// the same values in 16 (and 8) bits, the lowest one at the bottom of the range, none altered
// by the clipping.
TEST(AudioLevelTest, FullScaleEightBitSampleAloneIsCopiedExactly) {
    const std::string bytes("\x00\x01\x40\x7F\x80\x81\xC0\xFE\xFF", 9);
    for (int volume : {100, -1}) {
        SCOPED_TRACE(testing::Message() << "volume " << volume);
        AudioMixer mixer(44100, false);
        auto sample = DecodeString(MakeWav(1, 44100, 8, bytes));
        u32 s = mixer.AddSample(std::move(sample), 2);
        mixer.PlaySample(s, 0, -1, volume, -101, false);
        i16 out[2 * 9];
        mixer.RenderS16(out, 9, 2);
        for (size_t i = 0; i < 9; ++i) {
            const int want = (int(u8(bytes[i])) - 128) * 256;
            EXPECT_EQ(out[2 * i], want) << i;
            EXPECT_EQ(out[2 * i + 1], want) << i;
        }
        mixer.PlaySample(s, 0, -1, volume, 0, false);
        u8 eight[9];
        mixer.RenderU8(eight, 9, 1);
        EXPECT_EQ(std::string(eight, eight + 9), bytes);
    }
    // Played faster and slower than recorded, the values between stay within the sample's.
    for (int freq : {4000, 11025, 30000, 44100}) {
        SCOPED_TRACE(testing::Message() << freq << " Hz");
        AudioMixer mixer(44100, false);
        std::string square;
        for (int i = 0; i < 200; ++i) square += (i / 3) % 2 ? '\xFF' : '\x00';
        u32 s = mixer.AddSample(DecodeString(MakeWav(1, 11025, 8, square)), 1);
        mixer.PlaySample(s, 0, freq, 100, 0, false);
        std::vector<i16> out(2 * 4000);
        mixer.RenderS16(out.data(), 4000, 2);
        EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32768);
        EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32512);
    }
}

// The headroom of the bundled demo's music at full volume, alone and with a full-scale 8-bit
// sample looping over its second half at volume 100: the music alone stays below full scale,
// and where the sum passes it the output saturates on the side it went over (it never wraps
// to the other).
TEST(AudioLevelTest, MusicAndSamplesSaturateWithoutWrapping) {
    const std::vector<u8> theme = gen::ThemeModule();
    std::string square;
    for (int i = 0; i < 64; ++i) square += i < 32 ? '\xFF' : '\x00';
    struct Mix {
        AudioMixer mixer{44100, false};
        u32 music, sample;
    } mixes[2];
    for (Mix& m : mixes) {
        m.music = m.mixer.AddMusic(AudioModule::Load(theme.data(), theme.size(), false));
        m.sample = m.mixer.AddSample(DecodeString(MakeWav(1, 11025, 8, square)), 1);
        ASSERT_TRUE(m.mixer.PlayMusic(m.music));
    }
    const size_t frames = size_t(gen::kThemeSeconds * 44100), block = 4096;
    std::vector<float> f(2 * block);
    std::vector<i16> s(2 * block);
    float musicPeak = 0, sumPeak = 0;
    {
        AudioMixer alone(44100, false);
        const u32 music = alone.AddMusic(AudioModule::Load(theme.data(), theme.size(), false));
        alone.PlayMusic(music);
        for (size_t done = 0; done < frames; done += block) {
            alone.Render(f.data(), block);
            for (float v : f) musicPeak = std::max(musicPeak, std::abs(v));
        }
    }
    size_t over = 0, wrapped = 0;
    bool withSample = false;
    for (size_t done = 0; done < frames; done += block) {
        if (!withSample && done >= frames / 2) {  // the second half with the sample
            withSample = true;
            for (Mix& m : mixes) m.mixer.PlaySample(m.sample, 0, -1, 100, 0, true);
        }
        mixes[0].mixer.Render(f.data(), block);
        mixes[1].mixer.RenderS16(s.data(), block, 2);
        for (size_t i = 0; i < 2 * block; ++i) {
            if (withSample) sumPeak = std::max(sumPeak, std::abs(f[i]));
            if (std::abs(f[i]) >= 1.0f) {
                ++over;
                wrapped += s[i] != (f[i] > 0 ? 32767 : -32768);
            } else if (std::abs(f[i]) > 0.01f) {
                wrapped += (f[i] > 0) != (s[i] > 0);
            }
        }
    }
    RecordProperty("music_peak_dbfs", std::to_string(20 * std::log10(musicPeak)));
    RecordProperty("music_and_sample_peak_dbfs", std::to_string(20 * std::log10(sumPeak)));
    EXPECT_GT(musicPeak, 0.1f);
    EXPECT_LT(musicPeak, 1.0f) << "the music alone has headroom";
    EXPECT_GT(sumPeak, 1.0f) << "a full-scale sample over the music passes full scale";
    EXPECT_GT(over, 0u);
    EXPECT_EQ(wrapped, 0u);
}
