/*
 * Stores a mesh's parallel per-vertex and per-face arrays and draws it once per frame. allocate
 * sizes every array together; computeNormals and setShadingFlags derive face and vertex normals,
 * the bounding box and the flat, smooth and environment-mapped flags that draw reads; link points
 * each face's material at the owning file's material of the same serial. draw tests the box, marks
 * visible faces and vertices in parallel, moves visible vertices into camera space, lets the
 * owner's lights add into vertexColor, and then colours and projects each triangle. The projected
 * vertex can be reused by later faces, or the triangle can go to the projector for clipping.
 */
#include "engine3d/mesh3d.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "base/parallel.h"
#include "engine3d/drawer3d.h"
#include "engine3d/file3d.h"
#include "engine3d/material.h"
#include "engine3d/morphtrack.h"
#include "engine3d/polygon3d.h"
#include "engine3d/projector3d.h"

namespace {

// lo starts at this value and hi at its negative, so the first point replaces both on each axis.
constexpr float kBoundStart = 3.4028230e38f;

// The lit colour of one channel: the light sum with the self-illumination times the
// material's colour, at least its ambient, at most 255.
inline float Channel(float light, float selfIllumination, float colour, float ambient) {
    // Example: light 0.5, self-illumination 0.1 and colour 200 give 120, which stays above an
    // ambient of 51; light 1.5 gives 320, clamped to 255.
    float c = (light + selfIllumination) * colour;
    if (c < ambient) c = ambient;
    if (c > 255) c = 255;
    return c;
}

// What a face's material gives its vertices: texture and reflection mapping, and colours.
struct MaterialLook {
    // Texture-map scales and offsets first, then the same four for the environment map; self,
    // colour and ambient are the material's selfIllumination, drawColor and drawAmbient.
    float uScale, uOffset, vScale, vOffset;
    float euScale, euOffset, evScale, evOffset;
    float self, colour[3], ambient[3];
};

// A missing map gives scale 1 and offset 0, so the coordinates pass through unchanged.
MaterialLook LookOf(const cMaterial& material) {
    const cMap* map = material.textureMap.get();
    const cMap* reflection = material.environmentMap.get();
    MaterialLook look;
    look.uScale = map ? map->uScale : 1.0f, look.uOffset = map ? map->uOffset : 0.0f;
    look.vScale = map ? map->vScale : 1.0f, look.vOffset = map ? map->vOffset : 0.0f;
    look.euScale = reflection ? reflection->uScale : 1.0f, look.euOffset = reflection ? reflection->uOffset : 0.0f;
    look.evScale = reflection ? reflection->vScale : 1.0f, look.evOffset = reflection ? reflection->vOffset : 0.0f;
    look.self = material.selfIllumination;
    for (int c = 0; c < 3; c++) look.colour[c] = material.drawColor[c], look.ambient[c] = material.drawAmbient[c];
    return look;
}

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
    // Bit 2 of the index picks x, bit 1 picks y and bit 0 picks z. Example: i = 5 (binary 101)
    // gives (hi.x, lo.y, hi.z). With no points the corners keep the start bounds.
    for (int i = 0; i < 8; i++)
        corners[i] = {(i & 4) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 1) ? hi.z : lo.z};
}

c3Dmesh::c3Dmesh() { objectType = k3DMesh; }

bool c3Dmesh::allocate(size_t vertexCount, size_t faceCount) {
    // On success every vertex array holds vertexCount entries and every face array faceCount
    // entries; the draw code takes the minimum of their sizes.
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
        // After a failure all arrays are emptied, so none is left partly resized; assigning zero
        // elements allocates nothing.
        allocate(0, 0);
        return false;
    }
    return true;
}

void c3Dmesh::computeNormals() {
    // Normals follow the deformed shape while deformed is set, else the loaded one.
    const std::vector<_tVector>& points = deformed ? vertices : baseVertices;
    const size_t count = points.size();
    std::fill(vertexNormals.begin(), vertexNormals.end(), _tVector{0, 0, 0});
    for (_tFace& face : faces) {
        // A face with any index out of range gets no new centre or normal and adds to no vertex
        // normal.
        if (u32(face.index[0]) >= count || u32(face.index[1]) >= count || u32(face.index[2]) >= count) continue;
        const _tVector& a = points[size_t(face.index[0])];
        const _tVector& b = points[size_t(face.index[1])];
        const _tVector& c = points[size_t(face.index[2])];
        face.centre = (a + b + c) * 0.33333334f;
        // The normal follows the winding a→b→c; draw's back-face test relies on this direction.
        face.normal = Normalize(Cross(b - a, c - a));
        for (int k = 0; k < 3; k++) {
            _tVector& n = vertexNormals[size_t(face.index[k])];
            n = n + face.normal;
        }
    }
    // Each vertex normal is the normalised sum of the unit normals of the faces around it, so
    // every face weighs the same whatever its area.
    for (_tVector& n : vertexNormals) n = Normalize(n);
    // The box always comes from the loaded vertices; draw makes up for deformed shapes with its
    // clip flags.
    ComputeBoxCorners(baseVertices, boxCorners);
    // Records which shape the normals belong to; draw recomputes them once the mesh is no longer
    // deformed.
    normalsDeformed = deformed != 0;
}

void c3Dmesh::setShadingFlags() {
    // Everything is cleared first, so the flags depend only on the current materials. A vertex
    // used by both a flat face and a smooth face ends up smooth.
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

// After copyTo copies the base object, every array is copied by value, so the copy can be deformed
// and drawn on its own.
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
    // A morph track on the copy is pointed at the copy, so it deforms the copy rather than the
    // source.
    if (auto* morph = dynamic_cast<cView3Di_morph*>(to.morphTrack.get())) morph->setMesh(&to);
}

std::unique_ptr<c3Dobject> c3Dmesh::clone() const {
    auto copy = std::make_unique<c3Dmesh>();
    copyMeshTo(*copy);
    return copy;
}

void c3Dmesh::replaceMaterial(const cMaterial* old, cMaterial* replacement) {
    // Matches by pointer only; faces whose material is null are left unchanged.
    for (_tFace& face : faces)
        if (face.material == old) face.material = replacement;
}

void c3Dmesh::link(c3Dfile* newOwner) {
    c3Dobject::link(newOwner);
    if (!newOwner) return;
    // Faces of one material usually come together: one lookup per run.
    cMaterial* from = nullptr;
    cMaterial* to = nullptr;
    // A face takes the new owner's material of the same serial, or the owner's default when none
    // matches; that default may be null, and such a face is then never drawn.
    for (_tFace& face : faces) {
        if (!face.material) continue;
        if (face.material != from) {
            from = face.material;
            to = newOwner->findMaterialBySerial(from->serial);
            if (!to) to = newOwner->defaultMaterial;
        }
        face.material = to;
    }
}

int c3Dmesh::draw(c3Dprojector* projector) {
    // Returns 0 only without a projector or when a draw call fails; a culled mesh counts as drawn
    // and returns 1.
    if (!projector) return 0;
    // A shape that stopped moving (a magnet that ended) is culled and lit by its own faces
    // again, not by those of its last moved shape.
    if (normalsDeformed && !deformed) computeNormals();
    const std::vector<_tVector>& points = deformed ? vertices : baseVertices;
    // Every index is checked against the smallest array, so arrays of different sizes can never be
    // read past their end.
    const size_t count = std::min({points.size(), vertexVisible.size(), cameraVertices.size(), vertexColor.size(),
                                   vertexNormals.size(), envCoords.size(), vertexEnvMapped.size(), texCoords.size()});
    const size_t facesUsed = std::min({faces.size(), faceVisible.size(), faceFlat.size()});

    // The box against the view: all corners outside one plane hide the whole mesh.
    int all = ~0, any = 0;
    for (const _tVector& corner : boxCorners) {
        const _tVector p = TransformPoint(viewMatrix, corner);
        const int code = projector->outcode(p.x, p.y, p.z);
        // A bit left in all means every corner is outside that plane; any collects the planes that
        // at least one corner crosses.
        all &= code;
        any |= code;
    }
    if (all) return 1;
    // Moved vertices may leave the box of the loaded ones.
    const int clipFlags = deformed ? (kOutNear | kOutFar) : (any & (kOutNear | kOutFar));

    // Visible faces and the vertices they use, with cleared light sums; and the material of
    // the visible faces when they all have the same one.
    ParallelFor(count, kVertexChunk, [&](size_t begin, size_t end) {
        std::fill(vertexVisible.begin() + ptrdiff_t(begin), vertexVisible.begin() + ptrdiff_t(end), 0);
        std::fill(vertexColor.begin() + ptrdiff_t(begin), vertexColor.begin() + ptrdiff_t(end), _tVector{0, 0, 0});
    });
    const bool cull = projector->cullBackfaces != 0;
    // The camera position is moved into object space, so culling compares with the object-space
    // face centres and normals.
    const _tVector eye = TransformPoint(inverseWorld, projector->cameraPosition);
    std::atomic<const cMaterial*> onlyMaterial{nullptr};
    std::atomic<bool> severalMaterials{false};
    ParallelFor(facesUsed, kFaceChunk, [&](size_t begin, size_t end) {
        const cMaterial* seen = nullptr;
        bool several = false;
        for (size_t f = begin; f < end; f++) {
            _tFace& face = faces[f];
            // A face whose dot product is NaN fails the <= 0 test, so with culling on a one-sided
            // face with a bad normal is hidden.
            const bool visible = face.material && u32(face.index[0]) < count && u32(face.index[1]) < count &&
                                 u32(face.index[2]) < count &&
                                 !(cull && !face.material->twoSided && !(Dot(face.centre - eye, face.normal) <= 0));
            faceVisible[f] = visible;
            if (!visible) continue;
            // Each chunk tracks its own materials locally and touches the shared atomics only
            // once, at the end of the chunk.
            several = several || (seen && seen != face.material);
            seen = face.material;
            // Only flat faces are lit by their own sum: the others' faces stay unwritten, as a
            // frame would otherwise write back the whole face array.
            if (faceFlat[f]) face.light = {0, 0, 0};
            // Faces of other chunks may mark the same vertex.
            for (int k = 0; k < 3; k++) std::atomic_ref<i32>(vertexVisible[size_t(face.index[k])]).store(1, std::memory_order_relaxed);
        }
        // The first chunk to see a material stores it. A later chunk that fails the exchange finds
        // the stored material in expected and flags severalMaterials only if that material differs
        // from its own.
        const cMaterial* expected = nullptr;
        if (several || (seen && !onlyMaterial.compare_exchange_strong(expected, seen) && expected != seen))
            severalMaterials = true;
    });

    // Camera-space positions and reflection coordinates of the visible vertices.
    const float(&m)[4][4] = viewMatrix.m;
    ParallelFor(count, kVertexChunk, [&](size_t begin, size_t end) {
        for (size_t v = begin; v < end; v++) {
            if (!vertexVisible[v]) continue;
            const _tVector& p = points[v];
            // Only the first three rows of the view matrix are used: the matrix acts as an affine
            // transform, with no perspective divide here.
            cameraVertices[v] = {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                                 m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                                 m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
            if (!vertexEnvMapped[v]) continue;
            const _tVector& n = vertexNormals[v];
            // Normals take only the 3×3 part of the matrix, with no translation, and are
            // renormalised below.
            const float nx = m[0][0] * n.x + m[0][1] * n.y + m[0][2] * n.z;
            const float ny = m[1][0] * n.x + m[1][1] * n.y + m[1][2] * n.z;
            const float nz = m[2][0] * n.x + m[2][1] * n.y + m[2][2] * n.z;
            const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            // Example: a camera-space normal (1, 0, 0) gives reflection coordinates (1, 0.5), and
            // a zero-length normal gives (0.5, 0.5).
            const float k = length > 0 ? 0.5f / length : 0.0f;
            envCoords[v] = {nx * k + 0.5f, ny * k + 0.5f};
        }
    });

    // The scene's lights.
    if (owner)
        for (c3Dobject* node : owner->lights)
            if (auto* light = dynamic_cast<c3Dlight*>(node)) light->illuminate(*this);

    // The camera-space vertex v with its light sum, as the look colours and maps it. Inlined,
    // so that a vertex projected at once never goes through memory.
    auto vertexOf = [&](size_t v, const MaterialLook& look, const _tVector& light, _tVertex& out)
                        __attribute__((always_inline)) {
        const _tVector& p = cameraVertices[v];
        out.x = p.x;
        out.y = p.y;
        out.z = p.z;
        out.r = Channel(light.x, look.self, look.colour[0], look.ambient[0]);
        out.g = Channel(light.y, look.self, look.colour[1], look.ambient[1]);
        out.b = Channel(light.z, look.self, look.colour[2], look.ambient[2]);
        // Example: u 0.5 with scale 2 and offset 0.1 gives 1.1.
        out.u = texCoords[v].u * look.uScale + look.uOffset;
        out.v = texCoords[v].v * look.vScale + look.vOffset;
        out.envU = envCoords[v].u * look.euScale + look.euOffset;
        out.envV = envCoords[v].v * look.evScale + look.evOffset;
    };

    // One triangle per visible face. Without clipping a vertex is lit and projected once for
    // each material using it, not once for each face: all at once when one material has them
    // all, else as the faces come.
    bool share = clipFlags == 0 && projector->drawer;
    _tScreenMapping mapping{};
    if (share) {
        try {
            // screenVertices only grows, while screenMaterial is resized every frame; an
            // allocation failure falls back to the per-face path.
            if (screenVertices.size() < count) screenVertices.resize(count);
            screenMaterial.resize(count);
            mapping = projector->screenMapping();
        } catch (const std::bad_alloc&) {
            share = false;
        }
    }
    const cMaterial* only = severalMaterials ? nullptr : onlyMaterial.load();
    if (share) {
        const MaterialLook look = only ? LookOf(*only) : MaterialLook{};
        ParallelFor(count, kVertexChunk, [&](size_t begin, size_t end) {
            for (size_t v = begin; v < end; v++) {
                // screenMaterial names the material whose look produced a cached screen vertex,
                // and null means nothing is cached. With several materials every entry starts
                // null, so each vertex is projected when first used.
                screenMaterial[v] = only && vertexVisible[v] ? only : nullptr;
                if (!screenMaterial[v]) continue;
                _tVertex camera;
                vertexOf(v, look, vertexColor[v], camera);
                mapping.project(camera, _tScreenMapping::kOnNoPlane, screenVertices[v]);
            }
        });
    }
    _tPolygon polygon;
    polygon.count = 3;
    const cMaterial* lookFor = nullptr;
    MaterialLook look{};
    for (size_t f = 0; f < facesUsed; f++) {
        if (!faceVisible[f]) continue;
        const _tFace& face = faces[f];
        // The look is rebuilt only when the material changes from one face to the next.
        if (face.material != lookFor) look = LookOf(*face.material), lookFor = face.material;
        const bool flat = faceFlat[f] != 0;
        // Flat faces take the per-face path, because they light every vertex with face.light and
        // cannot share a vertex coloured by vertexColor.
        if (share && !flat) {
            _tScreenPolygon& screen = projector->drawer->immediate;
            for (int k = 0; k < 3; k++) {
                const size_t v = size_t(face.index[k]);
                // A cached vertex is reused only for the material it was made with; otherwise it
                // is projected again and the cache overwritten, so a vertex used by two materials
                // is redone at each switch.
                if (screenMaterial[v] == face.material) {
                    screen.vertices[k] = screenVertices[v];
                    continue;
                }
                _tVertex camera;
                vertexOf(v, look, vertexColor[v], camera);
                render::TLVertex projected;
                mapping.project(camera, _tScreenMapping::kOnNoPlane, projected);
                screen.vertices[k] = screenVertices[v] = projected;
                screenMaterial[v] = face.material;
            }
            screen.count = 3;
            screen.material = face.material;
            // One failed submission stops the whole mesh, and draw returns 0.
            if (!projector->drawProjected(screen)) return 0;
            continue;
        }
        polygon.material = face.material;
        for (int k = 0; k < 3; k++) {
            const size_t v = size_t(face.index[k]);
            // A flat face gives all three of its vertices the face's own light sum.
            vertexOf(v, look, flat ? face.light : vertexColor[v], polygon.vertices[k]);
        }
        // clipFlags lets the projector clip only against the planes that the box, or any deformed
        // shape, may cross.
        if (!projector->drawPolygon(polygon, clipFlags)) return 0;
    }
    return 1;
}
