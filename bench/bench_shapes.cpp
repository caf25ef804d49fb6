// The procedural shapes of Text3D scenes at the sizes of the authors' guide's examples: a
// Bezier surface of 16 steps (289 vertices, 512 faces) with moving control points, a spike of
// 16 steps (8 spikes, 32 faces) that protrudes and twists, and a wobbler over a Bezier surface
// of 24 steps (625 vertices, 1,152 faces). For each, frames per second of a whole view3D frame
// on the player's 640x480 software device (update, transform, light, draw), and of the
// shape's own work alone (update and transform of the scene tree, which is where the shapes
// rebuild and wave their vertices).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/commands.h"
#include "base/logbook.h"
#include "engine3d/model/file3d.h"
#include "engine3d/model/nodes3ds.h"
#include "engine3d/shapes/bezier3d.h"
#include "engine3d/shapes/spike3d.h"
#include "engine3d/shapes/wobbler3d.h"
#include "molt/lookup.h"
#include "molt/moltddrw.h"
#include "render/display.h"
#include "timeline/demo.h"
#include "timeline/registry.h"
#include "view3d/collector3ds.h"
#include "view3d/view3d.h"
#include "view3dbench.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kFrames = 100;

enum class Shape { Bezier, Spike, Wobbler };

std::unique_ptr<cView3Di_position> Constant(std::initializer_list<float> values) {
    auto track = std::make_unique<cView3Di_position>(i32(values.size()));
    track->values = values;
    return track;
}

// Over the scene's frames from a to b.
std::unique_ptr<cView3Di_linear> Ramp(std::initializer_list<float> a, std::initializer_list<float> b) {
    auto track = std::make_unique<cView3Di_linear>(i32(a.size()));
    track->AddKey(0, a.begin());
    track->AddKey(float(kFrames), b.begin());
    track->Prepare();
    return track;
}

std::unique_ptr<c3Dbeziersurface> Surface(const char* name, int steps, cMaterial* material) {
    auto patch = std::make_unique<c3Dbeziersurface>();
    patch->name = name;
    patch->steps = steps;
    patch->moveControlPoint[1][1] = Ramp({0, 0, 0}, {0, 0, 3});
    patch->moveControlPoint[2][2] = Ramp({0, 0, 0}, {0, 0, -3});
    patch->moveControlPoint[3][0] = Ramp({0, 0, 2}, {0, 0, -1});
    patch->stretch[3] = Ramp({1, 1, 1}, {1.5f, 1.5f, 1});
    patch->tessellate(material);
    return patch;
}

// A scene of the shape, lit by one lamp and seen by "Camera" from above and in front.
std::unique_ptr<c3Dfile> ShapeScene(Shape shape) {
    auto scene = std::make_unique<c3Dfile>();
    scene->name = "shapes";
    scene->frameCount = kFrames;
    auto paint = std::make_unique<cMaterial>();
    paint->name = "Paint";
    paint->shading = kShadingGouraud;
    paint->twoSided = 1;
    paint->finishDefinition();
    cMaterial* material = paint.get();
    scene->materials.push_back(std::move(paint));
    scene->defaultMaterial = material;

    std::unique_ptr<c3Dobject> root;
    if (shape == Shape::Spike) {
        auto spike = std::make_unique<c3Dspike>();
        spike->name = "Star";
        spike->steps = 16;
        spike->vortex = Ramp({0}, {120});
        spike->protrude = Ramp({0.5f}, {2});
        cMaterial* const materials[4] = {material, material, material, material};
        spike->tessellate(materials);
        root = std::move(spike);
    } else {
        root = Surface("Patch", shape == Shape::Bezier ? 16 : 24, material);
    }
    if (shape == Shape::Wobbler) {
        auto wobbler = std::make_unique<c3Dwobbler>();
        wobbler->name = "Waves";
        wobbler->timeMultiplyer = Constant({0.3f});
        wobbler->waveMultiplyer = Constant({4});
        wobbler->intensity = Constant({0.15f});
        wobbler->addMesh(static_cast<c3Dmesh&>(*root));
        root->appendSibling(std::move(wobbler));
    }
    auto camera = std::make_unique<c3DScamera>();
    camera->name = "Camera";
    camera->positionTrack = Constant({0, -7, 5});
    camera->fovTrack->values = {50};
    auto target = std::make_unique<c3DStarget>();
    target->name = "Camera.target";
    target->positionTrack = Constant({0, 0, 0});
    auto lamp = std::make_unique<c3DSlight_omni>();
    lamp->name = "Lamp";
    lamp->positionTrack = Constant({3, -4, 6});
    lamp->colorTrack->values = {1, 0.95f, 0.9f};
    c3DScamera* eye = camera.get();
    eye->target.set(target.get());
    scene->cameras.push_back(eye);
    scene->lights.push_back(lamp.get());
    root->appendSibling(std::move(camera));
    root->appendSibling(std::move(target));
    root->appendSibling(std::move(lamp));
    scene->root = std::move(root);
    scene->root->linkTree(scene.get());
    scene->setShadingFlags();
    return scene;
}

// The `3DS` collector serving the shape's scene under the name "shapes".
class ShapeScenes : public cZELT3DScollector {
public:
    explicit ShapeScenes(Shape s) : shape(s) {}
    int LoadItem(_tCollectorItem& item) override {
        if (item.key == "shapes") item.object = MakeCollectorObject(ShapeScene(shape));
        return item.object ? 1 : 0;
    }

private:
    Shape shape;
};

// The player's display at 640x480 and a view3D command showing the shape's scene over its
// frames.
class Stage {
public:
    explicit Stage(Shape shape) {
        SetLogObserver([](std::string_view line) {
            if (std::getenv("ZELT_BENCH_LOG")) std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
        });
        ClearOpeners();
        RegisterOpener([this](const char* name, int) -> std::unique_ptr<TStream> {
            if (std::string(name) != "body.zs") return nullptr;
            return std::make_unique<TMemFile>(reinterpret_cast<u8*>(body.data()), i32(body.size()), true);
        });
        ok = view3dbench::StartDisplay(kWidth, kHeight);
        if (!ok) return;
        demo.AddCollector(std::make_unique<ShapeScenes>(shape));
        view = std::make_unique<cZELTview3D>(&demo);
        ok = view3dbench::LoadBody(*view, "body.zs");
        scene = GetDemoAnimation(&demo, "shapes");
    }
    ~Stage() {
        view.reset();
        DDReleaseAll();
        FreeCommandRegistries();
        ClearOpeners();
        SetLogObserver({});
    }
    // A whole frame at the command's local time rel (0..1).
    bool Frame(float rel) {
        D3Ddevice->Clear2(0, nullptr, render::D3DCLEAR_TARGET | render::D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
        return view->Work(rel, rel, 0) == 1;
    }
    // The share of the screen's pixels that the frame drew over the background.
    double Covered() const {
        void* bits = nullptr;
        int pitch = 0;
        if (DDSsecondary->Lock(nullptr, &bits, &pitch) != DD_OK) return 0;
        const auto* pixels = static_cast<const u16*>(bits);
        const u16 background = pixels[0];
        int covered = 0;
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) covered += pixels[y * (pitch / 2) + x] != background;
        DDSsecondary->Unlock();
        return double(covered) / (kWidth * kHeight);
    }
    // The shape's own work at the frame: the tree updated and transformed.
    void Reshape(float frame) {
        scene->root->updateTree(frame, 0, 0, 0);
        scene->root->transformTree(MatrixIdentity());
    }

    bool ok = false;
    c3Dfile* scene = nullptr;

private:
    std::string body = "use \"shapes\"; frames linear 0 to 100; camera \"Camera\"; draw all; }";
    cZELTdemo demo;
    std::unique_ptr<cZELTview3D> view;
};

void BM_Frame(benchmark::State& state, Shape shape) {
    Stage stage(shape);
    if (!stage.ok) {
        state.SkipWithError("the view3D body did not load");
        return;
    }
    stage.Frame(0);  // the device's threads started before timing
    float rel = 0;
    for (auto _ : state) {
        if (!stage.Frame(rel)) state.SkipWithError("a frame failed");
        rel = rel >= 1 ? 0 : rel + 0.01f;
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    stage.Frame(0.5f);
    state.counters["covered"] = stage.Covered();
}

void BM_Reshape(benchmark::State& state, Shape shape) {
    Stage stage(shape);
    if (!stage.ok || !stage.scene) {
        state.SkipWithError("the view3D body did not load");
        return;
    }
    float frame = 0;
    for (auto _ : state) {
        stage.Reshape(frame);
        frame = frame >= kFrames ? 0 : frame + 1;
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_Frame, bezier16, Shape::Bezier)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, spike16, Shape::Spike)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, wobbler_bezier24, Shape::Wobbler)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reshape, bezier16, Shape::Bezier)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Reshape, spike16, Shape::Spike)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Reshape, wobbler_bezier24, Shape::Wobbler)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
