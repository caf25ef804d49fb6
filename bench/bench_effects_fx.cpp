// Frames per second of the per-pixel effects at 640x480 on the software display: each
// iteration is one frame of the command's Work (the 3D device's queue drawn at EndScene)
// after the back buffer was cleared. "items_per_second" is frames per second of wall time
// (the 3D device draws with two threads).
//
//   rotozoomer         the whole screen window, one pass, bilinear
//   rotozoomer_blur8   the same with 4 passes before and 4 after
//   wobble             the default 32 x 24 grid
//   sprite_blur        a 320x240 sprite turned in space with a gaussian blur (8 extra copies)
//   bumpscroller       320x200 shading, drawn scaled to 640x400
//   blob256            four blobs into a 256x256 screen texture, uploaded
//   morph              a particle set of two 256x256 pictures (about 26,000 particles)
//   colorball          64 additive balls
//   scrolly            a line of 40 glyphs
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "effects2d/blob.h"
#include "effects2d/bumpscroller.h"
#include "effects2d/colorball.h"
#include "effects2d/morph.h"
#include "effects2d/rotozoomer.h"
#include "effects2d/scrolly.h"
#include "effects2d/sprite.h"
#include "effects2d/wobble.h"
#include "app/backends.h"
#include "molt/moltddrw.h"
#include "textures/font.h"
#include "textures/picture.h"
#include "textures/texture.h"
#include "timeline/demo.h"
#include "timeline/morphcollector.h"
#include "timeline/scrollycollector.h"

namespace {

// The display layer at 640x480 for the program's lifetime.
struct Display {
    Display() {
        dd_requestedScreenWidth = 640;
        dd_requestedScreenHeight = 480;
        dd_fullscreen = false;
        ok = InitDD(NewDevice3D);
    }
    ~Display() { DDReleaseAll(); }
    bool ok;
};

Display& Screen() {
    static Display display;
    return display;
}

// A 256x256 colourful texture.
_tTexture& Texture() {
    static _tTexture texture;
    if (!texture.surface) {
        _tPicture picture;
        picture.Create(256, 256);
        picture.redBits = picture.greenBits = picture.blueBits = 8;
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++) {
                u8* p = &picture.pixels[size_t(y * 256 + x) * 4];
                p[0] = 255;
                p[1] = u8(x);
                p[2] = u8(y);
                p[3] = u8(x ^ y);
            }
        CreateTexture(texture, picture, dd_hardware);
    }
    return texture;
}

std::unique_ptr<cView3Di_position> Constant(std::initializer_list<float> values) {
    auto track = std::make_unique<cView3Di_position>(i32(values.size()));
    track->values.assign(values);
    return track;
}

// Clears the back buffer and runs the command's frame (EndScene draws what it queued).
template <class Command>
void Frames(benchmark::State& state, Command& command) {
    if (!Screen().ok) {
        state.SkipWithError("no display");
        return;
    }
    float t = 0;
    for (auto _ : state) {
        DDSsecondary->Fill(nullptr, 0);
        if (!command.Work(t, t, t / command.length)) {
            state.SkipWithError("Work failed");
            return;
        }
        t += 1.0f / 60;
        if (t > command.length) t = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_rotozoomer(benchmark::State& state) {
    Screen();
    cZELTrotozoomer command(nullptr);
    command.length = 10;
    command.texture = &Texture();
    if (state.range(0)) {
        command.blurForwardCount = Constant({4});
        command.blurBackwardCount = Constant({4});
        command.blurForwardStep = Constant({0.02f});
        command.blurBackwardStep = Constant({0.02f});
    }
    Frames(state, command);
}
BENCHMARK(BM_rotozoomer)->Arg(0)->Name("rotozoomer")->UseRealTime();
BENCHMARK(BM_rotozoomer)->Arg(1)->Name("rotozoomer_blur8")->UseRealTime();

void BM_wobble(benchmark::State& state) {
    Screen();
    cZELTwobble command(nullptr);
    command.length = 10;
    command.texture = &Texture();
    Frames(state, command);
}
BENCHMARK(BM_wobble)->Name("wobble")->UseRealTime();

void BM_sprite(benchmark::State& state) {
    Screen();
    cZELTsprite command(nullptr);
    command.length = 10;
    command.texture = &Texture();
    command.size = Constant({320, 240});
    command.rotateY = Constant({30});
    command.gaussianCount = Constant({2});
    command.gaussianSpread = Constant({4});
    command.gaussianDeviation = Constant({1});
    Frames(state, command);
}
BENCHMARK(BM_sprite)->Name("sprite_blur")->UseRealTime();

void BM_bumpscroller(benchmark::State& state) {
    Screen();
    static _tBitmap scroller, light, ground;
    scroller.Create(320, 1200, 8);
    light.Create(256, 256, 8);
    ground.Create(320, 200, 8);
    for (size_t i = 0; i < scroller.data.size(); i++) scroller.data[i] = (i / 320 / 20) % 2 ? u8(i % 200) : 0;
    for (size_t i = 0; i < light.data.size(); i++) light.data[i] = u8(i ^ (i >> 8));
    for (size_t i = 0; i < ground.data.size(); i++) ground.data[i] = u8(64 + 30 * std::sin(float(i) * 0.01f));
    cZELTbumpscroller command(nullptr);
    command.length = 10;
    command.scroller = &scroller;
    command.lightMap = &light;
    command.heightMap = &ground;
    _tBuffer buffer;
    buffer.surface = DDSsecondary;
    command.buffer = &buffer;
    Frames(state, command);
}
BENCHMARK(BM_bumpscroller)->Name("bumpscroller")->UseRealTime();

void BM_blob(benchmark::State& state) {
    Screen();
    static _tTexture texture;
    if (!texture.surface) CreateScreenTexture(texture, dd_hardware, 256, 256);
    cZELTblob command(nullptr);
    command.length = 10;
    command.texture = &texture;
    for (int i = 0; i < 4; i++) {
        cZELTblob::Blob blob;
        blob.position = Constant({0.2f + 0.2f * float(i), 0.3f + 0.1f * float(i)});
        command.blobs.push_back(std::move(blob));
    }
    Frames(state, command);
}
BENCHMARK(BM_blob)->Name("blob256")->UseRealTime();

void BM_morph(benchmark::State& state) {
    Screen();
    _tBitmap a, b;
    a.Create(256, 256, 8);
    b.Create(256, 256, 8);
    for (int i = 0; i < 65536; i++) {
        a.data[size_t(i)] = (i % 3 == 0) ? u8(i & 255) : 0;
        b.data[size_t(i)] = (i % 5 == 0) ? 200 : 0;
    }
    static _tParticleSet set;
    BuildParticleSet(&a, &b, set);
    cZELTmorph command(nullptr);
    command.length = 10;
    command.particles = &set;
    command.progress = Constant({0.5f});
    _tBuffer buffer;
    buffer.surface = DDSsecondary;
    command.buffer = &buffer;
    state.counters["particles"] = double(set.particles.size());
    Frames(state, command);
}
BENCHMARK(BM_morph)->Name("morph")->UseRealTime();

void BM_colorball(benchmark::State& state) {
    Screen();
    cZELTcolorball command(nullptr);
    command.length = 10;
    Frames(state, command);
}
BENCHMARK(BM_colorball)->Name("colorball")->UseRealTime();

void BM_scrolly(benchmark::State& state) {
    Screen();
    static _tFont font;
    if (!font.textureCount) {
        // 69 glyphs of 12 x 16 in the default character set.
        const int w = 12, h = 16, n = 69;
        _tPicture picture;
        picture.Create(n * (w + 1), h);
        for (int c = 0; c < n; c++)
            for (int y = 0; y < h; y++) {
                for (int x = 0; x < w; x++) {
                    u8* p = &picture.pixels[size_t(y * picture.width + c * (w + 1) + x) * 4];
                    p[0] = 255;
                    p[1] = p[2] = p[3] = (x + y + c) % 3 ? 255 : 0;
                }
                u8* s = &picture.pixels[size_t(y * picture.width + c * (w + 1) + w) * 4];
                s[0] = s[1] = s[3] = 255;
                s[2] = 0;
            }
        BuildFontTexture(font, picture, kDefaultFontText, 0x000000FF, 0xFF00FFFF, kDefaultFontAlias);
    }
    static _tScrollText text;
    text.items.assign(1, _tScrollItem());
    text.items[0].font = &font;
    text.items[0].size = 2;
    text.items[0].text = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG";
    cZELTscrolly command(nullptr);
    command.length = 10;
    command.text = &text;
    command.speed = Constant({0});
    command.wave = Constant({10, 100, 1});
    Frames(state, command);
}
BENCHMARK(BM_scrolly)->Name("scrolly")->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
