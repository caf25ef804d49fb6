#include "engine3d/mesh3d.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine3d/drawer3d.h"
#include "engine3d/file3d.h"
#include "engine3d/material.h"
#include "engine3d/morphtrack.h"
#include "engine3d/polygon3d.h"
#include "engine3d/projector3d.h"

namespace {

constexpr float kBoundStart = 3.4028230e38f;

// The lit colour of one channel: the light sum with the self-illumination times the
// material's colour, at least its ambient, at most 255.
inline float Channel(float light, float selfIllumination, float colour, float ambient) {
    float c = (light + selfIllumination) * colour;
    if (c < ambient) c = ambient;
    if (c > 255) c = 255;
    return c;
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
    ComputeBoxCorners(baseVertices, boxCorners);
}

void c3Dmesh::setShadingFlags() {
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
    if (auto* morph = dynamic_cast<cView3Di_morph*>(to.morphTrack.get())) morph->setMesh(&to);
}

std::unique_ptr<c3Dobject> c3Dmesh::clone() const {
    auto copy = std::make_unique<c3Dmesh>();
    copyMeshTo(*copy);
    return copy;
}

void c3Dmesh::link(c3Dfile* newOwner) {
    c3Dobject::link(newOwner);
    if (!newOwner) return;
    // Faces of one material usually come together: one lookup per run.
    cMaterial* from = nullptr;
    cMaterial* to = nullptr;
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
    if (!projector) return 0;
    const std::vector<_tVector>& points = deformed ? vertices : baseVertices;
    const size_t count = std::min({points.size(), vertexVisible.size(), cameraVertices.size(), vertexColor.size(),
                                   vertexNormals.size(), envCoords.size(), vertexEnvMapped.size(), texCoords.size()});
    const size_t facesUsed = std::min({faces.size(), faceVisible.size(), faceFlat.size()});

    // The box against the view: all corners outside one plane hide the whole mesh.
    int all = ~0, any = 0;
    for (const _tVector& corner : boxCorners) {
        const _tVector p = TransformPoint(viewMatrix, corner);
        const int code = projector->outcode(p.x, p.y, p.z);
        all &= code;
        any |= code;
    }
    if (all) return 1;
    // Moved vertices may leave the box of the loaded ones.
    const int clipFlags = deformed ? (kOutNear | kOutFar) : (any & (kOutNear | kOutFar));

    // Visible faces and the vertices they use, with cleared light sums.
    std::fill_n(vertexVisible.begin(), count, 0);
    std::fill_n(vertexColor.begin(), count, _tVector{0, 0, 0});
    const bool cull = projector->cullBackfaces != 0;
    const _tVector eye = TransformPoint(inverseWorld, projector->cameraPosition);
    for (size_t f = 0; f < facesUsed; f++) {
        _tFace& face = faces[f];
        const bool visible = face.material && u32(face.index[0]) < count && u32(face.index[1]) < count &&
                             u32(face.index[2]) < count &&
                             !(cull && !face.material->twoSided && !(Dot(face.centre - eye, face.normal) <= 0));
        faceVisible[f] = visible;
        if (!visible) continue;
        // Only flat faces are lit by their own sum: the others' faces stay unwritten, as a
        // frame would otherwise write back the whole face array.
        if (faceFlat[f]) face.light = {0, 0, 0};
        for (int k = 0; k < 3; k++) vertexVisible[size_t(face.index[k])] = 1;
    }

    // Camera-space positions and reflection coordinates of the visible vertices.
    const float(&m)[4][4] = viewMatrix.m;
    for (size_t v = 0; v < count; v++) {
        if (!vertexVisible[v]) continue;
        const _tVector& p = points[v];
        cameraVertices[v] = {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                             m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                             m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
        if (!vertexEnvMapped[v]) continue;
        const _tVector& n = vertexNormals[v];
        const float nx = m[0][0] * n.x + m[0][1] * n.y + m[0][2] * n.z;
        const float ny = m[1][0] * n.x + m[1][1] * n.y + m[1][2] * n.z;
        const float nz = m[2][0] * n.x + m[2][1] * n.y + m[2][2] * n.z;
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        const float k = length > 0 ? 0.5f / length : 0.0f;
        envCoords[v] = {nx * k + 0.5f, ny * k + 0.5f};
    }

    // The scene's lights.
    if (owner)
        for (c3Dobject* node : owner->lights)
            if (auto* light = dynamic_cast<c3Dlight*>(node)) light->illuminate(*this);

    // One triangle per visible face. Without clipping a vertex is lit and projected once for
    // each material using it, not once for each face.
    bool share = clipFlags == 0 && projector->drawer;
    _tScreenMapping mapping{};
    if (share) {
        try {
            if (screenVertices.size() < count) screenVertices.resize(count);
            screenMaterial.assign(count, nullptr);
            mapping = projector->screenMapping();
        } catch (const std::bad_alloc&) {
            share = false;
        }
    }
    _tPolygon polygon;
    polygon.count = 3;
    for (size_t f = 0; f < facesUsed; f++) {
        if (!faceVisible[f]) continue;
        const _tFace& face = faces[f];
        const cMaterial& material = *face.material;
        const cMap* map = material.textureMap.get();
        const cMap* reflection = material.environmentMap.get();
        const float uScale = map ? map->uScale : 1.0f, uOffset = map ? map->uOffset : 0.0f;
        const float vScale = map ? map->vScale : 1.0f, vOffset = map ? map->vOffset : 0.0f;
        const float euScale = reflection ? reflection->uScale : 1.0f, euOffset = reflection ? reflection->uOffset : 0.0f;
        const float evScale = reflection ? reflection->vScale : 1.0f, evOffset = reflection ? reflection->vOffset : 0.0f;
        const bool flat = faceFlat[f] != 0;
        // Locals, so that the stores into the polygon do not make the compiler read them again.
        const float self = material.selfIllumination;
        const float colour[3] = {material.drawColor[0], material.drawColor[1], material.drawColor[2]};
        const float ambient[3] = {material.drawAmbient[0], material.drawAmbient[1], material.drawAmbient[2]};
        // Inlined, so that a vertex projected at once never goes through memory.
        auto vertex = [&](size_t v, _tVertex& out) __attribute__((always_inline)) {
            const _tVector& p = cameraVertices[v];
            out.x = p.x;
            out.y = p.y;
            out.z = p.z;
            const _tVector light = flat ? face.light : vertexColor[v];
            out.r = Channel(light.x, self, colour[0], ambient[0]);
            out.g = Channel(light.y, self, colour[1], ambient[1]);
            out.b = Channel(light.z, self, colour[2], ambient[2]);
            out.u = texCoords[v].u * uScale + uOffset;
            out.v = texCoords[v].v * vScale + vOffset;
            out.envU = envCoords[v].u * euScale + euOffset;
            out.envV = envCoords[v].v * evScale + evOffset;
        };
        if (share && !flat) {
            _tScreenPolygon& screen = projector->drawer->immediate;
            for (int k = 0; k < 3; k++) {
                const size_t v = size_t(face.index[k]);
                if (screenMaterial[v] == face.material) {
                    screen.vertices[k] = screenVertices[v];
                    continue;
                }
                _tVertex camera;
                vertex(v, camera);
                render::TLVertex projected;
                mapping.project(camera, _tScreenMapping::kOnNoPlane, projected);
                screen.vertices[k] = screenVertices[v] = projected;
                screenMaterial[v] = face.material;
            }
            screen.count = 3;
            screen.material = face.material;
            if (!projector->drawProjected(screen)) return 0;
            continue;
        }
        polygon.material = face.material;
        for (int k = 0; k < 3; k++) vertex(size_t(face.index[k]), polygon.vertices[k]);
        if (!projector->drawPolygon(polygon, clipFlags)) return 0;
    }
    return 1;
}
