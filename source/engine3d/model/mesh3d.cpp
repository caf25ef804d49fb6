/*
 * Stores a mesh's parallel per-vertex and per-face arrays, derives its normals, box and shading
 * flags, remaps face materials on linking, and draws it. draw makes the per-frame calls in a fixed
 * order: box codes, face culling (whose result is kept as the single material or null), vertex
 * transform, lighting, an optional shared projection, and face submission. Each call gets the mesh
 * along with the vertex and face counts bounded here. The normals, box and flags computed here
 * must be current before draw, which recomputes the normals itself when a mesh stops being
 * deformed.
 */
#include "engine3d/model/mesh3d.h"

#include <algorithm>
#include <new>

#include "engine3d/draw/material.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/model/file3d.h"
#include "engine3d/model/morphtrack.h"
#include "engine3d/model/vertexstage.h"

namespace {

// lo starts here and hi at the negative, so any point replaces both on each axis.
constexpr float kBoundStart = 3.4028230e38f;

}  // namespace

void ComputeBoxCorners(const std::vector<_tVector>& points, _tVector corners[8]) {
    _tVector lo = {kBoundStart, kBoundStart, kBoundStart};
    _tVector hi = {-kBoundStart, -kBoundStart, -kBoundStart};
    for (const _tVector& p : points) {
        if (p.x < lo.x) lo.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z < lo.z) lo.z = p.z;
        if (p.x > hi.x) hi.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
    }
    // Corner bits: 4 picks hi.x, 2 picks hi.y, 1 picks hi.z; index 6 (110) is (hi.x, hi.y, lo.z).
    for (int i = 0; i < 8; i++)
        corners[i] = {(i & 4) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 1) ? hi.z : lo.z};
}

c3Dmesh::c3Dmesh() { objectType = k3DMesh; }

bool c3Dmesh::allocate(size_t vertexCount, size_t faceCount) {
    try {
        vertices.assign(vertexCount, {0, 0, 0});
        vertexVisible.assign(vertexCount, 0);
        cameraVertices.assign(vertexCount, {0, 0, 0});
        baseVertices.assign(vertexCount, {0, 0, 0});
        vertexColor.assign(vertexCount, {0, 0, 0});
        vertexSmooth.assign(vertexCount, 0);
        vertexNormals.assign(vertexCount, {0, 0, 0});
        envCoords.assign(vertexCount, {0, 0});
        vertexEnvMapped.assign(vertexCount, 0);
        texCoords.assign(vertexCount, {0, 0});
        faces.assign(faceCount, _tFace{});
        faceVisible.assign(faceCount, 0);
        faceFlat.assign(faceCount, 0);
    } catch (const std::bad_alloc&) {
        // Emptying every array on failure keeps all vertex arrays one size and all face arrays one
        // size.
        allocate(0, 0);
        return false;
    }
    return true;
}

void c3Dmesh::computeNormals() {
    const std::vector<_tVector>& points = deformed ? vertices : baseVertices;
    const size_t count = points.size();
    std::fill(vertexNormals.begin(), vertexNormals.end(), _tVector{0, 0, 0});
    for (_tFace& face : faces) {
        // Faces with an index outside the source shape get no centre or normal and add to no
        // vertex.
        if (u32(face.index[0]) >= count || u32(face.index[1]) >= count || u32(face.index[2]) >= count) continue;
        const _tVector& a = points[size_t(face.index[0])];
        const _tVector& b = points[size_t(face.index[1])];
        const _tVector& c = points[size_t(face.index[2])];
        face.centre = (a + b + c) * 0.33333334f;
        face.normal = Normalize(Cross(b - a, c - a));
        for (int k = 0; k < 3; k++) {
            _tVector& n = vertexNormals[size_t(face.index[k])];
            n = n + face.normal;
        }
    }
    for (_tVector& n : vertexNormals) n = Normalize(n);
    // The box stays that of the loaded vertices even while deformed; draw widens the clip flags
    // for that case.
    ComputeBoxCorners(baseVertices, boxCorners);
    // draw compares this with deformed to know when the normals are stale.
    normalsDeformed = deformed != 0;
}

void c3Dmesh::setShadingFlags() {
    // A vertex shared by flat and smooth faces is marked smooth; faces without a material set
    // nothing.
    std::fill(faceFlat.begin(), faceFlat.end(), 0);
    std::fill(vertexSmooth.begin(), vertexSmooth.end(), 0);
    std::fill(vertexEnvMapped.begin(), vertexEnvMapped.end(), 0);
    const size_t count = vertices.size();
    for (size_t f = 0; f < faces.size(); f++) {
        const _tFace& face = faces[f];
        if (!face.material) continue;
        bool flat = face.material->shading == kShadingFlat;
        if (flat) faceFlat[f] = 1;
        for (int k = 0; k < 3; k++) {
            if (u32(face.index[k]) >= count) continue;
            if (!flat) vertexSmooth[size_t(face.index[k])] = 1;
            if (face.material->environmentMap) vertexEnvMapped[size_t(face.index[k])] = 1;
        }
    }
}

void c3Dmesh::copyMeshTo(c3Dmesh& to) const {
    copyTo(to);
    for (int i = 0; i < 3; i++) to.pivot[i] = pivot[i];
    for (int i = 0; i < 8; i++) to.boxCorners[i] = boxCorners[i];
    to.deformed = deformed;
    to.normalsDeformed = normalsDeformed;
    to.vertices = vertices;
    to.vertexVisible = vertexVisible;
    to.cameraVertices = cameraVertices;
    to.baseVertices = baseVertices;
    to.vertexColor = vertexColor;
    to.vertexSmooth = vertexSmooth;
    to.vertexNormals = vertexNormals;
    to.envCoords = envCoords;
    to.vertexEnvMapped = vertexEnvMapped;
    to.texCoords = texCoords;
    to.faces = faces;
    to.faceVisible = faceVisible;
    to.faceFlat = faceFlat;
    // A morph track on the copy is aimed at the copy, so the copy deforms on its own.
    if (auto* morph = dynamic_cast<cView3Di_morph*>(to.morphTrack.get())) morph->setMesh(&to);
}

std::unique_ptr<c3Dobject> c3Dmesh::clone() const {
    auto copy = std::make_unique<c3Dmesh>();
    copyMeshTo(*copy);
    return copy;
}

void c3Dmesh::replaceMaterial(const cMaterial* old, cMaterial* replacement) {
    for (_tFace& face : faces)
        if (face.material == old) face.material = replacement;
}

void c3Dmesh::link(c3Dfile* newOwner) {
    c3Dobject::link(newOwner);
    if (!newOwner) return;
    // Faces of one material usually come together: one lookup per run.
    cMaterial* from = nullptr;
    cMaterial* to = nullptr;
    for (_tFace& face : faces) {
        if (!face.material) continue;
        // One lookup per run of faces with the same material; with no serial match the owner's
        // default, possibly null, is used.
        if (face.material != from) {
            from = face.material;
            to = newOwner->findMaterialBySerial(from->serial);
            if (!to) to = newOwner->defaultMaterial;
        }
        face.material = to;
    }
}

int c3Dmesh::draw(c3Dprojector* projector) {
    // 0 means no projector or a failed submission; a mesh culled by its box returns 1.
    if (!projector) return 0;
    // A shape that stopped moving (a magnet that ended) is culled and lit by its own faces
    // again, not by those of its last moved shape.
    if (normalsDeformed && !deformed) computeNormals();
    const std::vector<_tVector>& points = deformed ? vertices : baseVertices;
    // All later indexing stays below the smallest of the arrays involved.
    const size_t count = std::min({points.size(), vertexVisible.size(), cameraVertices.size(), vertexColor.size(),
                                   vertexNormals.size(), envCoords.size(), vertexEnvMapped.size(), texCoords.size()});
    const size_t facesUsed = std::min({faces.size(), faceVisible.size(), faceFlat.size()});

    const _tBoxCodes box = CullBox(*projector, viewMatrix, boxCorners);
    // All corners outside one plane hide the whole mesh.
    if (box.all) return 1;
    // Moved vertices may leave the box of the loaded ones.
    const int clipFlags = deformed ? (kOutNear | kOutFar) : (box.any & (kOutNear | kOutFar));
    // The camera position goes into object space for the back-face test; the result is kept as the
    // one material every visible face shares, or null.
    const cMaterial* only = CullFaces(*this, count, facesUsed, projector->cullBackfaces != 0,
                                      TransformPoint(inverseWorld, projector->cameraPosition));
    TransformVertices(*this, points, count);
    LightVertices(*this);

    // Without clipping a vertex is lit and projected once for each material using it, not
    // once for each face: all at once when one material has them all, else as the faces come.
    bool share = clipFlags == 0 && projector->drawer;
    _tScreenMapping mapping{};
    if (share) {
        try {
            // The cache only grows; on allocation failure every face is drawn through the unshared
            // path.
            if (screenVertices.size() < count) screenVertices.resize(count);
            screenMaterial.resize(count);
            mapping = projector->screenMapping();
        } catch (const std::bad_alloc&) {
            share = false;
        }
    }
    if (share) ProjectVertices(*this, count, only, mapping, screenVertices, screenMaterial);
    // The mapping is passed only when sharing is on; a null mapping signals that vertices were not
    // pre-projected.
    return SubmitFaces(*this, facesUsed, *projector, clipFlags, share ? &mapping : nullptr, screenVertices,
                       screenMaterial);
}
