// The mesh vertex stage's steps on their own, on each processor family the processor has
// (scalar, AVX2, AVX-512), at 1 and 2 threads: the sphere of bench_view3d's 50k scenes
// (25,425 vertices, 50,176 faces, about half of them facing the eye), seen whole from 30
// away, lit by an omni, a spot and an ambient light. `<step>/<family>/<threads>`; the
// families' times side by side show what the wide loops give, apart from the rasterizer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "engine3d/draw/material.h"
#include "engine3d/model/mesh3d.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/model/vertexstage.h"

namespace {

// 113 rings of 225 vertices give 25,425 vertices, and 2 × 112 × 224 gives 50,176 faces.
constexpr int kRings = 112, kSegments = 224;

const _tPointLight kOmni = {{30, -30, 30}, {0.6f, 0.55f, 0.5f}, false, {}, 0, 0};
// The spot's direction vector has unit length.
const _tPointLight kSpot = {{-30, -40, 20}, {0.2f, 0.3f, 0.6f}, true, {-0.557086f, -0.742781f, 0.371391f},
                            0.965926f, 0.906308f};

struct Scene {
    Scene() {
        const int columns = kSegments + 1;
        mesh.allocate(size_t((kRings + 1) * columns), size_t(2 * kRings * kSegments));
        for (int r = 0; r <= kRings; r++)
            for (int s = 0; s <= kSegments; s++) {
                const float polar = 3.14159265f * float(r) / kRings, azimuth = 6.2831853f * float(s) / kSegments;
                // Vertex index is r * columns + s. Column s = kSegments repeats column 0's
                // position but has texture u = 4 instead of 0, so the mapping closes round the
                // seam.
                const size_t v = size_t(r * columns + s);
                mesh.baseVertices[v] = {10 * std::sin(polar) * std::cos(azimuth), 10 * std::sin(polar) * std::sin(azimuth),
                                        10 * std::cos(polar)};
                mesh.texCoords[v] = {4.0f * float(s) / kSegments, 2.0f * float(r) / kRings};
            }
        size_t f = 0;
        for (int r = 0; r < kRings; r++)
            for (int s = 0; s < kSegments; s++, f += 2) {
                // a, b lie on ring r and c, d on ring r + 1. The two triangles (a, d, b) and (a,
                // c, d) share the diagonal a–d. For r = 0, s = 0: a = 0, b = 1, c = 225, d = 226.
                const i32 a = r * columns + s, b = a + 1, c = a + columns, d = c + 1;
                mesh.faces[f] = {{a, d, b}, {a, d, b}, &paint, {}, {}, {}, 0};
                mesh.faces[f + 1] = {{a, c, d}, {a, c, d}, &paint, {}, {}, {}, 0};
            }
        // Normals are computed from this copy of the base positions.
        mesh.vertices = mesh.baseVertices;
        mesh.computeNormals();
        mesh.setShadingFlags();
        // The camera 30 away on -y, looking at the centre: camera x = world x, y = z, z = y + 30.
        mesh.viewMatrix = MatrixIdentity();
        mesh.viewMatrix.m[1][1] = 0, mesh.viewMatrix.m[1][2] = 1;
        mesh.viewMatrix.m[2][1] = 1, mesh.viewMatrix.m[2][2] = 0, mesh.viewMatrix.m[2][3] = 30;
        eye = {0, -30, 0};
        projector.nearPlane = 1, projector.farPlane = 1000;
        const float s = std::sqrt(0.5f);
        // Each side-plane vector has unit length, tilted 45° between x (or y) and z.
        projector.sidePlanes[0] = {s, 0, s}, projector.sidePlanes[1] = {-s, 0, s};
        projector.sidePlanes[2] = {0, s, s}, projector.sidePlanes[3] = {0, -s, s};
        mapping = {320, 240, 277, -277, 1.001f, -1.001f, 0, 0xFF000000u, {1, 1, 1}, false, 0, 1};
        screenVertices.resize(mesh.vertices.size());
        screenMaterial.resize(mesh.vertices.size());
        // Runs culling, transform and the omni light once. Each step is then timed alone on a mesh
        // that already holds that prepared state, not an empty one.
        CullFaces(mesh, mesh.vertices.size(), mesh.faces.size(), true, eye);
        TransformVertices(mesh, mesh.baseVertices, mesh.vertices.size());
        AddPointLight(mesh, kOmni);
    }
    cMaterial paint;
    c3Dmesh mesh;
    c3Dprojector projector{nullptr};
    _tVector eye;
    _tScreenMapping mapping;
    std::vector<render::TLVertex> screenVertices;
    std::vector<const cMaterial*> screenMaterial;
};

void Step(benchmark::State& state, VertexFamily family, int threads, int step) {
    // Saved so the family can be put back after the run. An unsupported family returns before
    // anything is changed.
    const VertexFamily before = CurrentVertexFamily();
    if (!UseVertexFamily(family)) {
        state.SkipWithError("this processor lacks the family");
        return;
    }
    SetParallelThreads(threads);
    // Built once, on the first call, and shared by all 30 benchmarks. Every step writes into this
    // same mesh.
    static Scene scene;
    c3Dmesh& mesh = scene.mesh;
    const size_t count = mesh.vertices.size();
    for (auto _ : state) {
        // Step numbers follow the `steps` names in Register: 0 cull_box, 1 cull_faces, 2
        // transform, 3 light, any other project.
        switch (step) {
        case 0: benchmark::DoNotOptimize(CullBox(scene.projector, mesh.viewMatrix, mesh.boxCorners)); break;
        case 1: benchmark::DoNotOptimize(CullFaces(mesh, count, mesh.faces.size(), true, scene.eye)); break;
        case 2: TransformVertices(mesh, mesh.baseVertices, count); break;
        case 3:
            AddPointLight(mesh, kOmni);
            AddPointLight(mesh, kSpot);
            AddAmbientLight(mesh, {0.1f, 0.1f, 0.1f});
            break;
        default:
            ProjectVertices(mesh, count, &scene.paint, scene.mapping, scene.screenVertices, scene.screenMaterial);
        }
        // Makes the mesh writes count as observable, so they are not optimized away.
        benchmark::ClobberMemory();
    }
    // Restores one thread and the earlier family, so the next registered benchmark starts from the
    // same settings.
    SetParallelThreads(1);
    UseVertexFamily(before);
}

int Register() {
    const char* steps[] = {"cull_box", "cull_faces", "transform", "light_omni_spot_ambient", "project"};
    const struct {
        VertexFamily family;
        const char* name;
    } families[] = {{VertexFamily::kScalar, "scalar"}, {VertexFamily::kAvx2, "avx2"}, {VertexFamily::kAvx512, "avx512"}};
    // 5 steps × 3 families × 2 thread counts give 30 benchmarks, named like
    // "transform/avx2/2threads". RegisterBenchmark copies the temporary name string.
    for (int step = 0; step < 5; step++)
        for (const auto& f : families)
            for (int threads : {1, 2})
                benchmark::RegisterBenchmark(
                    (std::string(steps[step]) + "/" + f.name + (threads == 1 ? "/1thread" : "/2threads")).c_str(), Step,
                    f.family, threads, step)
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime();
    return 0;
}
// Registration runs during static initialization, before main.
const int kRegistered = Register();

}  // namespace

BENCHMARK_MAIN();
