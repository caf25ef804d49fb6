/*
 * Runs the vertex stage's steps over a mesh, each handing its long loop to the wide loops in
 * g_loops when a family is in use and otherwise running the scalar loop here, with the same
 * results. CullFaces writes the vertex and face marks and clears the light sums; LightVertices and
 * the Add*Light steps then add to those sums, and TransformVertices fills camera positions and
 * reflection coordinates. ProjectVertices and SubmitFaces read all of these and share
 * screenVertices and screenMaterial: a screen vertex is reused only where screenMaterial names the
 * material it was lit for. The steps therefore run in that order for each mesh.
 */
#include "engine3d/model/vertexstage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "base/parallel.h"
#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/material.h"
#include "engine3d/draw/polygon3d.h"
#include "engine3d/model/file3d.h"
#include "engine3d/model/mesh3d.h"
#include "engine3d/model/vertexstage_wide.h"

namespace {

// The lit colour of one channel: the light sum with the self-illumination times the
// material's colour, at least its ambient, at most 255.
inline float Channel(float light, float selfIllumination, float colour, float ambient) {
    // Example: light 0.5, self-illumination 0.2 and colour 200 give 140; with an ambient of 150
    // the result is 150.
    float c = (light + selfIllumination) * colour;
    // The ambient floor comes before the cap, so an ambient above 255 still ends at 255.
    if (c < ambient) c = ambient;
    if (c > 255) c = 255;
    return c;
}

// The wide loops the steps run, null for the scalar ones.
const VertexLoops* WidestLoops() {
    // AVX-512 is preferred; each getter returns null where the processor lacks its family, so both
    // null leaves the scalar loops.
    if (const VertexLoops* loops = Avx512VertexLoops()) return loops;
    return Avx2VertexLoops();
}
const VertexLoops* g_loops = WidestLoops();

// Whether any of the count values (an even number) is not 0, taken two at a time.
bool AnyNonZero(const i32* values, size_t count) {
    u64 any = 0;
    // Each step reads two values as one u64, so count must be even; ForVisibleFlatFaces passes 64.
    for (size_t i = 0; i < count; i += 2) {
        u64 pair;
        std::memcpy(&pair, values + i, sizeof pair);
        any |= pair;
    }
    return any != 0;
}

// Calls light(face) for every visible flat face, passing over blocks of faces without a flat
// or without a visible one: few faces are flat, if any.
template <typename Light>
void ForVisibleFlatFaces(c3Dmesh& mesh, Light light) {
    // The smallest of the three sizes bounds the loop, so arrays of unequal length are never
    // indexed past their end.
    const size_t faceCount = std::min({mesh.faces.size(), mesh.faceVisible.size(), mesh.faceFlat.size()});
    constexpr size_t kBlock = 64;
    for (size_t block = 0; block < faceCount; block += kBlock) {
        const size_t end = std::min(faceCount, block + kBlock);
        // Only full blocks take the quick test, and a block is skipped when no face in it is flat
        // or none is visible, as a face needs both; a tail such as faces 128 to 149 of 150 is
        // checked face by face.
        if (end - block == kBlock &&
            (!AnyNonZero(&mesh.faceFlat[block], kBlock) || !AnyNonZero(&mesh.faceVisible[block], kBlock)))
            continue;
        for (size_t f = block; f < end; f++)
            if (mesh.faceVisible[f] && mesh.faceFlat[f]) light(mesh.faces[f]);
    }
}

// The camera-space vertex v of the mesh with the light sum, as the look colours and maps it.
// Inlined, so that a vertex projected at once never goes through memory.
[[gnu::always_inline]] inline void LitVertex(const c3Dmesh& mesh, size_t v, const MaterialLook& look,
                                             const _tVector& light, _tVertex& out) {
    // v must be below the sizes of cameraVertices, texCoords and envCoords, as nothing here checks
    // it.
    const _tVector& p = mesh.cameraVertices[v];
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
    out.r = Channel(light.x, look.self, look.colour[0], look.ambient[0]);
    out.g = Channel(light.y, look.self, look.colour[1], look.ambient[1]);
    out.b = Channel(light.z, look.self, look.colour[2], look.ambient[2]);
    out.u = mesh.texCoords[v].u * look.uScale + look.uOffset;
    out.v = mesh.texCoords[v].v * look.vScale + look.vOffset;
    out.envU = mesh.envCoords[v].u * look.euScale + look.euOffset;
    out.envV = mesh.envCoords[v].v * look.evScale + look.evOffset;
}

}  // namespace

MaterialLook LookOf(const cMaterial& material) {
    // Without a texture or reflection map the scale is 1 and the offset 0, so coordinates pass
    // through unchanged.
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

// Example: kAvx512 on a processor without it leaves loops null and returns false with g_loops as
// it was; kScalar sets g_loops to null.
bool UseVertexFamily(VertexFamily family) {
    const VertexLoops* loops = nullptr;
    if (family == VertexFamily::kAvx2) loops = Avx2VertexLoops();
    if (family == VertexFamily::kAvx512) loops = Avx512VertexLoops();
    if (family != VertexFamily::kScalar && !loops) return false;
    g_loops = loops;
    return true;
}

VertexFamily CurrentVertexFamily() {
    if (!g_loops) return VertexFamily::kScalar;
    // Any non-null loops other than the AVX-512 ones are reported as AVX2.
    return g_loops == Avx512VertexLoops() ? VertexFamily::kAvx512 : VertexFamily::kAvx2;
}

_tBoxCodes CullBox(const c3Dprojector& projector, const _tMatrix& view, const _tVector (&corners)[8]) {
    // The wide loops code the planes as this class does; a projector of another kind may not.
    if (g_loops && typeid(projector) == typeid(c3Dprojector)) return g_loops->cullBox(projector, view, corners);
    // all starts with every bit set and is ANDed over the corners, keeping only the bits all eight
    // share; any starts at 0 and collects every bit.
    _tBoxCodes codes = {~0, 0};
    for (const _tVector& corner : corners) {
        const _tVector p = TransformPoint(view, corner);
        const int code = projector.outcode(p.x, p.y, p.z);
        codes.all &= code;
        codes.any |= code;
    }
    return codes;
}

const cMaterial* CullFaces(c3Dmesh& mesh, size_t vertexCount, size_t faceCount, bool cullBackfaces,
                           const _tVector& eye) {
    const size_t count = vertexCount;
    const bool cull = cullBackfaces;
    std::vector<i32>& vertexVisible = mesh.vertexVisible;
    // This clear must finish before the face pass, which only ever sets marks to 1 and never
    // clears them.
    ParallelFor(count, kVertexChunk, [&](size_t begin, size_t end) {
        std::fill(vertexVisible.begin() + ptrdiff_t(begin), vertexVisible.begin() + ptrdiff_t(end), 0);
        std::fill(mesh.vertexColor.begin() + ptrdiff_t(begin), mesh.vertexColor.begin() + ptrdiff_t(end),
                  _tVector{0, 0, 0});
    });
    // The first material any chunk saw; severalMaterials is set once any chunk sees a second or
    // disagrees with it.
    std::atomic<const cMaterial*> onlyMaterial{nullptr};
    std::atomic<bool> severalMaterials{false};
    // The counts and the eye by value and the arrays in locals: the stores below would
    // otherwise make every face load them again.
    ParallelFor(faceCount, kFaceChunk, [&, count, cull, at = eye](size_t begin, size_t end) {
        _tFace* const faces = mesh.faces.data();
        i32* const faceVisible = mesh.faceVisible.data();
        const i32* const faceFlat = mesh.faceFlat.data();
        i32* const marks = vertexVisible.data();
        const cMaterial* seen = nullptr;
        bool several = false;
        // Whether the material of the last face checked culls its back faces: faces of one
        // material come in runs.
        const cMaterial* checked = nullptr;
        bool culls = false;
        for (size_t f = begin; f < end; f++) {
            _tFace& face = faces[f];
            const cMaterial* const material = face.material;
            // The two-sided check is redone only when the material changes from the previous face.
            if (material != checked) checked = material, culls = cull && material && !material->twoSided;
            // The u32 casts turn a negative index into a huge one (-1 becomes 4294967295), so it
            // fails the bound. A face that culls is dropped when the dot product is above 0 or
            // NaN, since only a dot of 0 or less passes.
            const bool visible = material && u32(face.index[0]) < count && u32(face.index[1]) < count &&
                                 u32(face.index[2]) < count && !(culls && !(Dot(face.centre - at, face.normal) <= 0));
            faceVisible[f] = visible;
            if (!visible) continue;
            several = several || (seen && seen != material);
            seen = material;
            // Only flat faces are lit by their own sum: the others' faces stay unwritten, as a
            // frame would otherwise write back the whole face array.
            if (faceFlat[f]) face.light = {0, 0, 0};
            // Faces of other chunks may mark the same vertex. Three stores, not a loop the
            // compiler keeps.
            auto mark = [marks](i32 v) { std::atomic_ref<i32>(marks[size_t(v)]).store(1, std::memory_order_relaxed); };
            mark(face.index[0]), mark(face.index[1]), mark(face.index[2]);
        }
        const cMaterial* expected = nullptr;
        // compare_exchange installs seen when nothing is there yet; otherwise expected receives
        // the stored material, and a different one marks several. Example: chunk A stores M1,
        // chunk B saw only M2, so expected is M1 and severalMaterials is set.
        if (several || (seen && !onlyMaterial.compare_exchange_strong(expected, seen) && expected != seen))
            severalMaterials = true;
    });
    // Also null when no face is visible.
    return severalMaterials ? nullptr : onlyMaterial.load();
}

void TransformVertices(c3Dmesh& mesh, const std::vector<_tVector>& points, size_t count) {
    const float(&m)[4][4] = mesh.viewMatrix.m;
    const VertexLoops* loops = g_loops;
    ParallelFor(count, kVertexChunk, [&](size_t begin, size_t end) {
        if (loops) return loops->transform(mesh, points.data(), begin, end);
        for (size_t v = begin; v < end; v++) {
            if (!mesh.vertexVisible[v]) continue;
            mesh.cameraVertices[v] = ToCamera(mesh.viewMatrix, points[v]);
            if (!mesh.vertexEnvMapped[v]) continue;
            const _tVector& n = mesh.vertexNormals[v];
            // Normals take only the upper 3x3 of the view matrix, with no translation.
            const float nx = m[0][0] * n.x + m[0][1] * n.y + m[0][2] * n.z;
            const float ny = m[1][0] * n.x + m[1][1] * n.y + m[1][2] * n.z;
            const float nz = m[2][0] * n.x + m[2][1] * n.y + m[2][2] * n.z;
            const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            // A zero-length normal gives k = 0 and coordinates (0.5, 0.5); a normal along camera x
            // gives (1, 0.5).
            const float k = length > 0 ? 0.5f / length : 0.0f;
            mesh.envCoords[v] = {nx * k + 0.5f, ny * k + 0.5f};
        }
    });
}

void LightVertices(c3Dmesh& mesh) {
    // A mesh without an owner gets no light, and its sums stay as CullFaces cleared them.
    if (!mesh.owner) return;
    for (c3Dobject* node : mesh.owner->lights)
        if (auto* light = dynamic_cast<c3Dlight*>(node)) light->illuminate(mesh);
}

void AddPointLight(c3Dmesh& mesh, const _tPointLight& light) {
    auto term = [&](const _tVector& at, const _tVector& normal, _tVector& sum) {
        _tVector to = light.position - at;
        float d = Dot(to, normal);
        // The negated test also skips a NaN dot, as the wide loops do.
        if (!(d > 0)) return;
        float length = Length(to);
        float k = 1.0f;
        if (light.spot) {
            const float c = Dot(light.axis, to * (1.0f / length));
            // Example: cosHot 0.9, cosFall 0.7 and a cosine of 0.8 give k = 0.5; below cosFall the
            // light adds nothing.
            k = c >= light.cosHot ? 1.0f : c >= light.cosFall ? (c - light.cosFall) / (light.cosHot - light.cosFall) : 0.0f;
        }
        if (k > 0) sum = sum + light.colour * (d / length * k);
    };
    ForVisibleFlatFaces(mesh, [&](_tFace& face) { term(face.centre, face.normal, face.light); });
    // The light works on the same points that TransformVertices took, deformed or base.
    const std::vector<_tVector>& points = mesh.deformed ? mesh.vertices : mesh.baseVertices;
    const size_t vertexCount = std::min(
        {points.size(), mesh.vertexVisible.size(), mesh.vertexNormals.size(), mesh.vertexColor.size()});
    const VertexLoops* loops = g_loops;
    ParallelFor(vertexCount, kVertexChunk, [&](size_t begin, size_t end) {
        if (loops) return loops->light(mesh, light, points.data(), begin, end);
        for (size_t v = begin; v < end; v++)
            if (mesh.vertexVisible[v]) term(points[v], mesh.vertexNormals[v], mesh.vertexColor[v]);
    });
}

void AddAmbientLight(c3Dmesh& mesh, const _tVector& colour) {
    // Flat faces keep their own sum, which SubmitFaces uses for all three corners; smooth faces
    // use the vertex sums.
    ForVisibleFlatFaces(mesh, [&](_tFace& face) { face.light = face.light + colour; });
    const size_t vertexCount = std::min(mesh.vertexVisible.size(), mesh.vertexColor.size());
    const VertexLoops* loops = g_loops;
    ParallelFor(vertexCount, kVertexChunk, [&](size_t begin, size_t end) {
        if (loops) return loops->ambient(mesh, colour, begin, end);
        for (size_t v = begin; v < end; v++)
            if (mesh.vertexVisible[v]) mesh.vertexColor[v] = mesh.vertexColor[v] + colour;
    });
}

void ProjectVertices(const c3Dmesh& mesh, size_t count, const cMaterial* only, const _tScreenMapping& mapping,
                     std::vector<render::TLVertex>& screenVertices, std::vector<const cMaterial*>& screenMaterial) {
    // With no single material, nothing is projected here, but screenMaterial is still cleared, so
    // SubmitFaces lights and projects each vertex when a face first needs it.
    const MaterialLook look = only ? LookOf(*only) : MaterialLook{};
    const VertexLoops* loops = g_loops;
    ParallelFor(count, kVertexChunk, [&](size_t begin, size_t end) {
        // Null for unmarked vertices too, so no stale screen vertex is ever reused for them.
        for (size_t v = begin; v < end; v++) screenMaterial[v] = only && mesh.vertexVisible[v] ? only : nullptr;
        if (!only) return;
        if (loops) return loops->project(mesh, look, mapping, begin, end, screenVertices.data());
        for (size_t v = begin; v < end; v++) {
            if (!mesh.vertexVisible[v]) continue;
            _tVertex camera;
            LitVertex(mesh, v, look, mesh.vertexColor[v], camera);
            mapping.project(camera, _tScreenMapping::kOnNoPlane, screenVertices[v]);
        }
    });
}

int SubmitFaces(const c3Dmesh& mesh, size_t faceCount, c3Dprojector& projector, int clipFlags,
                const _tScreenMapping* mapping, std::vector<render::TLVertex>& screenVertices,
                std::vector<const cMaterial*>& screenMaterial) {
    _tPolygon polygon;
    polygon.count = 3;
    const cMaterial* lookFor = nullptr;
    MaterialLook look{};
    // A copy the compiler may keep in registers across the projector's calls.
    const _tScreenMapping shared = mapping ? *mapping : _tScreenMapping{};
    // Projected faces of one material in a row go to the projector together: the drawer, the
    // material and the device then take them in one call, not one each.
    constexpr int kBatch = 64;
    render::TLVertex batch[3 * kBatch];
    int batched = 0;
    cMaterial* batchMaterial = nullptr;
    auto drawBatch = [&] {
        const int triangles = batched;
        batched = 0;
        return triangles == 0 || projector.drawProjectedTriangles(batchMaterial, batch, triangles);
    };
    for (size_t f = 0; f < faceCount; f++) {
        if (!mesh.faceVisible[f]) continue;
        const _tFace& face = mesh.faces[f];
        // The look is rebuilt only when the material changes; visible faces always have a
        // material, as CullFaces requires one.
        if (face.material != lookFor) look = LookOf(*face.material), lookFor = face.material;
        const bool flat = mesh.faceFlat[f] != 0;
        // Only smooth faces with a mapping take the batched path; flat faces, and every face
        // without a mapping, go through drawPolygon and its clipping.
        if (mapping && !flat) {
            // The batch is drawn when it holds 64 triangles or the material changes; a failed draw
            // ends the submission with 0.
            if ((batched == kBatch || (batched > 0 && face.material != batchMaterial)) && !drawBatch()) return 0;
            batchMaterial = face.material;
            render::TLVertex* screen = batch + 3 * batched++;
            for (int k = 0; k < 3; k++) {
                const size_t v = size_t(face.index[k]);
                // A vertex projected for this material is reused; otherwise it is lit, projected
                // and recorded, so vertices shared by faces of one material are projected once,
                // while a vertex shared by alternating materials is redone each time.
                if (screenMaterial[v] == face.material) {
                    screen[k] = screenVertices[v];
                    continue;
                }
                _tVertex camera;
                LitVertex(mesh, v, look, mesh.vertexColor[v], camera);
                render::TLVertex projected;
                shared.project(camera, _tScreenMapping::kOnNoPlane, projected);
                screen[k] = screenVertices[v] = projected;
                screenMaterial[v] = face.material;
            }
            continue;
        }
        // Pending batched faces are drawn before a polygon, so triangles reach the projector in
        // face order.
        if (!drawBatch()) return 0;
        polygon.material = face.material;
        for (int k = 0; k < 3; k++) {
            const size_t v = size_t(face.index[k]);
            LitVertex(mesh, v, look, flat ? face.light : mesh.vertexColor[v], polygon.vertices[k]);
        }
        if (!projector.drawPolygon(polygon, clipFlags)) return 0;
    }
    // The last flush; an empty batch counts as success, so a mesh with no visible face returns 1.
    return drawBatch();
}
