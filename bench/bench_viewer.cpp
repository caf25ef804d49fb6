// `zelt2view view FILE` from the start of the process to its first picture on disk (the
// whole run of one headless frame: start-up, the scene read, framed, lit, drawn, written as
// PNG, and the exit): a generated 3D Studio file of a few hundred kilobytes without camera or
// lights, the bundled demo's scene, and the corpus's .3DS files when the corpus is there.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "gen/planets.h"

namespace fs = std::filesystem;

namespace {

const fs::path kWork = fs::temp_directory_path() / "zelt_bench_viewer";

// A torus knot of some 300 KB, one material, nothing else.
fs::path KnotScene() {
    const fs::path path = kWork / "knot.3DS";
    if (fs::exists(path)) return path;
    gen::Scene3ds scene;
    gen::Material3ds clay;
    clay.name = "Clay";
    clay.shading = 2;
    scene.materials.push_back(clay);
    scene.meshes.push_back(gen::TorusKnotMesh("Knot", 2, 3, 40, 4, 1200, 10, 0));
    scene.objects.push_back({"Knot"});
    const std::vector<uint8_t> bytes = gen::Encode3ds(scene);
    fs::create_directories(kWork);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

void FirstPicture(benchmark::State& state, fs::path scene) {
    if (scene.empty()) scene = KnotScene();
    if (!fs::exists(scene)) {
        state.SkipWithError(("absent: " + scene.string()).c_str());
        return;
    }
    const fs::path shots = kWork / "shots";
    const std::string command = std::string(ZELT_VIEWER) + " view '" + scene.string() + "' --capture '" +
                                shots.string() + "' --frames 1 2>/dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["KB"] = double(fs::file_size(scene)) / 1024;
    fs::remove_all(shots);
}

const fs::path kCorpus = fs::path(ZELT_CORPUS_DIR) / "3ds";

}  // namespace

BENCHMARK_CAPTURE(FirstPicture, knot_3ds, fs::path())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstPicture, planets_3ds, fs::path(ZELT_DEMO_DIR) / "data-src" / "3ds" / "planets.3ds")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstPicture, corpus_test1, kCorpus / "test1.3ds")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstPicture, corpus_cubes_with_alpha, kCorpus / "cubes_with_alpha.3DS")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
