// Water surfaces and light rays through the whole 3D path (update, camera, transform, the
// surface's waves and normals or the ray's bands, lighting, clipping, projection, the
// transparent queue, rasterization) on a 640x480 16-bit target, at the sizes the authors'
// guide uses: a surface of 32 x 32 cells (2048 triangles), one of 64 x 64 (the bundled demo's),
// one of 32 x 32 cut by a clipper with a splash of 150 drops ringing it, and one or sixteen
// light rays over a floor. Frames per second of wall time
// (the rasterizer draws on two threads) as "fps".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/model/file3d.h"
#include "engine3d/model/nodes3ds.h"
#include "engine3d/shapes/lightray3d.h"
#include "engine3d/shapes/particle3d.h"
#include "engine3d/shapes/water3d.h"
#include "molt/moltddrw.h"
#include "platform/capture.h"
#include "render/display.h"
#include "render/render3d.h"
#include "view3d/camera3d.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

std::unique_ptr<cView3Di_position> Constant(std::initializer_list<float> values) {
    auto track = std::make_unique<cView3Di_position>(i32(values.size()));
    track->values = values;
    return track;
}

std::unique_ptr<cView3Di_linear> Ramp(float from, float to, float length) {
    auto track = std::make_unique<cView3Di_linear>(1);
    track->AddKey(0, &from);
    track->AddKey(length, &to);
    track->Prepare();
    return track;
}

// The scene: a blue material, a camera 30 units away looking down at the origin at 45
// degrees, a light, and what the variant adds.
struct Scene {
    Scene() {
        file.frameCount = 100;
        auto sea = std::make_unique<cMaterial>();
        sea->name = "Sea";
        sea->diffuse[0] = 0.2f, sea->diffuse[1] = 0.4f, sea->diffuse[2] = 0.8f;
        sea->selfIllumination = 0.2f;
        sea->shading = kShadingGouraud;
        sea->finishDefinition();
        material = sea.get();
        file.materials.push_back(std::move(sea));
        file.defaultMaterial = material;
        auto camera = std::make_unique<c3DScamera>();
        camera->name = "Camera";
        camera->positionTrack = Constant({0, -21, 21});
        camera->fovTrack = Constant({60});
        auto aim = std::make_unique<c3DStarget>();
        aim->name = "Aim";
        aim->positionTrack = Constant({0, 0, 0});
        camera->target.set(aim.get());
        this->camera = camera.get();
        auto sun = std::make_unique<c3DSlight_omni>();
        sun->positionTrack = Constant({-20, 10, 30});
        sun->colorTrack = Constant({0.9f, 0.85f, 0.8f});
        file.lights = {sun.get()};
        file.root = std::move(camera);
        file.root->appendSibling(std::move(aim));
        file.root->appendSibling(std::move(sun));
        file.cameras = {this->camera};
    }
    c3Dwatersurface* water(i32 cells, float unit) {
        auto node = std::make_unique<c3Dwatersurface>();
        node->material = material;
        node->build(cells, unit);
        node->unitTrack = Constant({unit});
        node->amplitudeTrack = Constant({0.4f});
        node->waveMultiplyerTrack = Ramp(1, 2, 100);
        node->textureMultiplyerTrack = Constant({4});
        c3Dwatersurface* raw = node.get();
        file.root->appendSibling(std::move(node));
        return raw;
    }
    void ray(float x, float y) {
        auto node = std::make_unique<c3Dlightray>();
        node->origin.position = Constant({x, y, 12});
        node->target.position = Constant({x * 0.5f, y * 0.5f, 0});
        node->widthTrack = Constant({3});
        node->intensityTrack = Constant({0.6f});
        node->hotspotTrack = Constant({0.4f});
        file.root->appendSibling(std::move(node));
    }

    c3Dfile file;
    cMaterial* material = nullptr;
    c3DScamera* camera = nullptr;
};

// A square floor mesh of side 2 r centred on the origin, two faces.
std::unique_ptr<c3Dmesh> Floor(float r, float z, cMaterial* material) {
    auto floor = std::make_unique<c3Dmesh>();
    floor->name = "Floor";
    floor->allocate(4, 2);
    floor->baseVertices = {{-r, -r, z}, {r, -r, z}, {r, r, z}, {-r, r, z}};
    floor->vertices = floor->baseVertices;
    const i32 corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int f = 0; f < 2; f++) {
        for (int k = 0; k < 3; k++) floor->faces[size_t(f)].index[k] = corners[f][k];
        floor->faces[size_t(f)].material = material;
    }
    floor->computeNormals();
    floor->setShadingFlags();
    return floor;
}

// With ZELT_BENCH_DUMP=DIR set, the last frame of each run is written there as a PNG.
void Dump(const std::string& name, render::Surface& target) {
    const char* dir = std::getenv("ZELT_BENCH_DUMP");
    void* bits = nullptr;
    int pitch = 0;
    // The lock waits for the device's drawing to finish.
    if (!dir || target.Lock(nullptr, &bits, &pitch) != D3D_OK) return;
    platform::FrameView frame;
    frame.memory = static_cast<const u8*>(bits);
    frame.width = kWidth, frame.height = kHeight, frame.pitch = pitch;
    platform::WritePng(frame, std::string(dir) + "/" + name + ".png");
    target.Unlock();
}

enum class Kind { kWater, kClippedWater, kRays };

void BM_Frames(benchmark::State& state, const char* name, Kind kind, int size) {
    auto target = render::Surface::Create(kWidth, kHeight, render::SurfaceFormat::Rgb565);
    auto zBuffer = render::Surface::Create(kWidth, kHeight, render::SurfaceFormat::Z16);
    const std::unique_ptr<render::Device3D> device = render::CreateSoftwareDevice3D(2);
    device->SetRenderTarget(target.get(), zBuffer.get());
    device->SetViewport({0, 0, kWidth, kHeight});
    render::Device3D* previous = D3Ddevice;
    D3Ddevice = device.get();

    Scene scene;
    if (kind == Kind::kRays) {
        scene.file.root->appendSibling(Floor(16, 0, scene.material));
        for (int i = 0; i < size; i++) scene.ray(float(i % 4) * 6 - 9, float(i / 4) * 6 - 9);
    } else {
        c3Dwatersurface* water = scene.water(size, 20.0f / float(size));
        if (kind == Kind::kClippedWater) {
            // A diamond pool inside the square.
            auto pool = Floor(9, -1, scene.material);
            pool->positionTrack = Constant({0, 0, 0});
            pool->rotationTrack = std::make_unique<cView3Di_kbsplines_quat>();
            const float turn[4] = {0.785398f, 0, 0, 1};
            static_cast<cView3Di_kbsplines_quat*>(pool->rotationTrack.get())->AddKey(0, turn, 0, 0, 0, 0, 0);
            pool->rotationTrack->Prepare();
            water->extraClipper.set(pool.get());
            scene.file.root->appendSibling(std::move(pool));
            // And a drop ringing it, as in the guide's example.
            auto drop = std::make_unique<c3Dp_splash>();
            drop->startTime = 10;
            drop->timeMultiplier = 0.1f;
            drop->gravity = 1;
            drop->sizeMin = 0.15f;
            drop->sizeMax = 0.3f;
            if (!drop->setCount(150)) state.SkipWithError("no room for the splash's particles");
            drop->emit();
            drop->parent = water;
            water->splashes.push_back(std::move(drop));
        }
    }
    scene.file.root->linkTree(&scene.file);

    c3Ddrawer drawer(16384);
    c3Dprojector projector(&drawer);
    float frame = 0;
    auto draw = [&] {
        bool ok = drawer.beginFrame() == 1 &&
                  device->Clear2(0, nullptr, render::D3DCLEAR_TARGET | render::D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0) == D3D_OK &&
                  scene.file.root->updateTree(frame, 0, 0, 0) == 1;
        scene.camera->setup(&projector);
        scene.file.root->transformTree(projector.viewMatrix);
        // Focal length to pixels, as the camera subcommand does.
        float x, y;
        ScreenScales(kWidth, kHeight, x, y);
        projector.projection.m[0][0] *= x;
        projector.projection.m[1][1] *= y;
        ok = ok && scene.file.root->drawTree(&projector, 1) == 1 && drawer.flushTransparent() == 1 &&
             drawer.endFrame() == 1;
        frame = frame >= 100 ? 0 : frame + 1;
        return ok;
    };
    if (!draw()) state.SkipWithError("a frame failed");
    for (auto _ : state)
        if (!draw()) state.SkipWithError("a frame failed");
    Dump(name, *target);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    D3Ddevice = previous;
}

}  // namespace

BENCHMARK_CAPTURE(BM_Frames, water_32, "water_32", Kind::kWater, 32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Frames, water_64, "water_64", Kind::kWater, 64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Frames, water_32_clipped_splash, "water_32_clipped_splash", Kind::kClippedWater, 32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Frames, lightray_1, "lightray_1", Kind::kRays, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Frames, lightray_16, "lightray_16", Kind::kRays, 16)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
