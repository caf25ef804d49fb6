// The wide vertex loops, written once for any number of lanes: each family's file
// (vertexstage_avx2.cpp, vertexstage_avx512.cpp) includes its headers, switches the compiler
// to its instructions, defines kLanes, the vector types F (float), I (i32 lanes, a lane all
// ones where a comparison holds) and U (u32 lanes), kIota (the lane numbers), Gather, Sqrt
// and Any, then includes this header once.
//
// Bitwise the scalar loops' results: every lane does the scalar operations in the same order
// (the files are built without fused multiply-adds), comparisons pick what the scalar
// branches pick, NaN included, and only the lanes the scalar loop writes are written.
#pragma once
#include <cstddef>
#include <cstring>

#include "engine3d/material.h"
#include "engine3d/mesh3d.h"
#include "engine3d/projector3d.h"
#include "engine3d/vertexstage_wide.h"

namespace {

// The first n values at p in lanes, the others 0.
template <typename V, typename T>
[[gnu::always_inline]] inline V LoadLanes(const T* p, size_t n) {
    V out{};
    if (n == size_t(kLanes)) {
        std::memcpy(&out, p, sizeof out);
    } else {
        for (size_t l = 0; l < n; l++) out[l] = p[l];
    }
    return out;
}

// Component c of the live lanes' items of `stride` floats from items.
template <typename T>
[[gnu::always_inline]] inline F GatherOf(const T* items, int c, I live) {
    constexpr int stride = int(sizeof(T) / sizeof(float));
    return Gather(reinterpret_cast<const float*>(items) + c, kIota * stride, live);
}

struct Three {
    F x, y, z;
};
// The live lanes' x, y and z of points `size` bytes apart from the first at p.
[[gnu::always_inline]] inline Three Gather3(const _tVector* p, I live, size_t size = sizeof(_tVector)) {
    const float* at = &p->x;
    const I index = kIota * i32(size / sizeof(float));
    return {Gather(at, index, live), Gather(at + 1, index, live), Gather(at + 2, index, live)};
}

// The scalar ByteOf per lane: NaN and below 0 give 0, then at most 255, cut to an integer.
[[gnu::always_inline]] inline I Bytes(F value) {
    value = value > 0.0f ? value : F{};
    value = value < 255.0f ? value : F{} + 255.0f;
    return __builtin_convertvector(value, I);
}

// The scalar Channel per lane.
[[gnu::always_inline]] inline F ChannelLanes(F light, float self, float colour, float ambient) {
    F c = (light + self) * colour;
    c = c < ambient ? F{} + ambient : c;
    c = c > 255.0f ? F{} + 255.0f : c;
    return c;
}

// Component c (of floats) at byte offset `at` of the live lanes' items, as bits.
template <typename T>
[[gnu::always_inline]] inline U GatherBits(const T* items, size_t at, I live) {
    return U(GatherOf(items, int(at / sizeof(float)), live));
}

_tBoxCodes CullBoxLanes(const c3Dprojector& projector, const _tMatrix& view, const _tVector (&corners)[8]) {
    const float(&m)[4][4] = view.m;
    const I live = kIota < 8;
    const Three c = Gather3(corners, live);
    const F x = m[0][0] * c.x + m[0][1] * c.y + m[0][2] * c.z + m[0][3];
    const F y = m[1][0] * c.x + m[1][1] * c.y + m[1][2] * c.z + m[1][3];
    const F z = m[2][0] * c.x + m[2][1] * c.y + m[2][2] * c.z + m[2][3];
    I code = ((z < projector.nearPlane) & i32(kOutNear)) | ((z > projector.farPlane) & i32(kOutFar));
    for (int i = 0; i < 4; i++) {
        const _tVector& plane = projector.sidePlanes[i];
        code |= ((plane.x * x + plane.y * y + plane.z * z) < 0.0f) & i32(kOutLeft << i);
    }
    _tBoxCodes codes = {~0, 0};
    for (int l = 0; l < 8; l++) codes.all &= code[l], codes.any |= code[l];
    return codes;
}

void CullFacesLanes(c3Dmesh& mesh, size_t vertexCount, bool cull, const _tVector& eye, size_t begin, size_t end,
                    _tMaterialRun& run) {
    // Every u32 index is below a count beyond them.
    const bool anyIndex = vertexCount > size_t(0xFFFFFFFFu);
    const u32 count = anyIndex ? 0 : u32(vertexCount);
    // The faces' materials come in runs: the two-sided flag of the last one asked.
    const cMaterial* asked = nullptr;
    bool twoSided = false;
    for (size_t f = begin; f < end; f += kLanes) {
        const size_t n = std::min(end - f, size_t(kLanes));
        const _tFace* faces = &mesh.faces[f];
        const I live = kIota < i32(n);
        const U material = GatherBits(faces, offsetof(_tFace, material), live) |
                           GatherBits(faces, offsetof(_tFace, material) + 4, live);
        I visible = live & (material != 0);
        for (int k = 0; k < 3 && !anyIndex; k++)
            visible &= GatherBits(faces, offsetof(_tFace, index) + 4 * size_t(k), visible) < count;
        if (cull && Any(visible)) {
            const Three centre = Gather3(&faces->centre, visible, sizeof(_tFace));
            const Three normal = Gather3(&faces->normal, visible, sizeof(_tFace));
            const F d = (centre.x - eye.x) * normal.x + (centre.y - eye.y) * normal.y + (centre.z - eye.z) * normal.z;
            const I back = visible & ~(d <= 0.0f);
            for (size_t l = 0; l < n; l++) {
                if (!back[l]) continue;
                if (faces[l].material != asked) asked = faces[l].material, twoSided = asked->twoSided != 0;
                if (!twoSided) visible[l] = 0;
            }
        }
        i32* marks = &mesh.faceVisible[f];
        for (size_t l = 0; l < n; l++) {
            marks[l] = visible[l] & 1;
            if (visible[l]) MarkVisibleFace(mesh, f + l, run);
        }
    }
}

void TransformLanes(c3Dmesh& mesh, const _tVector* points, size_t begin, size_t end) {
    const float(&m)[4][4] = mesh.viewMatrix.m;
    for (size_t v = begin; v < end; v += kLanes) {
        const size_t n = std::min(end - v, size_t(kLanes));
        const I live = LoadLanes<I>(&mesh.vertexVisible[v], n) != 0;
        if (!Any(live)) continue;
        const Three p = Gather3(points + v, live);
        const F cx = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3];
        const F cy = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3];
        const F cz = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3];
        _tVector* camera = &mesh.cameraVertices[v];
        for (size_t l = 0; l < n; l++)
            if (live[l]) camera[l] = {cx[l], cy[l], cz[l]};
        const I env = live & (LoadLanes<I>(&mesh.vertexEnvMapped[v], n) != 0);
        if (!Any(env)) continue;
        const Three normal = Gather3(&mesh.vertexNormals[v], env);
        const F nx = m[0][0] * normal.x + m[0][1] * normal.y + m[0][2] * normal.z;
        const F ny = m[1][0] * normal.x + m[1][1] * normal.y + m[1][2] * normal.z;
        const F nz = m[2][0] * normal.x + m[2][1] * normal.y + m[2][2] * normal.z;
        const F length = Sqrt(nx * nx + ny * ny + nz * nz);
        const F k = length > 0.0f ? 0.5f / length : F{};
        const F u = nx * k + 0.5f, w = ny * k + 0.5f;
        _tTexVector* coords = &mesh.envCoords[v];
        for (size_t l = 0; l < n; l++)
            if (env[l]) coords[l] = {u[l], w[l]};
    }
}

void LightLanes(c3Dmesh& mesh, const _tPointLight& light, const _tVector* points, size_t begin, size_t end) {
    const _tVector at = light.position, colour = light.colour, axis = light.axis;
    const float cosHot = light.cosHot, cosFall = light.cosFall;
    for (size_t v = begin; v < end; v += kLanes) {
        const size_t n = std::min(end - v, size_t(kLanes));
        const I live = LoadLanes<I>(&mesh.vertexVisible[v], n) != 0;
        if (!Any(live)) continue;
        const Three p = Gather3(points + v, live);
        const Three normal = Gather3(&mesh.vertexNormals[v], live);
        const F tx = at.x - p.x, ty = at.y - p.y, tz = at.z - p.z;
        const F d = tx * normal.x + ty * normal.y + tz * normal.z;
        I lit = live & (d > 0.0f);
        if (!Any(lit)) continue;
        const F length = Sqrt(tx * tx + ty * ty + tz * tz);
        F k = F{} + 1.0f;
        if (light.spot) {
            const F inverse = 1.0f / length;
            const F c = axis.x * (tx * inverse) + axis.y * (ty * inverse) + axis.z * (tz * inverse);
            k = c >= cosHot ? k : c >= cosFall ? (c - cosFall) / (cosHot - cosFall) : F{};
        }
        lit &= k > 0.0f;
        if (!Any(lit)) continue;
        const F s = d / length * k;
        const Three sum = Gather3(&mesh.vertexColor[v], lit);
        const F r = sum.x + colour.x * s, g = sum.y + colour.y * s, b = sum.z + colour.z * s;
        _tVector* sums = &mesh.vertexColor[v];
        for (size_t l = 0; l < n; l++)
            if (lit[l]) sums[l] = {r[l], g[l], b[l]};
    }
}

void AmbientLanes(c3Dmesh& mesh, const _tVector& colour, size_t begin, size_t end) {
    for (size_t v = begin; v < end; v += kLanes) {
        const size_t n = std::min(end - v, size_t(kLanes));
        const I live = LoadLanes<I>(&mesh.vertexVisible[v], n) != 0;
        if (!Any(live)) continue;
        const Three sum = Gather3(&mesh.vertexColor[v], live);
        const F r = sum.x + colour.x, g = sum.y + colour.y, b = sum.z + colour.z;
        _tVector* sums = &mesh.vertexColor[v];
        for (size_t l = 0; l < n; l++)
            if (live[l]) sums[l] = {r[l], g[l], b[l]};
    }
}

void ProjectLanes(const c3Dmesh& mesh, const MaterialLook& look, const _tScreenMapping& mapping, size_t begin,
                  size_t end, render::TLVertex* out) {
    const I alpha = I{} + i32(mapping.alphaByte);
    for (size_t v = begin; v < end; v += kLanes) {
        const size_t n = std::min(end - v, size_t(kLanes));
        const I live = LoadLanes<I>(&mesh.vertexVisible[v], n) != 0;
        if (!Any(live)) continue;
        const Three p = Gather3(&mesh.cameraVertices[v], live);
        const Three light = Gather3(&mesh.vertexColor[v], live);
        const F r = ChannelLanes(light.x, look.self, look.colour[0], look.ambient[0]);
        const F g = ChannelLanes(light.y, look.self, look.colour[1], look.ambient[1]);
        const F b = ChannelLanes(light.z, look.self, look.colour[2], look.ambient[2]);
        const F tu = GatherOf(&mesh.texCoords[v], 0, live) * look.uScale + look.uOffset;
        const F tv = GatherOf(&mesh.texCoords[v], 1, live) * look.vScale + look.vOffset;
        const F eu = GatherOf(&mesh.envCoords[v], 0, live) * look.euScale + look.euOffset;
        const F ev = GatherOf(&mesh.envCoords[v], 1, live) * look.evScale + look.evOffset;

        const F rhw = 1.0f / (p.z + mapping.p33);
        const F sx = mapping.centreX + p.x * mapping.p00 * rhw;
        const F sy = mapping.centreY + p.y * mapping.p11 * rhw;
        const F sz = (p.z * mapping.p22 + mapping.p23) * rhw;
        const I rgb = Bytes(r * mapping.tint[0]) << 16 | Bytes(g * mapping.tint[1]) << 8 | Bytes(b * mapping.tint[2]);
        const I diffuse = alpha | rgb;
        I specular = diffuse;
        if (mapping.fog) {
            const F between = 255.0f * (mapping.fogEnd - sz) / (mapping.fogEnd - mapping.fogStart);
            const I fog = sz <= mapping.fogStart ? I{} + 255 : sz >= mapping.fogEnd ? I{} : Bytes(between);
            specular = I(U(fog) << 24) | rgb;
        }
        for (size_t l = 0; l < n; l++) {
            if (!live[l]) continue;
            out[v + l] = {sx[l], sy[l], sz[l], rhw[l], u32(diffuse[l]), u32(specular[l]),
                          tu[l], tv[l], eu[l], ev[l]};
        }
    }
}

const VertexLoops kLoops = {CullBoxLanes, CullFacesLanes, TransformLanes, LightLanes, AmbientLanes, ProjectLanes};

}  // namespace
