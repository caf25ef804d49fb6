// Particle systems on a 640x480 16-bit screen: 5,000 and 50,000 additive, textured snow
// flakes facing the camera, through the whole path (the node's update, transform, the batch,
// the draw calls and our rasterizer), beside llvmpipe drawing the same triangles with the
// same states (replaybench.h), so llvmpipe's figure is rasterization alone.
//
// The flakes fill a box 50 wide, 40 deep and 40 high, 25 to 65 in front of a 60 degree
// camera; a flake covers about 30 to 300 pixels. llvmpipe reads LP_NUM_THREADS once per
// process: run once with LP_NUM_THREADS=0 (llvmpipe on the calling thread) and once with
// LP_NUM_THREADS=2; the last line gives the ratios at equal threads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/random.h"
#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/shapes/particle3d.h"
#include "replaybench.h"
#include "textures/texture.h"

using namespace render;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr u32 kBackground = 0x102030;

// A soft white dot on black, 32x32.
std::shared_ptr<Surface> Dot() {
    std::shared_ptr<Surface> dot = Surface::Create(32, 32, SurfaceFormat::Rgb565);
    void* bits;
    int pitch;
    if (dot->Lock(nullptr, &bits, &pitch) != DD_OK) return dot;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            const float d = std::hypot(float(x) - 15.5f, float(y) - 15.5f) / 16;
            const u32 level = d >= 1 ? 0 : u32(255 * (1 - d * d));
            static_cast<u16*>(bits)[y * (pitch / 2) + x] = u16((level >> 3) << 11 | (level >> 2) << 5 | level >> 3);
        }
    dot->Unlock();
    return dot;
}

// A track holding one key.
std::unique_ptr<cView3Di_kbsplines> Constant(float x, float y, float z) {
    auto track = std::make_unique<cView3Di_kbsplines>(3);
    const float values[3] = {x, y, z};
    track->AddKey(0, values, 0, 0, 0, 0, 0);
    track->Prepare();
    return track;
}

// The screen, and the snow seen through a camera as the camera subcommand sets it up.
class Stage {
public:
    Stage(int count, int threads) {
        if (!screen.Open(kWidth, kHeight, threads)) return;
        const float focal = 1 / std::tan(30 * 3.14159265f / 180), n = focal, f = 1000 + focal;
        _tMatrix& p = projector.projection;
        p = {};
        p.m[0][0] = focal * kWidth / 2;
        p.m[1][1] = -focal * kWidth / 2;
        p.m[2][2] = f / (f - n);
        p.m[2][3] = -n * p.m[2][2];
        p.m[3][2] = 1;
        // World z is up on the screen, world y goes into it.
        projector.viewMatrix = {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 45}, {0, 0, 0, 1}}};

        texture.handle = Dot();
        snow.texture = &texture;
        snow.scaleTrack = Constant(25, 20, 20);
        snow.speed = 0.01f;
        snow.sizeMin = 1;
        snow.sizeMax = 3;
        snow.alphaBase = 60;
        snow.alphaRange = 120;
        snow.setCount(count);
        RandomSeed(1);
        snow.emit();
        ok = true;
    }
    bool Frame(float time) {
        D3Ddevice->Clear2(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000 | kBackground, 1.0f, 0);
        bool done = drawer.beginFrame() && snow.updateTree(time, 0, 0, 0);
        snow.transformTree(projector.viewMatrix);
        done = done && snow.drawTree(&projector, 1) && drawer.endFrame();
        return done;
    }

    bool ok = false;
    replaybench::Screen screen;

private:
    c3Ddrawer drawer{16};
    c3Dprojector projector{&drawer};
    _tTexture texture;
    c3Dp_weather_snow snow;
};

void BM_Ours(benchmark::State& state, int count, int threads) {
    Stage stage(count, threads);
    if (!stage.ok) {
        state.SkipWithError("no display");
        return;
    }
    stage.Frame(0);  // the device's threads and the texture's conversion before timing
    float time = 0;
    for (auto _ : state) {
        if (!stage.Frame(time)) state.SkipWithError("a frame failed");
        time += 1;
    }
    stage.screen.recorder->recording = true;
    stage.Frame(50);
    replaybench::DumpScreen("particles" + std::to_string(count) + "-ours-" + std::to_string(threads), kWidth, kHeight);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawn_triangles"] = double(stage.screen.recorder->Triangles());
}

void BM_Llvmpipe(benchmark::State& state, int count) {
    size_t triangles = 0;
    const std::unique_ptr<replaybench::GlReplay> replay =
        replaybench::RecordFrame<Stage>(50, kWidth, kHeight, kBackground, triangles, count, 1);
    replaybench::TimeReplay(state, replay, triangles, "particles" + std::to_string(count) + "-llvmpipe");
}

int Register() {
    const std::string mesaThreads = replaybench::MesaThreads();
    for (int count : {5000, 50000}) {
        const std::string name = std::to_string(count);
        benchmark::RegisterBenchmark((name + "/ours/1thread").c_str(), BM_Ours, count, 1)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((name + "/ours/2threads").c_str(), BM_Ours, count, 2)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((name + "/llvmpipe/" + mesaThreads).c_str(), BM_Llvmpipe, count)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    return 0;
}
const int kRegistered = Register();

}  // namespace

int main(int argc, char** argv) { return osmesabench::RunWithRatios(argc, argv); }
