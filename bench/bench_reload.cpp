// Reloading a demo of about 5 MB after its script was edited (what --watch does), against
// reading it all again. The demo lies loose on disk: a script of some 10000 entries and four
// 640 x 480 true-colour pictures of noise that the pictures' run-length coding cannot shrink.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "app/commands.h"
#include "gen/imagewrite.h"
#include "molt/lookup.h"
#include "molt/moltddrw.h"
#include "timeline/demoloader.h"
#include "timeline/registry.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPictures = 4;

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
        ClearOpeners();
        RegisterOpener([](const char* name, int) { return OpenDiskFile("", name); });
        dd_fullscreen = false;
        dd_requestedScreenWidth = 640;
        dd_requestedScreenHeight = 480;
        ok = InitDD() && ZELTinit() && ZELT2extendedInit();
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
    return demo;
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

}  // namespace

BENCHMARK_MAIN();
