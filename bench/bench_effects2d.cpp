// The per-pixel 2D commands at 640x480 in 5-6-5 (pixels per second), and picture loading
// (PCX paletted and true colour, TGA, texture creation). The commands run as the player runs
// them: read from a script into a demo over the headless display, then worked directly.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/backends.h"
#include "app/commands.h"
#include "effects2d/slideshow.h"
#include "molt/lookup.h"
#include "molt/moltddrw.h"
#include "textures/pcx.h"
#include "textures/texture.h"
#include "textures/tga.h"
#include "timeline/demo.h"
#include "timeline/demoloader.h"
#include "timeline/registry.h"

namespace {

// The pictures are 640x480, which is also the pixel count reported per iteration by Command and
// Transition.
constexpr int kWidth = 640, kHeight = 480;

// Holds the contents of every file the benchmark serves, keyed by the exact name the opener
// receives, so case and backslashes must match what the loaders ask for. Entries are added only in
// Scene's constructor and never removed, so the memory streams that point into these strings stay
// valid.
std::map<std::string, std::string> g_files;

// Run-length encodes one line, with runs of at most 63. A run longer than one, or a single byte
// with both top bits set, gets a count byte 0xC0|n; other bytes go out bare. Example: {5,5,5,0xC8}
// becomes 0xC3 5 0xC1 0xC8, because the lone 0xC8 would otherwise read as a count.
std::string RunLengthLine(const std::vector<u8>& line) {
    std::string out;
    for (size_t i = 0; i < line.size();) {
        size_t n = 1;
        while (i + n < line.size() && line[i + n] == line[i] && n < 63) n++;
        if (n > 1 || line[i] >= 0xC0) out += char(0xC0 | n);
        out += char(line[i]);
        i += n;
    }
    return out;
}

// A PCX of a smooth picture with some noise, as photographs compress.
std::string MakePcx(int width, int height, int planes) {
    // The header is 128 bytes, mostly zero. Width-1 and height-1 are stored little-endian at
    // offsets 8 and 10, the plane count at 65, and the width as bytes per line at 66.
    std::string header(128, '\0');
    header[0] = 0x0A;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    header[8] = char((width - 1) & 0xFF);
    header[9] = char((width - 1) >> 8);
    header[10] = char((height - 1) & 0xFF);
    header[11] = char((height - 1) >> 8);
    header[65] = char(planes);
    header[66] = char(width & 0xFF);
    header[67] = char(width >> 8);
    std::string data;
    u32 noise = 1;
    // Each row is written as one separately encoded line per plane. A plane's value is x/4 + y/3 +
    // 40*p, wrapping modulo 256, so runs are about four pixels long.
    for (int y = 0; y < height; y++)
        for (int p = 0; p < planes; p++) {
            std::vector<u8> line(static_cast<size_t>(width));
            for (int x = 0; x < width; x++) {
                // A linear congruential step with a fixed seed, so every run gets the same
                // picture. About one pixel in eight is raised by one.
                noise = noise * 1103515245u + 12345u;
                line[size_t(x)] = u8((x / 4 + y / 3 + p * 40) + ((noise >> 16 & 7) == 0 ? 1 : 0));
            }
            data += RunLengthLine(line);
        }
    // Only the paletted picture gets a marker byte and 768 palette bytes after the pixel data,
    // each i*5 wrapping modulo 256.
    if (planes == 1) {
        data += char(0x0C);
        for (int i = 0; i < 768; i++) data += char(i * 5);
    }
    return header + data;
}

// The width and height are stored little-endian at offsets 12 and 14. The loop writes 4 bytes per
// pixel and four pixels per step, so the width must be a multiple of four.
std::string MakeTga(int width, int height) {
    std::string file(18, '\0');
    file[2] = 10;
    file[12] = char(width & 0xFF);
    file[13] = char(width >> 8);
    file[14] = char(height & 0xFF);
    file[15] = char(height >> 8);
    file[16] = 32;
    file[17] = 8;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x += 4) {
            // Two raw pixels, then a run of two.
            file += char(1);
            // The pixel bytes are x, y and x+y truncated to 8 bits, with 255 last.
            for (int k = 0; k < 2; k++) file += {char(x), char(y), char(x + y), char(255)};
            file += char(0x81);
            file += {char(x), char(y), char(0), char(128)};
        }
    return file;
}

// The headless display, the 2D extensions and one demo read from an in-memory script are shared by
// every benchmark. Commands keep writing into DDSsecondary and tmp between runs.
struct Scene {
    Scene() {
        // Drops any other openers so that every file name resolves through g_files. Unknown names
        // get nullptr.
        ClearOpeners();
        RegisterOpener([](const char* name, int) -> std::unique_ptr<TStream> {
            auto it = g_files.find(name);
            if (it == g_files.end()) return nullptr;
            return std::make_unique<TMemFile>(reinterpret_cast<u8*>(it->second.data()), i32(it->second.size()), true);
        });
        g_files["pictures\\true.PCX"] = MakePcx(kWidth, kHeight, 3);
        g_files["pictures\\paletted.PCX"] = MakePcx(kWidth, kHeight, 1);
        g_files["textures\\wall.TGA"] = MakeTga(256, 256);
        // The entries' order fixes the command indices that the benchmark registrations and
        // Transition use: 0 is clear through 7 is fade_to_color, and 8 is the slideshow.
        g_files["bench.dem"] = R"(
            buffer tmp;
            texture "screen";
            pipeline p {
                entry 0 : 1 : clear { buffer DDSsecondary; color (10, 20, 30) }
                entry 0 : 1 : copy { buffer tmp DDSsecondary }
                entry 0 : 1 : picture { buffer DDSsecondary; file "true" }
                entry 0 : 1 : pixel_crossfade { buffer tmp DDSsecondary; position 0.5; file "8" }
                entry 0 : 1 : pixel_crossfade { buffer tmp DDSsecondary; position 0.5; file "16" }
                entry 0 : 1 : motion_blur { buffer DDSsecondary tmp }
                entry 0 : 1 : grab_texture { buffer DDSsecondary; texture "screen" }
                entry 0 : 1 : fade_to_color { color (128, 255, 0, 0) }
                entry 0 : 1 : slideshow { file "true"; file "paletted" }
            })";
        dd_fullscreen = false;
        dd_requestedScreenWidth = kWidth;
        dd_requestedScreenHeight = kHeight;
        // The && chain skips the later initialisations once one fails, and the script is read only
        // if all of them succeeded. The demo object exists either way.
        ok = InitDD(NewDevice3D) && ZELTinit() && ZELT2extendedInit();
        demo = std::make_unique<cZELTdemo>();
        ok = ok && ReadDemoScript(*demo, "bench.dem");
    }
    bool ok = false;
    std::unique_ptr<cZELTdemo> demo;
};

// Built on the first call, inside the first benchmark but before its timed loop, so set-up is
// never timed.
Scene& GetScene() {
    static Scene scene;
    return scene;
}

void Command(benchmark::State& state, int index) {
    Scene& scene = GetScene();
    if (!scene.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    // Index runs from 0 to 7, in script order.
    cZELTcommand& command = *scene.demo->pipelines[0]->commands[size_t(index)];
    for (auto _ : state) {
        // The time arguments are fixed, so every iteration does the same frame.
        if (!command.Work(0.5f, 0.5f, 0.5f)) state.SkipWithError("work failed");
        // The 3D device draws at the end of its scene; a lock makes sure the frame is done.
        void* bits;
        int pitch;
        DDSsecondary->Lock(nullptr, &bits, &pitch);
        DDSsecondary->Unlock();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void Transition(benchmark::State& state) {
    Scene& scene = GetScene();
    if (!scene.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    // Entry 8 of the script is the slideshow, which is why the cast holds.
    auto& show = static_cast<cZELTslideshow&>(*scene.demo->pipelines[0]->commands[8]);
    // The argument values come from the Arg list at registration: -1, 1, 2, 7, 10 and 13.
    const int transition = int(state.range(0));
    for (auto _ : state)
        if (!show.DrawPhase({0, 1, transition}, 0.4f)) state.SkipWithError("draw failed");
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void Load(benchmark::State& state, const char* what) {
    Scene& scene = GetScene();
    if (!scene.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    const std::string name = what;
    long long pixels = 0;
    for (auto _ : state) {
        // The texture case also reads the TGA, so its figure includes reading. Any name other than
        // these two is a PCX: "pcx8" reads the paletted picture and every other name the
        // true-colour one.
        if (name == "tga" || name == "texture") {
            _tPicture picture;
            if (!ReadPictureTGA("textures\\wall.TGA", picture)) state.SkipWithError("read failed");
            if (name == "texture") {
                _tTexture texture;
                if (!CreateTexture(texture, picture, true)) state.SkipWithError("texture failed");
            }
            pixels += 256 * 256;
        } else {
            _tBitmap bitmap;
            if (!ReadBitmapPCX(name == "pcx8" ? "pictures\\paletted.PCX" : "pictures\\true.PCX", bitmap))
                state.SkipWithError("read failed");
            pixels += kWidth * kHeight;
        }
    }
    // The total is pixels over all iterations, so the rate is pixels per second.
    state.SetItemsProcessed(pixels);
}

}  // namespace

// Real time: the 3D device draws on two threads, which CPU time of this one would hide.
BENCHMARK_CAPTURE(Command, clear, 0)->UseRealTime();
BENCHMARK_CAPTURE(Command, copy, 1)->UseRealTime();
BENCHMARK_CAPTURE(Command, picture, 2)->UseRealTime();
BENCHMARK_CAPTURE(Command, pixel_crossfade_8, 3)->UseRealTime();
BENCHMARK_CAPTURE(Command, pixel_crossfade_16, 4)->UseRealTime();
BENCHMARK_CAPTURE(Command, motion_blur, 5)->UseRealTime();
BENCHMARK_CAPTURE(Command, grab_texture_512x256, 6)->UseRealTime();
BENCHMARK_CAPTURE(Command, fade_to_color, 7)->UseRealTime();
// One run for each transition number.
BENCHMARK(Transition)->Arg(-1)->Arg(1)->Arg(2)->Arg(7)->Arg(10)->Arg(13)->UseRealTime();
BENCHMARK_CAPTURE(Load, pcx8, "pcx8")->UseRealTime();
BENCHMARK_CAPTURE(Load, pcx24, "pcx24")->UseRealTime();
BENCHMARK_CAPTURE(Load, tga, "tga")->UseRealTime();
BENCHMARK_CAPTURE(Load, texture, "texture")->UseRealTime();

BENCHMARK_MAIN();
