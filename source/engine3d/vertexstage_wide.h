// Inside of the vertex stage: what its scalar steps share with the wide loops of each
// processor family (vertexstage_avx2.cpp, vertexstage_avx512.cpp), which run the long loops
// over a mesh's vertices 8 or 16 at a time and give bitwise the results of the scalar loops.
#pragma once
#include <atomic>
#include <cstddef>

#include "engine3d/mesh3d.h"
#include "engine3d/vertexstage.h"

// What a face's material gives its vertices: texture and reflection mapping, and colours.
struct MaterialLook {
    float uScale, uOffset, vScale, vOffset;
    float euScale, euOffset, evScale, evOffset;
    float self, colour[3], ambient[3];
};
MaterialLook LookOf(const cMaterial& material);

// The material of the visible faces CullFaces has seen so far: the last one, and whether
// there was another.
struct _tMaterialRun {
    const cMaterial* seen = nullptr;
    bool several = false;
};
// What CullFaces does for the visible face f besides marking it.
inline void MarkVisibleFace(c3Dmesh& mesh, size_t f, _tMaterialRun& run) {
    _tFace& face = mesh.faces[f];
    run.several = run.several || (run.seen && run.seen != face.material);
    run.seen = face.material;
    // Only flat faces are lit by their own sum: the others' faces stay unwritten, as a frame
    // would otherwise write back the whole face array.
    if (mesh.faceFlat[f]) face.light = {0, 0, 0};
    // Faces of other chunks may mark the same vertex.
    for (int k = 0; k < 3; k++)
        std::atomic_ref<i32>(mesh.vertexVisible[size_t(face.index[k])]).store(1, std::memory_order_relaxed);
}

// One family's loops, over the vertices or faces begin..end (one chunk of ParallelFor) of a
// mesh where they take them, each doing what the scalar step does.
struct VertexLoops {
    // CullBox.
    _tBoxCodes (*cullBox)(const c3Dprojector& projector, const _tMatrix& view, const _tVector (&corners)[8]);
    // CullFaces over the faces begin..end.
    void (*cullFaces)(c3Dmesh& mesh, size_t vertexCount, bool cullBackfaces, const _tVector& eye, size_t begin,
                      size_t end, _tMaterialRun& run);
    // TransformVertices.
    void (*transform)(c3Dmesh& mesh, const _tVector* points, size_t begin, size_t end);
    // AddPointLight's vertex sums.
    void (*light)(c3Dmesh& mesh, const _tPointLight& light, const _tVector* points, size_t begin, size_t end);
    // AddAmbientLight's vertex sums.
    void (*ambient)(c3Dmesh& mesh, const _tVector& colour, size_t begin, size_t end);
    // ProjectVertices for a vertex that holds the material with this look, into out.
    void (*project)(const c3Dmesh& mesh, const MaterialLook& look, const _tScreenMapping& mapping, size_t begin,
                    size_t end, render::TLVertex* out);
};

// The family's loops, null where the processor lacks the family.
const VertexLoops* Avx2VertexLoops();
const VertexLoops* Avx512VertexLoops();
