// Module rendering speed relative to real time, through the mixer as the player uses it:
// libopenmpt's decoding plus our mix and 16-bit conversion. The counter "realtime" is seconds
// of audio produced per second of CPU time. Corpus modules are measured when ../shared/corpus
// lies beside the checkout.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/platform/test_audio_data.h"
#include "platform/audio_mixer.h"
#include "platform/audio_module.h"
#include "platform/audio_sample.h"

namespace {

constexpr int kRate = 44100;
constexpr size_t kFramesPerIteration = kRate;  // one second of audio
constexpr size_t kBlock = 1024;                 // a typical device callback

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RenderSeconds(benchmark::State& state, platform::AudioMixer& mixer) {
    std::vector<i16> out(2 * kBlock);
    for (auto _ : state) {
        for (size_t done = 0; done < kFramesPerIteration; done += kBlock)
            mixer.RenderS16(out.data(), kBlock, 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime"] = benchmark::Counter(
        double(state.iterations()) * double(kFramesPerIteration) / kRate,
        benchmark::Counter::kIsRate);
}

void BenchModule(benchmark::State& state, const std::string& bytes) {
    platform::AudioMixer mixer(kRate, false);
    // Looped, so that every iteration renders music, never the silence after the end.
    u32 music = mixer.AddMusic(platform::AudioModule::Load(bytes.data(), bytes.size(), true));
    if (!music) {
        state.SkipWithError("module did not load");
        return;
    }
    mixer.PlayMusic(music);
    RenderSeconds(state, mixer);
}

// Our own part alone: 32 looped sample playbacks, resampled from 11025 Hz at odd rates.
void BenchSamples(benchmark::State& state) {
    platform::AudioMixer mixer(kRate, false);
    std::vector<i16> values(5000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = i16((i * 37) % 20000 - 10000);
    const std::string wav = audiotest::MakeWav(1, 11025, 16, audiotest::Pcm16(values));
    for (int i = 0; i < 32; ++i) {
        u32 s = mixer.AddSample(platform::AudioSample::Decode(wav.data(), wav.size()), 1);
        mixer.PlaySample(s, 0, 11025 + i * 1000, 50, i * 6 - 96, true);
    }
    RenderSeconds(state, mixer);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("module/generated_square.mod", BenchModule,
                                 audiotest::MakeSquareMod(64));
    const auto corpus = std::filesystem::path(__FILE__).parent_path().parent_path() / ".." /
                        "shared" / "corpus" / "music";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(corpus, ec))
        benchmark::RegisterBenchmark(("module/" + entry.path().filename().string()).c_str(),
                                     BenchModule, ReadAll(entry.path()));
    benchmark::RegisterBenchmark("samples/32_resampled", BenchSamples);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
