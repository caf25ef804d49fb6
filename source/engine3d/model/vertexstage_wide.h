// Inside of the vertex stage: what its scalar steps share with the wide loops of each
// processor family (vertexstage_avx2.cpp, vertexstage_avx512.cpp), which run the long loops
// over a mesh's vertices 8 or 16 at a time and give bitwise the results of the scalar loops.
#pragma once
#include <cstddef>

#include "engine3d/model/mesh3d.h"
#include "engine3d/model/vertexstage.h"

// What a face's material gives its vertices: texture and reflection mapping, and colours.
struct MaterialLook {
    float uScale, uOffset, vScale, vOffset;
    float euScale, euOffset, evScale, evOffset;
    float self, colour[3], ambient[3];
};
MaterialLook LookOf(const cMaterial& material);

// One family's loops, over the vertices begin..end (one chunk of ParallelFor) of a mesh where
// they take them, each doing what the scalar step does.
struct VertexLoops {
    // CullBox.
    _tBoxCodes (*cullBox)(const c3Dprojector& projector, const _tMatrix& view, const _tVector (&corners)[8]);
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
