// The software rasterizer against Mesa's llvmpipe (through OSMesa) on five workloads at
// 640x480 in 16-bit 5-6-5, each drawing the same triangles with the same states:
//   mesh:     10,000 textured, gouraud, z-buffered triangles of a displaced grid
//   blend8:   a full-screen textured quad drawn 8 times with alpha blending
//   additive: 5,000 small additive textured triangles
//   fogz24, fogw: two frames as the 3D scene drawer makes them: the mesh with vertex fog over
//             a 24+8-bit z-buffer (fogz24) or a 24+8-bit w-buffer (fogw), then 300
//             transparent triangles tested against the depth without writing it.
// Ours runs with the pixel loops chosen at run time (no suffix) and with each family the
// processor runs: sixteen pixels a step ("avx512"), four ("avx2") and the pair loops alone
// ("pairs"), the loops of processors without AVX2.
// Both clear colour (and depth for the mesh) every frame and finish drawing before the
// frame counts. Texture: 256x256 5-6-5, bilinear, wrap; texture blend modulate; dithering
// off; culling off; perspective correction on for the mesh, off (w = 1) for the rest.
//
// States that cannot be made equal:
//   - pixel centres: ours at integer coordinates, GL's at half-integers; GL gets an ortho
//     projection shifted by half a pixel so both cover the same pixels;
//   - colours: GL interpolates them perspective-correctly in the mesh, ours linearly;
//   - bilinear weights and blend rounding differ in the last bit;
//   - llvmpipe keeps its own texture layout and depth format (16 or 24+8 bits requested);
//   - fog: GL gets each vertex's visibility as a fog coordinate under linear fog from 0 to 1
//     (the same blend towards the fog colour) and interpolates it perspective-correctly;
//   - GL has no w-buffer: fogw tests its 24-bit z there, which orders these triangles alike.
//
// The fill ceiling (`<workload>/ceiling/1thread` and `/2threads`) is what no renderer can beat
// on this machine: per frame the colour buffer and the depth buffer the workload clears
// written once, and its texture read once. A last line gives each of ours as a multiple of it.
//
// llvmpipe reads LP_NUM_THREADS once per process, so run the program once with
// LP_NUM_THREADS=0 (one thread) and once with LP_NUM_THREADS=2; the Mesa results carry the
// setting in their name. Ours runs with one and with two threads in every run; the last lines
// give the ratios at equal threads.
#define GL_GLEXT_PROTOTYPES 1
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "osmesabench.h"
#include "render/display.h"
#include "render/rasterizer.h"
#include "render/render3d.h"

namespace {

using render::TLVertex;

constexpr int kWidth = 640, kHeight = 480, kTex = 256;

// Small deterministic generator so both renderers get the same scene.
struct Random {
    u32 state = 12345;
    float Next() {
        state = state * 1103515245u + 12345u;
        return float(state >> 8 & 0xFFFF) / 65535.0f;
    }
};

constexpr int kWorkloads = 5;
const char* const kNames[kWorkloads] = {"mesh", "blend8", "additive", "fogz24", "fogw"};

struct Workload {
    std::vector<TLVertex> vertices;  // triangle list
    bool depth = false, blend = false, additive = false, perspective = false;
    int passes = 1;                  // times the list is drawn per frame
    // Vertex fog, the depth format, w-buffering, and transparent triangles drawn after the
    // list with blending and the depth tested but not written.
    bool fog = false, wBuffer = false;
    render::SurfaceFormat depthFormat = render::SurfaceFormat::Z16;
    std::vector<TLVertex> transparent;
};

u32 Argb(u32 a, u32 r, u32 g, u32 b) { return a << 24 | r << 16 | g << 8 | b; }

Workload MakeMesh() {
    Workload w;
    w.depth = w.perspective = true;
    constexpr int cols = 100, rows = 50;  // 2 x 100 x 50 = 10,000 triangles
    Random rnd;
    std::vector<TLVertex> grid((cols + 1) * (rows + 1));
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= cols; ++i) {
            TLVertex& v = grid[j * (cols + 1) + i];
            const float jitterX = (i > 0 && i < cols) ? (rnd.Next() - 0.5f) * 3.0f : 0.0f;
            const float jitterY = (j > 0 && j < rows) ? (rnd.Next() - 0.5f) * 3.0f : 0.0f;
            v.sx = 10.0f + i * 6.2f + jitterX;
            v.sy = 8.0f + j * 9.3f + jitterY;
            const float depth = 2.0f + std::sin(i * 0.2f) * std::cos(j * 0.3f) + j * 0.05f;
            v.rhw = 1.0f / depth;
            v.sz = 1.0f - v.rhw;
            v.diffuse = Argb(255, 128 + u32(rnd.Next() * 127), 128 + u32(rnd.Next() * 127), 128 + u32(rnd.Next() * 127));
            v.specular = Argb(255, 0, 0, 0);
            v.tu = i / 25.0f;
            v.tv = j / 12.5f;
        }
    }
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            const TLVertex& a = grid[j * (cols + 1) + i];
            const TLVertex& b = grid[j * (cols + 1) + i + 1];
            const TLVertex& c = grid[(j + 1) * (cols + 1) + i];
            const TLVertex& d = grid[(j + 1) * (cols + 1) + i + 1];
            w.vertices.insert(w.vertices.end(), {a, b, c, b, d, c});
        }
    }
    return w;
}

Workload MakeBlend8() {
    Workload w;
    w.blend = true;
    w.passes = 8;
    auto corner = [](float x, float y, float u, float v) {
        TLVertex t{};
        t.sx = x, t.sy = y, t.sz = 0.5f, t.rhw = 1.0f;
        t.diffuse = Argb(128, 255, 255, 255);
        t.specular = Argb(255, 0, 0, 0);
        t.tu = u, t.tv = v;
        return t;
    };
    const TLVertex a = corner(0, 0, 0, 0), b = corner(kWidth, 0, 2.5f, 0), c = corner(0, kHeight, 0, 1.875f),
                   d = corner(kWidth, kHeight, 2.5f, 1.875f);
    w.vertices = {a, b, c, b, d, c};
    return w;
}

// Corner i of a triangle around (cx, cy), at `angle` and `size` from it; texture (0,0), (1,0), (0,1).
TLVertex TriangleCorner(float cx, float cy, float size, float angle, int i) {
    TLVertex t{};
    t.sx = cx + std::cos(angle) * size;
    t.sy = cy + std::sin(angle) * size;
    t.tu = i == 1 ? 1.0f : 0.0f;
    t.tv = i == 2 ? 1.0f : 0.0f;
    return t;
}

Workload MakeAdditive() {
    Workload w;
    w.blend = w.additive = true;
    Random rnd;
    for (int k = 0; k < 5000; ++k) {
        const float cx = 8 + rnd.Next() * (kWidth - 16), cy = 8 + rnd.Next() * (kHeight - 16);
        const float size = 4.0f + rnd.Next() * 8.0f;
        for (int i = 0; i < 3; ++i) {
            TLVertex t = TriangleCorner(cx, cy, size, rnd.Next() * 0.5f + i * 2.1f, i);
            t.sz = 0.5f, t.rhw = 1.0f;
            t.diffuse = Argb(96 + u32(rnd.Next() * 159), u32(rnd.Next() * 255), u32(rnd.Next() * 255), 255);
            t.specular = Argb(255, 0, 0, 0);
            w.vertices.push_back(t);
        }
    }
    return w;
}

// The mesh with fog growing with the distance (1/rhw from 1.5 to 4.5) and transparent
// triangles over it.
Workload MakeFogScene(bool wBuffer) {
    Workload w = MakeMesh();
    w.fog = true, w.wBuffer = wBuffer;
    w.depthFormat = render::SurfaceFormat::Z24S8;
    for (TLVertex& v : w.vertices) {
        const float distance = 1.0f / v.rhw, visible = std::min(std::max((4.5f - distance) / 3.0f, 0.0f), 1.0f);
        v.specular = u32(visible * 255.0f) << 24;
    }
    Random rnd;
    for (int k = 0; k < 300; ++k) {
        const float cx = rnd.Next() * kWidth, cy = rnd.Next() * kHeight, size = 20.0f + rnd.Next() * 40.0f;
        const float distance = 1.2f + rnd.Next() * 3.5f;
        for (int i = 0; i < 3; ++i) {
            TLVertex t = TriangleCorner(cx, cy, size, rnd.Next() * 0.5f + i * 2.1f, i);
            t.rhw = 1.0f / distance;
            t.sz = 1.0f - t.rhw;
            t.diffuse = Argb(128, 255, u32(rnd.Next() * 255), u32(rnd.Next() * 255));
            t.specular = Argb(200, 0, 0, 0);
            w.transparent.push_back(t);
        }
    }
    return w;
}

std::vector<u16> MakeTexture() {
    std::vector<u16> texels(kTex * kTex);
    for (int y = 0; y < kTex; ++y)
        for (int x = 0; x < kTex; ++x) {
            const u32 r = (x ^ y) & 31, g = (x * 2 + y) & 63, b = ((x + y) >> 3) & 31;
            texels[y * kTex + x] = u16(r << 11 | g << 5 | b);
        }
    return texels;
}

// With ZELT_BENCH_DUMP=DIR set, the last frame of each run is written there as a PPM so the
// two renderers' pictures can be compared.
void Dump(const std::string& name, const u16* pixels, int pitchPixels, bool bottomUp) {
    const char* dir = std::getenv("ZELT_BENCH_DUMP");
    if (!dir) return;
    std::string path = std::string(dir) + "/" + name + ".ppm";
    for (char& c : path)
        if (c == '=') c = '_';
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6 %d %d 255\n", kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const u16 p = pixels[(bottomUp ? kHeight - 1 - y : y) * pitchPixels + x];
            const u8 rgb[3] = {u8((p >> 11) << 3), u8((p >> 5 & 63) << 2), u8((p & 31) << 3)};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

const Workload& GetWorkload(int index) {
    static const Workload workloads[kWorkloads] = {MakeMesh(), MakeBlend8(), MakeAdditive(), MakeFogScene(false),
                                                   MakeFogScene(true)};
    return workloads[index];
}

// --- ours -------------------------------------------------------------------------------

void BM_Ours(benchmark::State& state, int index, int threads, render::LoopFamily family, const std::string& suffix) {
    const Workload& w = GetWorkload(index);
    render::LimitLoopFamily(family);
    auto target = render::Surface::Create(kWidth, kHeight, render::SurfaceFormat::Rgb565);
    auto zbuffer = render::Surface::Create(kWidth, kHeight, w.depthFormat);
    auto texture = render::Surface::Create(kTex, kTex, render::SurfaceFormat::Rgb565);
    const std::vector<u16> texels = MakeTexture();
    void* bits;
    int pitch;
    texture->Lock(nullptr, &bits, &pitch);
    for (int y = 0; y < kTex; ++y)
        std::copy_n(&texels[y * kTex], kTex, reinterpret_cast<u16*>(static_cast<u8*>(bits) + y * pitch));
    texture->Unlock();

    const std::unique_ptr<render::Device3D> owner = render::CreateSoftwareDevice3D(threads);
    render::Device3D& device = *owner;
    device.SetRenderTarget(target.get(), zbuffer.get());
    using namespace render;
    device.SetRenderState(D3DRENDERSTATE_ZENABLE, !w.depth ? D3DZB_FALSE : w.wBuffer ? D3DZB_USEW : D3DZB_TRUE);
    device.SetWFar(5.0f);
    device.SetRenderState(D3DRENDERSTATE_FOGENABLE, w.fog);
    device.SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0xFF8090A0);
    device.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, w.depth);
    device.SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    device.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device.SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    device.SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    device.SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR);
    device.SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
    device.SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, w.perspective);
    device.SetRenderState(D3DRENDERSTATE_DITHERENABLE, 0);
    device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, w.blend);
    device.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device.SetRenderState(D3DRENDERSTATE_DESTBLEND, w.additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
    device.SetTexture(texture.get());
    for (auto _ : state) {
        device.BeginScene();
        device.Clear2(0, nullptr, D3DCLEAR_TARGET | (w.depth ? u32(D3DCLEAR_ZBUFFER) : 0u), 0xFF203040, 1.0f, 0);
        for (int pass = 0; pass < w.passes; ++pass)
            device.DrawPrimitive(D3DPT_TRIANGLELIST, kVertexFormatTL2, w.vertices.data(), u32(w.vertices.size()));
        if (!w.transparent.empty()) {
            device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
            device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
            device.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
            device.DrawPrimitive(D3DPT_TRIANGLELIST, kVertexFormatTL2, w.transparent.data(), u32(w.transparent.size()));
            device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, w.blend);
            device.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
        }
        device.EndScene();
    }
    render::LimitLoopFamily(render::LoopFamily::Avx512);
    Dump(std::string(kNames[index]) + "-ours-" + std::to_string(threads) + suffix,
         reinterpret_cast<const u16*>(target->Memory()), target->Pitch() / 2, false);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// --- the fill ceiling -------------------------------------------------------------------

// Each thread writes its rows of both buffers and reads its share of the texture: the bytes
// a frame cannot do without, at the speed of memset and of plain wide loads.
void BM_Ceiling(benchmark::State& state, int index, int threads) {
    const Workload& w = GetWorkload(index);
    const size_t depthBytes = !w.depth ? 0 : w.depthFormat == render::SurfaceFormat::Z16 ? 2 : 4;
    std::vector<u16> colour(size_t(kWidth) * kHeight);
    std::vector<u8> depth(size_t(kWidth) * kHeight * depthBytes);
    const std::vector<u16> texels = MakeTexture();
    const size_t blocks = texels.size() / 8;  // 16 bytes each
    __m128i sums[2] = {};
    SetParallelThreads(threads);
    for (auto _ : state) {
        ParallelFor(kHeight, kHeight / threads, [&](size_t y0, size_t y1) {
            std::memset(&colour[y0 * kWidth], 0, (y1 - y0) * kWidth * 2);
            if (depthBytes) std::memset(&depth[y0 * kWidth * depthBytes], 0xFF, (y1 - y0) * kWidth * depthBytes);
            // Four 16-byte loads a step into four sums, so that the adds never wait on each other.
            const auto* texture = reinterpret_cast<const __m128i*>(texels.data());
            __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
            for (size_t i = blocks * y0 / kHeight; i < blocks * y1 / kHeight; i += 4) {
                a = _mm_add_epi64(a, _mm_loadu_si128(texture + i));
                b = _mm_add_epi64(b, _mm_loadu_si128(texture + i + 1));
                c = _mm_add_epi64(c, _mm_loadu_si128(texture + i + 2));
                d = _mm_add_epi64(d, _mm_loadu_si128(texture + i + 3));
            }
            __m128i& sum = sums[y0 == 0 ? 0 : 1];
            sum = _mm_add_epi64(sum, _mm_add_epi64(_mm_add_epi64(a, b), _mm_add_epi64(c, d)));
        });
        benchmark::DoNotOptimize(colour.data());
        benchmark::DoNotOptimize(depth.data());
        benchmark::ClobberMemory();
    }
    SetParallelThreads(1);
    benchmark::DoNotOptimize(sums);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// --- llvmpipe ---------------------------------------------------------------------------

struct GlVertex {
    float x, y, z, w;
    u8 r, g, b, a;
    float s, t;
    float fog;  // 1 - visibility: linear fog from 0 to 1 keeps the visibility as the factor
};

std::vector<GlVertex> GlVertices(const std::vector<TLVertex>& list, bool perspective) {
    std::vector<GlVertex> vertices;
    for (const TLVertex& v : list) {
        // Homogeneous position with w = 1/rhw gives perspective-correct texturing.
        const float cw = perspective ? 1.0f / v.rhw : 1.0f;
        vertices.push_back({v.sx * cw, v.sy * cw, v.sz * cw, cw, u8(v.diffuse >> 16), u8(v.diffuse >> 8), u8(v.diffuse),
                            u8(v.diffuse >> 24), v.tu, v.tv, 1.0f - float(v.specular >> 24) / 255.0f});
    }
    return vertices;
}

void GlPointers(const std::vector<GlVertex>& vertices) {
    glVertexPointer(4, GL_FLOAT, sizeof(GlVertex), &vertices[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GlVertex), &vertices[0].r);
    glTexCoordPointer(2, GL_FLOAT, sizeof(GlVertex), &vertices[0].s);
    glFogCoordPointer(GL_FLOAT, sizeof(GlVertex), &vertices[0].fog);
}

void BM_Mesa(benchmark::State& state, int index) {
    const Workload& w = GetWorkload(index);
    const bool z24 = w.depthFormat == render::SurfaceFormat::Z24S8;
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGB_565, z24 ? 24 : 16, z24 ? 8 : 0, 0, nullptr);
    if (!context) {
        state.SkipWithError("OSMesaCreateContextExt(OSMESA_RGB_565) failed");
        return;
    }
    std::vector<u16> buffer(kWidth * kHeight);
    if (!OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_SHORT_5_6_5, kWidth, kHeight)) {
        OSMesaDestroyContext(context);
        state.SkipWithError("OSMesaMakeCurrent failed");
        return;
    }
    const std::vector<GlVertex> vertices = GlVertices(w.vertices, w.perspective);
    const std::vector<GlVertex> transparent = GlVertices(w.transparent, w.perspective);
    const std::vector<u16> texels = MakeTexture();
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kTex, kTex, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    osmesabench::ScreenSpace(kWidth, kHeight);
    if (w.depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    if (w.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, w.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    if (w.fog) {
        const float colour[4] = {0x80 / 255.0f, 0x90 / 255.0f, 0xA0 / 255.0f, 1.0f};
        glFogfv(GL_FOG_COLOR, colour);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, 0.0f);
        glFogf(GL_FOG_END, 1.0f);
        glFogi(GL_FOG_COORDINATE_SOURCE, GL_FOG_COORDINATE);
        glEnable(GL_FOG);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_FOG_COORDINATE_ARRAY);
    glClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f, 1.0f);
    glClearDepth(1.0);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | (w.depth ? GL_DEPTH_BUFFER_BIT : 0));
        GlPointers(vertices);
        for (int pass = 0; pass < w.passes; ++pass) glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
        if (!transparent.empty()) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            GlPointers(transparent);
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(transparent.size()));
            if (!w.blend) glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        glFinish();
    }
    Dump(std::string(kNames[index]) + "-llvmpipe", buffer.data(), kWidth, true);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    glDeleteTextures(1, &texture);
    OSMesaDestroyContext(context);
}

// Each family's name as the benchmarks' suffix.
const char* FamilyName(render::LoopFamily family) {
    switch (family) {
    case render::LoopFamily::Pairs: return "pairs";
    case render::LoopFamily::Avx2: return "avx2";
    default: return "avx512";
    }
}

int Register() {
    const render::LoopFamily widest = render::WidestLoopFamily();
    benchmark::AddCustomContext("pixel loops", widest == render::LoopFamily::Avx512 ? "sixteen a step (AVX-512), pairs for the rest"
                                               : widest == render::LoopFamily::Avx2 ? "wide (AVX2), pairs for the rest"
                                                                                    : "pairs (SSE2)");
    const char* env = std::getenv("LP_NUM_THREADS");
    const std::string mesaThreads = env ? std::string("LP_NUM_THREADS=") + env : "all_cores";
    // Without a suffix the family chosen at run time; with one, each family the processor runs.
    std::vector<std::pair<render::LoopFamily, std::string>> families{{widest, ""}};
    for (render::LoopFamily f : {render::LoopFamily::Avx512, render::LoopFamily::Avx2, render::LoopFamily::Pairs})
        if (f <= widest) families.emplace_back(f, std::string("/") + FamilyName(f));
    for (int i = 0; i < kWorkloads; ++i) {
        for (int threads : {1, 2})
            for (const auto& [family, suffix] : families) {
                const std::string name = std::string(kNames[i]) + "/ours/" + (threads == 1 ? "1thread" : "2threads") + suffix;
                std::string dumpSuffix = suffix;
                std::replace(dumpSuffix.begin(), dumpSuffix.end(), '/', '-');
                benchmark::RegisterBenchmark(name.c_str(), BM_Ours, i, threads, family, dumpSuffix)->Unit(benchmark::kMillisecond)->UseRealTime();
            }
        for (int threads : {1, 2})
            benchmark::RegisterBenchmark((std::string(kNames[i]) + "/ceiling/" + (threads == 1 ? "1thread" : "2threads")).c_str(),
                                         BM_Ceiling, i, threads)
                ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((std::string(kNames[i]) + "/llvmpipe/" + mesaThreads).c_str(), BM_Mesa, i)
                ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    return 0;
}
const int kRegistered = Register();

}  // namespace

int main(int argc, char** argv) { return osmesabench::RunWithRatios(argc, argv); }
