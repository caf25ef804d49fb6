// 3D scenes: loading .3DS files (ours beside lib3ds's reader) and the per-frame cost of
// update + transform + illuminate for a 50,000-vertex scene with four lights, beside lib3ds
// evaluating the same file's node matrices.
#include <benchmark/benchmark.h>

#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/matrix.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine3d/loaders/file3ds.h"
#include "engine3d/model/mesh3d.h"
#include "lib3dsbench.h"
#include "molt/lookup.h"

namespace fs = std::filesystem;
using lib3dsbench::AddKey;

namespace {

// Built once, on the first call, as a function-local static; both generated scenes are saved in
// this folder and later served from it.
const fs::path& Folder() {
    static const lib3dsbench::ScratchFolder folder("zelt-bench-scene3d");
    return folder.path;
}

// 159 x 159 vertices: 25,281 vertices and 49,928 triangles, within the format's 65,535.
constexpr int kGridSide = 159;

// A side x side grid of vertices on a wave, two triangles per cell.
Lib3dsMesh* Grid(const char* name, int side) {
    Lib3dsMesh* mesh = lib3ds_mesh_new(name);
    lib3ds_matrix_identity(mesh->matrix);
    // Vertex (x, y) sits at index y * side + x with height ((7x + 3y) mod 11) / 10, so heights
    // stay between 0 and 1.0; for example x = 1, y = 2 gives 13 mod 11 = 2, a height of 0.2.
    lib3ds_mesh_new_point_list(mesh, Lib3dsDword(side * side));
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            float* p = mesh->pointL[y * side + x].pos;
            p[0] = float(x), p[1] = float(y), p[2] = float((x * 7 + y * 3) % 11) * 0.1f;
        }
    const int cells = side - 1;
    // Each of the (side - 1)² cells gets two faces: for side 159 that is 158 * 158 * 2 = 49,928
    // faces.
    lib3ds_mesh_new_face_list(mesh, Lib3dsDword(cells * cells * 2));
    for (int y = 0, f = 0; y < cells; y++)
        for (int x = 0; x < cells; x++, f += 2) {
            // a is the cell's corner, b the next vertex along x, c the one below on the next row,
            // d the diagonal; for cell (0, 0) these are 0, 1, 159 and 160. The largest index, 159
            // * 159 - 1 = 25,280, still fits in a Lib3dsWord.
            Lib3dsWord a = Lib3dsWord(y * side + x), b = Lib3dsWord(a + 1), c = Lib3dsWord(a + side), d = Lib3dsWord(c + 1);
            Lib3dsWord* first = mesh->faceL[f].points;
            Lib3dsWord* second = mesh->faceL[f + 1].points;
            // Both triangles share the diagonal a-d and go round in the same order, so the whole
            // grid has one winding.
            first[0] = a, first[1] = b, first[2] = d;
            second[0] = a, second[1] = d, second[2] = c;
            // The face material name must match the "Paint" material that WriteScene inserts, or
            // the faces would name a material that is not in the file.
            std::strcpy(mesh->faceL[f].material, "Paint");
            std::strcpy(mesh->faceL[f + 1].material, "Paint");
        }
    return mesh;
}

// Grid mesh nodes moving on two keys, and with four lights (two omni, a spot and its target,
// an ambient light) when asked.
std::string WriteScene(const char* fileName, int grids, bool lights) {
    Lib3dsFile* file = lib3ds_file_new();
    // The scene runs 100 frames, matching the last key at frame 100 and the range the frame
    // benchmarks sweep.
    file->frames = 100;
    Lib3dsMaterial* paint = lib3ds_material_new();
    std::strcpy(paint->name, "Paint");
    paint->shading = 3;
    lib3ds_file_insert_material(file, paint);
    for (int i = 0; i < grids; i++) {
        const std::string name = "Grid" + std::to_string(i);
        lib3ds_file_insert_mesh(file, Grid(name.c_str(), kGridSide));
        Lib3dsNode* grid = lib3ds_node_new_object();
        std::strcpy(grid->name, name.c_str());
        // Grid node ids start at 10 so they never collide with the light, spot target and ambient
        // ids 1 to 5.
        grid->node_id = Lib3dsWord(10 + i);
        grid->parent_id = LIB3DS_NO_PARENT;
        // Grid i starts at x = 200i and moves to (200i + 10, 20, 5) by frame 100; a grid is 158
        // units wide, so grids placed 200 apart do not overlap.
        AddKey(grid->data.object.pos_track, 0, float(200 * i), 0, 0);
        AddKey(grid->data.object.pos_track, 100, float(200 * i + 10), 20, 5);
        AddKey(grid->data.object.scl_track, 0, 1, 1, 1);
        lib3ds_file_insert_node(file, grid);
    }
    if (lights) {
        const char* names[3] = {"OmniA", "OmniB", "Spot"};
        for (int i = 0; i < 3; i++) {
            Lib3dsLight* light = lib3ds_light_new(names[i]);
            // Only the third light, "Spot", is a spotlight; the first two are omni lights.
            light->spot_light = i == 2;
            lib3ds_file_insert_light(file, light);
            Lib3dsNode* node = lib3ds_node_new_light();
            std::strcpy(node->name, names[i]);
            node->node_id = Lib3dsWord(i + 1);
            node->parent_id = LIB3DS_NO_PARENT;
            AddKey(node->data.light.pos_track, 0, float(50 * i), 100, 80);
            AddKey(node->data.light.pos_track, 100, 100, float(50 * i), 60);
            AddKey(node->data.light.col_track, 0, 0.5f, 0.4f, 0.3f);
            lib3ds_file_insert_node(file, node);
        }
        // The Spot light node inserted just above is found by name, so that it can be given a
        // single hotspot key of 30 and a single falloff key of 60.
        Lib3dsLightData& spot = lib3ds_file_node_by_name(file, "Spot", LIB3DS_LIGHT_NODE)->data.light;
        Lib3dsLin1Key* hot = lib3ds_lin1_key_new();
        hot->value = 30;
        lib3ds_lin1_track_insert(&spot.hotspot_track, hot);
        Lib3dsLin1Key* fall = lib3ds_lin1_key_new();
        fall->value = 60;
        lib3ds_lin1_track_insert(&spot.falloff_track, fall);
        // The spot's target node reuses the name "Spot", takes id 4 and stays fixed at (100, 100,
        // 0).
        Lib3dsNode* aim = lib3ds_node_new_spot();
        std::strcpy(aim->name, "Spot");
        aim->node_id = 4;
        aim->parent_id = LIB3DS_NO_PARENT;
        AddKey(aim->data.spot.pos_track, 0, 100, 100, 0);
        lib3ds_file_insert_node(file, aim);
        // The ambient node carries one dark grey colour key at frame 0.
        Lib3dsNode* ambient = lib3ds_node_new_ambient();
        std::strcpy(ambient->name, "$AMBIENT$");
        ambient->node_id = 5;
        ambient->parent_id = LIB3DS_NO_PARENT;
        AddKey(ambient->data.ambient.col_track, 0, 0.1f, 0.1f, 0.1f);
        lib3ds_file_insert_node(file, ambient);
    }
    const fs::path path = Folder() / fileName;
    lib3ds_file_save(file, path.c_str());
    lib3ds_file_free(file);
    return path.string();
}

// Replaces every registered opener with one that looks each name up inside the folder; the "/"
// separator is appended here, so callers pass bare file names.
void ServeFrom(const fs::path& folder) {
    ClearOpeners();
    const std::string prefix = folder.string() + "/";
    RegisterOpener([prefix](const char* name, int) { return OpenDiskFile(prefix.c_str(), name); });
}

// The largest .3DS of the corpus beside the checkout, or empty.
fs::path LargestCorpusScene() {
    // The path stays empty when the corpus folder is missing or holds no entries, and the
    // benchmarks below treat that as a reason to skip.
    fs::path best;
    const fs::path dir = fs::path(ZELT_CORPUS_DIR) / "3ds";
    if (!fs::is_directory(dir)) return best;
    for (const auto& entry : fs::directory_iterator(dir))
        if (best.empty() || entry.file_size() > fs::file_size(best)) best = entry.path();
    return best;
}

void LoadOurs(benchmark::State& state, const fs::path& path) {
    if (path.empty()) {
        state.SkipWithError("../shared/corpus absent");
        return;
    }
    // The opener is pointed at the file's own folder, so c3DSfile::load receives only the file
    // name.
    ServeFrom(path.parent_path());
    const std::string name = path.filename().string();
    for (auto _ : state) {
        c3DSfile file;
        if (!file.load(name.c_str())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(file.root.get());
    }
    // Bytes processed are the iteration count times the file size, so the report shows load
    // throughput.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(path)));
}

void LoadLib3ds(benchmark::State& state, const fs::path& path) {
    if (path.empty()) {
        state.SkipWithError("../shared/corpus absent");
        return;
    }
    for (auto _ : state) {
        // lib3ds opens the full path itself and does not go through the registered openers.
        Lib3dsFile* file = lib3ds_file_load(path.c_str());
        benchmark::DoNotOptimize(file);
        lib3ds_file_free(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(path)));
}

const fs::path& TriangleScene() {
    // Written once, on first use: one grid and no lights, giving 49,928 triangles.
    static const fs::path path = WriteScene("tri50k.3ds", 1, false);
    return path;
}

const fs::path& VertexScene() {
    // Two grids of 25,281 vertices each, plus the lights.
    static const fs::path path = WriteScene("vert50k.3ds", 2, true);  // 50,562 vertices
    return path;
}

void BM_LoadCorpusLargest(benchmark::State& state) { LoadOurs(state, LargestCorpusScene()); }
void BM_LoadCorpusLargestLib3ds(benchmark::State& state) { LoadLib3ds(state, LargestCorpusScene()); }
void BM_Load50kTriangles(benchmark::State& state) { LoadOurs(state, TriangleScene()); }
void BM_Load50kTrianglesLib3ds(benchmark::State& state) { LoadLib3ds(state, TriangleScene()); }

// update + transform + illuminate by every light, every vertex visible and smooth.
void BM_Frame50kVerticesFourLights(benchmark::State& state) {
    // Serving is reset to the scratch folder, since an earlier load benchmark may have pointed the
    // opener at the corpus folder.
    ServeFrom(Folder());
    c3DSfile file;
    if (!file.load(VertexScene().filename().c_str())) {
        state.SkipWithError("load failed");
        return;
    }
    std::vector<c3Dmesh*> grids;
    for (const char* name : {"Grid0", "Grid1"}) {
        grids.push_back(dynamic_cast<c3Dmesh*>(file.findObject(name)));
        std::fill(grids.back()->vertexVisible.begin(), grids.back()->vertexVisible.end(), 1);
    }
    float t = 0;
    for (auto _ : state) {
        // Each frame keeps this order: the tree is updated to time t, then transformed from an
        // identity root, then every grid is lit.
        file.root->updateTree(t, 0, 0, 0);
        file.root->transformTree(MatrixIdentity());
        for (c3Dmesh* grid : grids) {
            // Vertex colours are reset to black each frame, so every frame's lighting starts from
            // the same state.
            std::fill(grid->vertexColor.begin(), grid->vertexColor.end(), _tVector{0, 0, 0});
            for (c3Dobject* light : file.lights) static_cast<c3Dlight*>(light)->illuminate(*grid);
            benchmark::DoNotOptimize(grid->vertexColor.data());
        }
        // t advances half a frame per iteration and wraps to 0 once it reaches 100, so it cycles
        // through 201 times from 0 to 100.
        t = t >= 100 ? 0 : t + 0.5f;
    }
    // This reports how many lights the loader actually built from the file.
    state.counters["lights"] = double(file.lights.size());
}

// lib3ds evaluating the node matrices of the same file (no lighting: lib3ds has none).
void BM_Frame50kVerticesLib3dsEval(benchmark::State& state) {
    // The same generated file is loaded by its full path; lib3ds_file_eval then computes every
    // node's matrix at time t.
    Lib3dsFile* file = lib3ds_file_load(VertexScene().c_str());
    float t = 0;
    for (auto _ : state) {
        lib3ds_file_eval(file, t);
        // Only the first node's matrix is kept observable, which is enough to keep the evaluation
        // from being optimised away.
        benchmark::DoNotOptimize(file->nodes->matrix);
        t = t >= 100 ? 0 : t + 0.5f;
    }
    lib3ds_file_free(file);
}

}  // namespace

// Loads are reported in milliseconds, and the per-frame benchmarks below in microseconds.
BENCHMARK(BM_LoadCorpusLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCorpusLargestLib3ds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load50kTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load50kTrianglesLib3ds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame50kVerticesFourLights)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame50kVerticesLib3dsEval)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
