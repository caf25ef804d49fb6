// What the benchmarks that put a 3D frame of ours beside Mesa's llvmpipe share: a device that
// forwards to ours and records the triangles and states it received, and the replay of those
// through OpenGL on a 16-bit OSMesa buffer, so that llvmpipe's figure is rasterization alone.
//
// Replay: GL gets the projected vertices with w = 1/rhw (perspective-correct texturing like
// ours) and the texture filter our device was given, fog as a per-vertex fog coordinate with
// linear fog (the same factor), a 16-bit depth buffer tested less-or-equal; pixel centres are
// matched by a half-pixel shift. Only the first texture drawn with is uploaded.
#pragma once
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "osmesabench.h"
#include "view3dbench.h"
#include "base/parallel.h"
#include "molt/moltddrw.h"
#include "platform/capture.h"
#include "render/display.h"
#include "render/render3d.h"

namespace replaybench {

// With ZELT_BENCH_DUMP=DIR set, a benchmark's last frame is written there as a PNG so the two
// renderers' pictures can be compared. GL's rows run bottom up.
inline void Dump(const std::string& name, const u16* pixels, int width, int height, bool bottomUp) {
    const char* dir = std::getenv("ZELT_BENCH_DUMP");
    if (!dir) return;
    std::vector<u16> rows(pixels, pixels + width * height);
    if (bottomUp)
        for (int y = 0; y < height; y++)
            std::memcpy(&rows[size_t(y) * size_t(width)], pixels + (height - 1 - y) * width, size_t(width) * 2);
    platform::FrameView frame;
    frame.memory = reinterpret_cast<const u8*>(rows.data());
    frame.width = width, frame.height = height, frame.pitch = width * 2;
    std::string path = std::string(dir) + "/" + name + ".png";
    for (char& c : path)
        if (c == '=') c = '_';
    platform::WritePng(frame, path);
}

// Our render target as it stands, when its rows are packed.
inline void DumpScreen(const std::string& name, int width, int height) {
    if (DDSsecondary && DDSsecondary->Pitch() == width * 2)
        Dump(name, reinterpret_cast<const u16*>(DDSsecondary->Memory()), width, height, false);
}

// Draw calls as the device received them, with the states the replay needs; calls in a row
// with the same states are one batch.
struct Batch {
    std::vector<render::TLVertex> triangles;  // a triangle list
    const render::Surface* texture = nullptr;
    bool blend = false, additive = false, zWrite = true, fog = false, linear = false;
    u32 fogColour = 0;
};

// Forwards everything to a device and, while recording, keeps the triangle fans and lists.
class RecordingDevice final : public render::Device3D {
public:
    explicit RecordingDevice(render::Device3D& to) : device(to) {}
    HRESULT SetRenderTarget(render::Surface* target, render::Surface* zBuffer) override {
        return device.SetRenderTarget(target, zBuffer);
    }
    HRESULT SetViewport(const render::Viewport& viewport) override { return device.SetViewport(viewport); }
    const render::Viewport& GetViewport() const override { return device.GetViewport(); }
    HRESULT SetRenderState(render::RenderState state, u32 value) override { return device.SetRenderState(state, value); }
    HRESULT GetRenderState(render::RenderState state, u32* value) const override {
        return device.GetRenderState(state, value);
    }
    HRESULT SetTexture(const render::Surface* surface) override {
        texture = surface;
        return device.SetTexture(surface);
    }
    void SetWFar(float wFar) override { device.SetWFar(wFar); }
    HRESULT BeginScene() override { return device.BeginScene(); }
    HRESULT EndScene() override { return device.EndScene(); }
    HRESULT DrawPrimitive(render::PrimitiveType type, u32 format, const void* vertices, u32 count, u32 flags) override {
        if (recording && (type == render::D3DPT_TRIANGLEFAN || type == render::D3DPT_TRIANGLELIST) && count >= 3)
            Record(type, static_cast<const render::TLVertex*>(vertices), count);
        return device.DrawPrimitive(type, format, vertices, count, flags);
    }
    HRESULT DrawIndexedPrimitive(render::PrimitiveType type, u32 format, const void* vertices, u32 vertexCount,
                                 const u16* indices, u32 indexCount, u32 flags) override {
        return device.DrawIndexedPrimitive(type, format, vertices, vertexCount, indices, indexCount, flags);
    }
    HRESULT Clear2(u32 count, const render::Rect* rects, u32 flags, u32 colour, float z, u32 stencil) override {
        return device.Clear2(count, rects, flags, colour, z, stencil);
    }

    // The triangles recorded.
    size_t Triangles() const {
        size_t count = 0;
        for (const Batch& b : batches) count += b.triangles.size() / 3;
        return count;
    }

    bool recording = false;
    std::vector<Batch> batches;

private:
    u32 State(render::RenderState state) const {
        u32 value = 0;
        device.GetRenderState(state, &value);
        return value;
    }
    void Record(render::PrimitiveType type, const render::TLVertex* v, u32 count) {
        using namespace render;
        Batch batch;
        batch.texture = texture;
        batch.blend = State(D3DRENDERSTATE_ALPHABLENDENABLE) != 0;
        batch.additive = State(D3DRENDERSTATE_DESTBLEND) == D3DBLEND_ONE;
        batch.zWrite = State(D3DRENDERSTATE_ZWRITEENABLE) != 0;
        batch.fog = State(D3DRENDERSTATE_FOGENABLE) != 0;
        batch.fogColour = State(D3DRENDERSTATE_FOGCOLOR);
        batch.linear = State(D3DRENDERSTATE_TEXTUREMAG) == D3DFILTER_LINEAR;
        if (!batches.empty()) {
            const Batch& last = batches.back();
            if (last.texture == batch.texture && last.blend == batch.blend && last.additive == batch.additive &&
                last.zWrite == batch.zWrite && last.fog == batch.fog && last.fogColour == batch.fogColour &&
                last.linear == batch.linear)
                batch = std::move(batches.back()), batches.pop_back();
        }
        if (type == D3DPT_TRIANGLELIST) {
            batch.triangles.insert(batch.triangles.end(), v, v + count / 3 * 3);
        } else {
            for (u32 i = 2; i < count; i++) {
                batch.triangles.push_back(v[0]);
                batch.triangles.push_back(v[i - 1]);
                batch.triangles.push_back(v[i]);
            }
        }
        batches.push_back(std::move(batch));
    }

    render::Device3D& device;
    const render::Surface* texture = nullptr;
};

// The player's display at a size and a device of its own thread count drawing into the back
// buffer through a recorder, the drawing device from Open until this ends. (The display's
// device has two threads; the run's own device draws into the same target.)
class Screen {
public:
    Screen() = default;
    ~Screen() {
        if (display) D3Ddevice = display;
        recorder.reset();
        device.reset();
        DDReleaseAll();
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool Open(int width, int height, int threads) {
        if (!view3dbench::OpenDisplay(width, height)) return false;
        display = D3Ddevice;
        device = render::CreateSoftwareDevice3D(threads);
        SetParallelThreads(threads);  // the scene's loops get as many
        zBuffer = render::Surface::Create(width, height, render::SurfaceFormat::Z16);
        device->SetRenderTarget(DDSsecondary, zBuffer.get());
        recorder = std::make_unique<RecordingDevice>(*device);
        D3Ddevice = recorder.get();
        return true;
    }

    std::unique_ptr<RecordingDevice> recorder;

private:
    render::Device3D* display = nullptr;
    std::unique_ptr<render::Device3D> device;
    std::unique_ptr<render::Surface> zBuffer;
};

// The recorded batches drawn by llvmpipe into a width x height 5-6-5 buffer cleared to
// clearColour (0xRRGGBB). Make it after the recording: it reads the first texture's texels.
class GlReplay {
public:
    GlReplay(const std::vector<Batch>& recorded, int width, int height, u32 clearColour)
        : batches(recorded), buffer(size_t(width) * size_t(height)), width_(width), height_(height) {
        context = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
        if (!context || !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_SHORT_5_6_5, width, height)) return;
        for (const Batch& b : batches) {
            std::vector<Vertex>& list = vertices.emplace_back();
            for (const render::TLVertex& t : b.triangles) {
                const float w = 1.0f / t.rhw;
                list.push_back({t.sx * w, t.sy * w, t.sz * w, w, u8(t.diffuse >> 16), u8(t.diffuse >> 8), u8(t.diffuse),
                                u8(t.diffuse >> 24), t.tu, t.tv, 1.0f - float(t.specular >> 24) / 255.0f});
            }
        }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        UploadFirstTexture();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        osmesabench::ScreenSpace(width, height);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, 0.0f);
        glFogf(GL_FOG_END, 1.0f);
        glFogi(GL_FOG_COORDINATE_SOURCE, GL_FOG_COORDINATE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_FOG_COORDINATE_ARRAY);
        glClearColor(float(clearColour >> 16 & 255) / 255, float(clearColour >> 8 & 255) / 255,
                     float(clearColour & 255) / 255, 1.0f);
        ok = true;
    }
    ~GlReplay() {
        if (!context) return;
        glDeleteTextures(1, &texture);
        OSMesaDestroyContext(context);
    }
    GlReplay(const GlReplay&) = delete;
    GlReplay& operator=(const GlReplay&) = delete;

    // One whole frame, finished.
    void Frame() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (size_t i = 0; i < batches.size(); i++) {
            const Batch& b = batches[i];
            const std::vector<Vertex>& list = vertices[i];
            if (list.empty()) continue;
            if (b.texture) glEnable(GL_TEXTURE_2D); else glDisable(GL_TEXTURE_2D);
            const GLint filter = b.linear ? GL_LINEAR : GL_NEAREST;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            if (b.blend) glEnable(GL_BLEND); else glDisable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, b.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(b.zWrite ? GL_TRUE : GL_FALSE);
            if (b.fog) {
                const float colour[4] = {float(b.fogColour >> 16 & 255) / 255, float(b.fogColour >> 8 & 255) / 255,
                                         float(b.fogColour & 255) / 255, 1};
                glFogfv(GL_FOG_COLOR, colour);
                glEnable(GL_FOG);
            } else {
                glDisable(GL_FOG);
            }
            glVertexPointer(4, GL_FLOAT, sizeof(Vertex), &list[0].x);
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &list[0].r);
            glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &list[0].s);
            glFogCoordPointer(GL_FLOAT, sizeof(Vertex), &list[0].fog);
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(list.size()));
        }
        glFinish();
    }
    void Dump(const std::string& name) const { replaybench::Dump(name, buffer.data(), width_, height_, true); }

    bool ok = false;

private:
    struct Vertex {
        float x, y, z, w;
        u8 r, g, b, a;
        float s, t;
        float fog;
    };

    // The texels of the first textured batch (a 5-6-5 surface), as GL takes them.
    void UploadFirstTexture() {
        for (const Batch& b : batches) {
            if (!b.texture) continue;
            auto* surface = const_cast<render::Surface*>(b.texture);
            const int w = surface->Width(), h = surface->Height();
            void* bits;
            int pitch;
            if (surface->Lock(nullptr, &bits, &pitch) != DD_OK) return;
            std::vector<u16> texels(size_t(w) * size_t(h));
            for (int y = 0; y < h; y++)
                std::memcpy(&texels[size_t(y) * size_t(w)], static_cast<u8*>(bits) + y * pitch, size_t(w) * 2);
            surface->Unlock();
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texels.data());
            return;
        }
    }

    std::vector<Batch> batches;
    std::vector<std::vector<Vertex>> vertices;
    std::vector<u16> buffer;
    int width_, height_;
    OSMesaContext context = nullptr;
    GLuint texture = 0;
};

// The frame at time of a stage made of args (a benchmark's stage: ok, screen and
// Frame(time)), recorded and handed to llvmpipe while the stage's textures live; null when the
// stage could not be made.
template <class Stage, class... Args>
std::unique_ptr<GlReplay> RecordFrame(float time, int width, int height, u32 clearColour, size_t& triangles,
                                      Args&&... args) {
    Stage stage(std::forward<Args>(args)...);
    if (!stage.ok) return nullptr;
    stage.screen.recorder->recording = true;
    stage.Frame(time);
    triangles = stage.screen.recorder->Triangles();
    return std::make_unique<GlReplay>(stage.screen.recorder->batches, width, height, clearColour);
}

// llvmpipe's side of a benchmark: the recorded frame (null when there is none), drawn once untimed (llvmpipe compiles its shaders for the states on first use),
// then timed; the last frame dumped under dumpName.
inline void TimeReplay(benchmark::State& state, const std::unique_ptr<GlReplay>& replay, size_t triangles,
                       const std::string& dumpName) {
    if (!replay) {
        state.SkipWithError("the frame could not be recorded");
        return;
    }
    if (!replay->ok) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    replay->Frame();
    for (auto _ : state) replay->Frame();
    replay->Dump(dumpName);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawn_triangles"] = double(triangles);
}

// llvmpipe reads LP_NUM_THREADS once per process: the benchmark names say which it had.
inline std::string MesaThreads() {
    const char* env = std::getenv("LP_NUM_THREADS");
    return env ? std::string("LP_NUM_THREADS=") + env : "all_cores";
}

}  // namespace replaybench
