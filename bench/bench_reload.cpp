// Reloading a demo of about 5 MB after its script was edited (what --watch does), against
// reading it all again. The demo lies loose on disk: a script of some 10000 entries and four
// 640 x 480 true-colour pictures of noise that the pictures' run-length coding cannot shrink.
// Then the bundled demo's 3D part (its files as the build packs them, loose) reloaded after an
// edit of its script and after one of its Text3D scene.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "app/backends.h"
#include "app/commands.h"
#include "gen/imagewrite.h"
#include "molt/lookup.h"
#include "molt/moltddrw.h"
#include "timeline/demoloader.h"
#include "timeline/registry.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPictures = 4;

// The display and the commands, once for all: files are read loose from the current directory.
bool InitPlayer() {
    static const bool ok = [] {
        ClearOpeners();
        RegisterOpener([](const char* name, int) { return OpenDiskFile("", name); });
        dd_fullscreen = false;
        dd_requestedScreenWidth = 640;
        dd_requestedScreenHeight = 480;
        return InitDD(NewDevice3D) && ZELTinit() && ZELT2extendedInit();
    }();
    return ok;
}

struct Demo {
    Demo() {
        dir = fs::temp_directory_path() / ("bench_reload_" + std::to_string(std::random_device()()));
        fs::create_directories(dir / "pictures");
        std::mt19937 random(7);
        for (int i = 0; i < kPictures; i++) {
            gen::Image image(640, 480);
            for (gen::RGBA& p : image.pixels) p = {u8(random()), u8(random()), u8(random()), 255};
            Write("pictures/p" + std::to_string(i) + ".PCX", gen::EncodePcx24(image));
        }
        std::string script = "pipeline pictures {\n";
        for (int i = 0; i < kPictures; i++)
            script += "  entry " + std::to_string(i) + " : 1 : picture { buffer DDSsecondary; file \"p" +
                      std::to_string(i) + "\"; }\n";
        script += "}\n";
        for (int p = 0; p < 10; p++) {
            script += "pipeline colours" + std::to_string(p) + " {\n";
            for (int i = 0; i < 1000; i++)
                script += "  entry " + std::to_string(i * 0.1) + " : 0.1 : clear { buffer DDSsecondary; color linear (" +
                          std::to_string(i % 256) + ", 0, 0) to (0, " + std::to_string(i % 256) + ", 255); }\n";
            script += "}\n";
        }
        script += "sequence s { length 100; relative length 100; pipeline pictures; }\n"
                  "main ( ) { sequence s; eod 100; }\n";
        Write("demo.zs", std::vector<u8>(script.begin(), script.end()));

        fs::current_path(dir);
        ok = InitPlayer();
        running = std::make_unique<cZELTdemo>();
        ok = ok && ParseDemoScript(*running, "demo.zs");
    }
    ~Demo() {
        running.reset();
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(dir);
    }
    void Write(const std::string& name, const std::vector<u8>& bytes) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        size += double(bytes.size());
    }

    fs::path dir;
    double size = 0;
    bool ok = false;
    std::unique_ptr<cZELTdemo> running;
};

Demo& GetDemo() {
    static Demo demo;
    fs::current_path(demo.dir);
    return demo;
}

// The bundled demo's 3D part: the planets, then the Text3D scene that merges every bundled scene.
struct Part3D {
    Part3D() {
        const fs::path files = fs::path(ZELT_DEMO_DIR) / "data-src";
        dir = fs::temp_directory_path() / ("bench_reload_3d_" + std::to_string(std::random_device()()));
        if (!fs::exists(files)) return;
        fs::copy(files, dir, fs::copy_options::recursive);
        std::ofstream(dir / "part3d.zs") << "#include scripts\\common.zs\n#include scripts\\scene3d.zs\n#include scripts\\text3d.zs\n"
                                            "sequence s { length 100; relative length 100; pipeline space; pipeline text3d; }\n"
                                            "main ( ) { sequence s; eod 100; }\n";
        fs::current_path(dir);
        running = std::make_unique<cZELTdemo>();
        ok = InitPlayer() && ParseDemoScript(*running, "part3d.zs");
    }
    ~Part3D() {
        running.reset();
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(dir);
    }

    fs::path dir;
    bool ok = false;
    std::unique_ptr<cZELTdemo> running;
};

Part3D& GetPart3D() {
    static Part3D part;
    if (part.ok) fs::current_path(part.dir);
    return part;
}

// Reloads the 3D part after an edit of the file whose name ends with `edited` (none: the
// script): what was made from it is read again, the rest is lent.
void Reload3DPart(benchmark::State& state, const char* edited) {
    Part3D& part = GetPart3D();
    if (!part.ok) return state.SkipWithError("the bundled demo's files are not built, or they do not load");
    auto unchanged = [edited](const _tCollectorItem& item) {
        return !edited || std::none_of(item.files.begin(), item.files.end(),
                                       [edited](const std::string& file) { return file.ends_with(edited); });
    };
    for (auto _ : state) {
        std::unique_ptr<cZELTdemo> fresh = ReloadDemo("part3d.zs", *part.running, unchanged);
        if (!fresh) return state.SkipWithError("reload failed");
        part.running = std::move(fresh);
    }
}

// The script changed, the pictures did not: they are lent to the new demo.
void BM_ReloadAfterScriptEdit(benchmark::State& state) {
    Demo& demo = GetDemo();
    if (!demo.ok) return state.SkipWithError("the demo does not load");
    for (auto _ : state) {
        std::unique_ptr<cZELTdemo> fresh = ReloadDemo("demo.zs", *demo.running, [](const _tCollectorItem&) { return true; });
        if (!fresh) return state.SkipWithError("reload failed");
        demo.running = std::move(fresh);
    }
    state.counters["MB"] = demo.size / 1e6;
}
BENCHMARK(BM_ReloadAfterScriptEdit)->Unit(benchmark::kMillisecond);

// Everything read again, as a reload would cost without lending.
void BM_LoadEverything(benchmark::State& state) {
    Demo& demo = GetDemo();
    if (!demo.ok) return state.SkipWithError("the demo does not load");
    for (auto _ : state) {
        auto fresh = std::make_unique<cZELTdemo>();
        if (!ParseDemoScript(*fresh, "demo.zs")) return state.SkipWithError("load failed");
        benchmark::DoNotOptimize(fresh.get());
    }
    state.counters["MB"] = demo.size / 1e6;
}
BENCHMARK(BM_LoadEverything)->Unit(benchmark::kMillisecond);

void BM_Reload3DPartAfterScriptEdit(benchmark::State& state) { Reload3DPart(state, nullptr); }
BENCHMARK(BM_Reload3DPartAfterScriptEdit)->Unit(benchmark::kMillisecond);

void BM_Reload3DPartAfterText3DEdit(benchmark::State& state) { Reload3DPart(state, "text3d.T3D"); }
BENCHMARK(BM_Reload3DPartAfterText3DEdit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
