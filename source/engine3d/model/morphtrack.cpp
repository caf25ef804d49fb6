/*
 * Drives a mesh's shape from a keyframe track. The spline kind keeps one Kochanek-Bartels track
 * over vertexCount x 3 components, where vertexCount is fixed when the morph is built. Evaluate
 * copies the interpolated positions into the mesh's base vertices and then recomputes its normals.
 * A clone shares the mesh pointer until setMesh redirects it.
 */
#include "engine3d/model/morphtrack.h"

#include <algorithm>

#include "engine3d/model/mesh3d.h"

std::unique_ptr<cView3Dinterpolator> cView3Di_morph::Clone() const {
    auto copy = std::make_unique<cView3Di_morph>(mesh);
    copy->mode = mode;
    return copy;
}

cView3Di_kbsplines_morph::cView3Di_kbsplines_morph(c3Dmesh* mesh)
    : cView3Di_morph(mesh), vertexCount(mesh ? mesh->vertexCount() : 0) {
    // No spline is made for a mesh without vertices, so every later call falls through its null
    // check.
    if (vertexCount > 0) spline = std::make_unique<cView3Di_kbsplines>(vertexCount * 3);
}

void cView3Di_kbsplines_morph::Clear() {
    if (spline) spline->Clear();
}

int cView3Di_kbsplines_morph::AddKey(float time, const float* values, float tension, float continuity, float bias,
                                     float easeFrom, float easeTo) {
    // Without a spline no key is stored, and the call returns 1.
    if (!spline) return 1;
    return spline->AddKey(time, values, tension, continuity, bias, easeFrom, easeTo);
}

void cView3Di_kbsplines_morph::Prepare() {
    if (!spline) return;
    spline->mode = mode;
    spline->Prepare();
}

void cView3Di_kbsplines_morph::Evaluate(float time) {
    // The mesh's vertex count is checked against the count taken at construction, so a mesh
    // resized since then is left untouched.
    if (!spline || spline->keys.empty() || !mesh || mesh->vertexCount() != vertexCount) return;
    spline->Evaluate(time);
    const float* v = spline->values.data();
    for (_tVector& p : mesh->baseVertices) {
        p = {v[0], v[1], v[2]};
        v += 3;
    }
    // The normals follow the new base positions.
    mesh->computeNormals();
}

std::unique_ptr<cView3Dinterpolator> cView3Di_kbsplines_morph::Clone() const {
    // Built with no mesh so that no empty spline is made; the original's spline is cloned just
    // below.
    auto copy = std::make_unique<cView3Di_kbsplines_morph>(nullptr);
    copy->mode = mode;
    copy->mesh = mesh;
    copy->vertexCount = vertexCount;
    copy->spline = CloneTrack(spline);
    return copy;
}
