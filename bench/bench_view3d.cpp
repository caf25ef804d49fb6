// The whole 3D path of a view3D command (scene update, camera, transform, lights, culling,
// clipping, projection, the transparent queue, fog, rasterization) on a 640x480 16-bit
// screen, beside Mesa's llvmpipe (through OSMesa) drawing the same screen triangles with the
// same states: the triangles and states our device received in one recorded frame are
// replayed through OpenGL, so llvmpipe's figure is rasterization alone.
//
// Scenes: a textured, gouraud-shaded sphere of 1k, 10k or 50k triangles, filling about half
// the screen, lit by an omni light, a spot light and an ambient light, seen by a keyframed
// camera with a target; variants with the sphere's material 50% transparent (every polygon
// goes through the transparent queue) and with fog. Back faces are culled before they reach
// either rasterizer.
//
// The replay is replaybench.h's. llvmpipe reads LP_NUM_THREADS once per process: run once
// with LP_NUM_THREADS=0 (llvmpipe on the calling thread) and once with LP_NUM_THREADS=2; the
// last line gives the ratios at equal threads.
#include <benchmark/benchmark.h>

#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "base/logbook.h"
#include "lib3dsbench.h"
#include "molt/lookup.h"
#include "molt/moltddrw.h"
#include "render/display.h"
#include "replaybench.h"
#include "timeline/demo.h"
#include "timeline/registry.h"
#include "view3d/view3d.h"
#include "view3dbench.h"

namespace fs = std::filesystem;
using namespace render;
using lib3dsbench::AddKey;

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Variant {
    const char* name;
    int rings, segments;  // 2 x rings x segments triangles
    bool transparent, fog;
};

const Variant kVariants[] = {
    {"1k", 16, 32, false, false},          {"10k", 50, 100, false, false},
    {"50k", 112, 224, false, false},       {"10k_transparent", 50, 100, true, false},
    {"10k_fog", 50, 100, false, true},     {"50k_transparent_fog", 112, 224, true, true},
};

const fs::path& Folder() {
    static const lib3dsbench::ScratchFolder folder("zelt-bench-view3d");
    return folder.path;
}

Lib3dsNode* Node(Lib3dsNode* node, const char* name, int id) {
    std::strcpy(node->name, name);
    node->node_id = Lib3dsWord(id);
    node->parent_id = LIB3DS_NO_PARENT;
    return node;
}

// A sphere of radius 10 about the origin, mapped four times round and twice from pole to pole.
Lib3dsMesh* Sphere(int rings, int segments) {
    Lib3dsMesh* mesh = lib3ds_mesh_new("Sphere");
    lib3ds_matrix_identity(mesh->matrix);
    const int columns = segments + 1;
    const Lib3dsDword points = Lib3dsDword((rings + 1) * columns);
    lib3ds_mesh_new_point_list(mesh, points);
    lib3ds_mesh_new_texel_list(mesh, points);
    for (int r = 0; r <= rings; r++)
        for (int s = 0; s <= segments; s++) {
            const double polar = M_PI * r / rings, azimuth = 2 * M_PI * s / segments;
            float* p = mesh->pointL[r * columns + s].pos;
            p[0] = float(10 * std::sin(polar) * std::cos(azimuth));
            p[1] = float(10 * std::sin(polar) * std::sin(azimuth));
            p[2] = float(10 * std::cos(polar));
            mesh->texelL[r * columns + s][0] = 4.0f * float(s) / float(segments);
            mesh->texelL[r * columns + s][1] = 2.0f * float(r) / float(rings);
        }
    lib3ds_mesh_new_face_list(mesh, Lib3dsDword(2 * rings * segments));
    int f = 0;
    for (int r = 0; r < rings; r++)
        for (int s = 0; s < segments; s++, f += 2) {
            const Lib3dsWord a = Lib3dsWord(r * columns + s), b = Lib3dsWord(a + 1);
            const Lib3dsWord c = Lib3dsWord(a + columns), d = Lib3dsWord(c + 1);
            Lib3dsWord* first = mesh->faceL[f].points;
            Lib3dsWord* second = mesh->faceL[f + 1].points;
            first[0] = a, first[1] = d, first[2] = b;
            second[0] = a, second[1] = c, second[2] = d;
            std::strcpy(mesh->faceL[f].material, "Paint");
            std::strcpy(mesh->faceL[f + 1].material, "Paint");
        }
    return mesh;
}

// 3ds\<variant>.3DS: the sphere, its material, three lights and a camera flying half round it.
void WriteScene(const Variant& v) {
    fs::create_directories(Folder() / "3ds");
    Lib3dsFile* file = lib3ds_file_new();
    file->frames = 100;
    Lib3dsMaterial* paint = lib3ds_material_new();
    std::strcpy(paint->name, "Paint");
    paint->shading = 3;
    paint->diffuse[0] = paint->diffuse[1] = paint->diffuse[2] = 1.0f;
    paint->transparency = v.transparent ? 0.5f : 0.0f;
    std::strcpy(paint->texture1_map.name, "CHECK.PCX");
    paint->texture1_map.percent = 1.0f;
    lib3ds_file_insert_material(file, paint);
    lib3ds_file_insert_mesh(file, Sphere(v.rings, v.segments));
    lib3ds_file_insert_node(file, Node(lib3ds_node_new_object(), "Sphere", 10));

    Lib3dsLight* omni = lib3ds_light_new("Omni");
    lib3ds_file_insert_light(file, omni);
    Lib3dsNode* omniNode = Node(lib3ds_node_new_light(), "Omni", 1);
    AddKey(omniNode->data.light.pos_track, 0, 30, -30, 30);
    AddKey(omniNode->data.light.col_track, 0, 0.6f, 0.55f, 0.5f);
    lib3ds_file_insert_node(file, omniNode);
    Lib3dsLight* spot = lib3ds_light_new("Spot");
    spot->spot_light = 1;
    lib3ds_file_insert_light(file, spot);
    Lib3dsNode* spotNode = Node(lib3ds_node_new_light(), "Spot", 2);
    AddKey(spotNode->data.light.pos_track, 0, -30, -40, 20);
    AddKey(spotNode->data.light.col_track, 0, 0.2f, 0.3f, 0.6f);
    AddKey(spotNode->data.light.hotspot_track, 0, 30);
    AddKey(spotNode->data.light.falloff_track, 0, 50);
    lib3ds_file_insert_node(file, spotNode);
    Lib3dsNode* aim = Node(lib3ds_node_new_spot(), "Spot", 3);
    AddKey(aim->data.spot.pos_track, 0, 0, 0, 0);
    lib3ds_file_insert_node(file, aim);
    Lib3dsNode* ambient = Node(lib3ds_node_new_ambient(), "$AMBIENT$", 4);
    AddKey(ambient->data.ambient.col_track, 0, 0.1f, 0.1f, 0.1f);
    lib3ds_file_insert_node(file, ambient);

    lib3ds_file_insert_camera(file, lib3ds_camera_new("Camera"));
    Lib3dsNode* camera = Node(lib3ds_node_new_camera(), "Camera", 5);
    AddKey(camera->data.camera.pos_track, 0, 0, -30, 8);
    AddKey(camera->data.camera.pos_track, 100, 30, 0, -8);
    AddKey(camera->data.camera.fov_track, 0, 60);
    lib3ds_file_insert_node(file, camera);
    Lib3dsNode* target = Node(lib3ds_node_new_target(), "Camera", 6);
    AddKey(target->data.target.pos_track, 0, 0, 0, 0);
    lib3ds_file_insert_node(file, target);

    const fs::path path = Folder() / "3ds" / (std::string(v.name) + ".3DS");
    lib3ds_file_save(file, path.c_str());
    lib3ds_file_free(file);
}

// textures\CHECK.PCX: 256x256, 8-bit paletted (no alpha, so the material stays opaque), a
// checker board with a shaded ramp in each square.
void WriteTexture() {
    fs::create_directories(Folder() / "textures");
    std::string pcx(128, '\0');
    pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;
    pcx[8] = pcx[10] = char(255);  // xmax, ymax 255
    pcx[65] = 1;                   // planes
    pcx[66] = 0, pcx[67] = 1;      // 256 bytes per line
    pcx[68] = 1;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const int index = (((x >> 5) ^ (y >> 5)) & 1) * 128 + ((x + y) & 31) * 4;
            if (index >= 0xC0) pcx += char(0xC1);
            pcx += char(index);
        }
    pcx += char(12);
    for (int i = 0; i < 256; i++) {
        const int shade = i & 127, light = i >> 7;
        pcx += char(light ? 120 + shade : 60 + shade / 2);
        pcx += char(light ? 110 + shade : 40 + shade / 3);
        pcx += char(light ? 60 + shade / 2 : 90 + shade);
    }
    std::ofstream(Folder() / "textures" / "CHECK.PCX", std::ios::binary) << pcx;
}

// The player's display at 640x480, the scene files served from the scratch folder, and a
// view3D command showing the variant's scene.
class Stage {
public:
    Stage(const Variant& v, int threads) {
        SetLogObserver([](std::string_view line) { if (std::getenv("ZELT_BENCH_LOG")) std::fprintf(stderr, "%.*s\n", int(line.size()), line.data()); });
        WriteScene(v);
        WriteTexture();
        ClearOpeners();
        const std::string prefix = Folder().string() + "/";
        RegisterOpener([prefix](const char* name, int) { return OpenDiskFile(prefix.c_str(), name); });
        ok = ZELTinit() && ZELT2extendedInit() && screen.Open(kWidth, kHeight, threads);
        if (!ok) return;
        const std::string body = std::string("use \"") + v.name + "\"; frames linear 0 to 100; camera \"Camera\";" +
                                 (v.fog ? " fog (0.3, 0.35, 0.45) ranged 0.9, 1;" : "") + " draw all; }";
        std::ofstream(Folder() / "body.zs") << body;
        view = std::make_unique<cZELTview3D>(&demo);
        ok = view3dbench::LoadBody(*view, "body.zs");
    }
    ~Stage() {
        view.reset();
        FreeCommandRegistries();
        ClearOpeners();
        SetLogObserver({});
    }
    // One frame at the command's local time rel (0..1).
    bool Frame(float rel) {
        D3Ddevice->Clear2(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
        return view->Work(rel, rel, 0) == 1;
    }
    bool ok = false;
    replaybench::Screen screen;

private:
    cZELTdemo demo;
    std::unique_ptr<cZELTview3D> view;
};

void BM_Ours(benchmark::State& state, const Variant* v, int threads) {
    Stage stage(*v, threads);
    if (!stage.ok) {
        state.SkipWithError("the scene or the view3D body did not load");
        return;
    }
    stage.Frame(0.0f);  // textures, queue and device threads warmed up before timing
    float rel = 0;
    for (auto _ : state) {
        if (!stage.Frame(rel)) state.SkipWithError("a frame failed");
        rel = rel >= 1.0f ? 0.0f : rel + 0.01f;
    }
    // The frame llvmpipe replays, recorded to count what it draws.
    stage.screen.recorder->recording = true;
    stage.Frame(0.5f);
    replaybench::DumpScreen(std::string(v->name) + "-ours-" + std::to_string(threads), kWidth, kHeight);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawn_triangles"] = double(stage.screen.recorder->Triangles());
}

void BM_Llvmpipe(benchmark::State& state, const Variant* v) {
    // The frame at the middle of the flight, as our device received it, and its texture.
    size_t triangles = 0;
    const std::unique_ptr<replaybench::GlReplay> replay =
        replaybench::RecordFrame<Stage>(0.5f, kWidth, kHeight, 0x102030, triangles, *v, 1);
    replaybench::TimeReplay(state, replay, triangles, std::string(v->name) + "-llvmpipe");
}

int Register() {
    const std::string mesaThreads = replaybench::MesaThreads();
    for (const Variant& v : kVariants) {
        const std::string name = v.name;
        benchmark::RegisterBenchmark((name + "/ours/1thread").c_str(), BM_Ours, &v, 1)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((name + "/ours/2threads").c_str(), BM_Ours, &v, 2)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((name + "/llvmpipe/" + mesaThreads).c_str(), BM_Llvmpipe, &v)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    return 0;
}
const int kRegistered = Register();

}  // namespace

int main(int argc, char** argv) { return osmesabench::RunWithRatios(argc, argv); }
