// The wide vertex loops, written once for any number of lanes: each family's file
// (vertexstage_avx2.cpp, vertexstage_avx512.cpp) includes its headers, switches the compiler
// to its instructions, defines kLanes, the vector types F (float), I (i32 lanes, a lane all
// ones where a comparison holds) and U (u32 lanes), Select2 and Select3 (lane i takes element
// index[i] of two or three vectors one after the other), Sqrt and Any, then includes this
// header once.
//
// Bitwise the scalar loops' results: every lane does the scalar operations in the same order
// (the files are built without fused multiply-adds), comparisons pick what the scalar
// branches pick, NaN included, and only the lanes the scalar loop writes are written.
#pragma once
#include <array>
#include <cstddef>
#include <cstring>

#include "engine3d/model/mesh3d.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/model/vertexstage_wide.h"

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

// Index tables of Select2 and Select3, one index a lane.
using Index = std::array<i32, kLanes>;
[[gnu::always_inline]] inline I Lanes(const Index& index) {
    I out;
    std::memcpy(&out, index.data(), sizeof out);
    return out;
}
// Items of 3 floats in three vectors: component k of lane i is element 3i + k.
constexpr Index FromThree(int k) {
    Index index{};
    for (int i = 0; i < kLanes; i++) index[size_t(i)] = 3 * i + k;
    return index;
}
// And back, from a vector a component: element j of vector o is component e % 3 of lane e / 3,
// where e = o kLanes + j.
constexpr Index ToThree(int o) {
    Index index{};
    for (int j = 0; j < kLanes; j++) {
        const int e = o * kLanes + j;
        index[size_t(j)] = e % 3 * kLanes + e / 3;
    }
    return index;
}
constexpr Index kFromThree[3] = {FromThree(0), FromThree(1), FromThree(2)};
constexpr Index kToThree[3] = {ToThree(0), ToThree(1), ToThree(2)};
// Items of 2 floats in two vectors: component k of lane i is element 2i + k.
constexpr Index FromTwo(int k) {
    Index index{};
    for (int i = 0; i < kLanes; i++) index[size_t(i)] = 2 * i + k;
    return index;
}
constexpr Index kFromTwo[2] = {FromTwo(0), FromTwo(1)};

// Vector k of the floats from p, and back; one move each (a copy through an array of vectors
// may go through the stack in halves).
template <typename T>
[[gnu::always_inline]] inline F Load(const T* p, int k) {
    F v;
    std::memcpy(&v, reinterpret_cast<const float*>(p) + k * kLanes, sizeof v);
    return v;
}
template <typename T>
[[gnu::always_inline]] inline void Store(T* p, int k, F v) {
    std::memcpy(reinterpret_cast<float*>(p) + k * kLanes, &v, sizeof v);
}

struct Three {
    F x, y, z;
};
// The kLanes points from p, a component a vector: three loads and a few permutes, where
// gathers would load each float on its own.
[[gnu::always_inline]] inline Three LoadThree(const _tVector* p) {
    const F a = Load(p, 0), b = Load(p, 1), c = Load(p, 2);
    return {Select3(a, b, c, Lanes(kFromThree[0])), Select3(a, b, c, Lanes(kFromThree[1])),
            Select3(a, b, c, Lanes(kFromThree[2]))};
}
// The n points from p (n up to kLanes), 0 past them.
[[gnu::always_inline]] inline Three Points(const _tVector* p, size_t n) {
    if (n == size_t(kLanes)) return LoadThree(p);
    _tVector rest[kLanes] = {};
    std::memcpy(rest, p, n * sizeof(_tVector));
    return LoadThree(rest);
}
// Writes the points of the lanes `write` among the n from p; the others keep their bits.
[[gnu::always_inline]] inline void StorePoints(_tVector* p, size_t n, I write, const Three& v) {
    if (n < size_t(kLanes)) {
        for (size_t l = 0; l < n; l++)
            if (write[l]) p[l] = {v.x[l], v.y[l], v.z[l]};
        return;
    }
    const Three old = LoadThree(p);
    const F x = write ? v.x : old.x, y = write ? v.y : old.y, z = write ? v.z : old.z;
    for (int o = 0; o < 3; o++) Store(p, o, Select3(x, y, z, Lanes(kToThree[o])));
}
// The n coordinate pairs from p (n up to kLanes), 0 past them.
[[gnu::always_inline]] inline void Pairs(const _tTexVector* p, size_t n, F& u, F& v) {
    _tTexVector rest[kLanes] = {};
    if (n < size_t(kLanes)) std::memcpy(rest, p, n * sizeof(_tTexVector)), p = rest;
    const F a = Load(p, 0), b = Load(p, 1);
    u = Select2(a, b, Lanes(kFromTwo[0]));
    v = Select2(a, b, Lanes(kFromTwo[1]));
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

_tBoxCodes CullBoxLanes(const c3Dprojector& projector, const _tMatrix& view, const _tVector (&corners)[8]) {
    const float(&m)[4][4] = view.m;
    const Three c = Points(corners, 8);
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

void TransformLanes(c3Dmesh& mesh, const _tVector* points, size_t begin, size_t end) {
    const float(&m)[4][4] = mesh.viewMatrix.m;
    for (size_t v = begin; v < end; v += kLanes) {
        const size_t n = std::min(end - v, size_t(kLanes));
        const I live = LoadLanes<I>(&mesh.vertexVisible[v], n) != 0;
        if (!Any(live)) continue;
        const Three p = Points(points + v, n);
        const F cx = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3];
        const F cy = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3];
        const F cz = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3];
        StorePoints(&mesh.cameraVertices[v], n, live, {cx, cy, cz});
        const I env = live & (LoadLanes<I>(&mesh.vertexEnvMapped[v], n) != 0);
        if (!Any(env)) continue;
        const Three normal = Points(&mesh.vertexNormals[v], n);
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
        const Three p = Points(points + v, n);
        const Three normal = Points(&mesh.vertexNormals[v], n);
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
        const Three sum = Points(&mesh.vertexColor[v], n);
        StorePoints(&mesh.vertexColor[v], n, lit, {sum.x + colour.x * s, sum.y + colour.y * s, sum.z + colour.z * s});
    }
}

void AmbientLanes(c3Dmesh& mesh, const _tVector& colour, size_t begin, size_t end) {
    for (size_t v = begin; v < end; v += kLanes) {
        const size_t n = std::min(end - v, size_t(kLanes));
        const I live = LoadLanes<I>(&mesh.vertexVisible[v], n) != 0;
        if (!Any(live)) continue;
        const Three sum = Points(&mesh.vertexColor[v], n);
        StorePoints(&mesh.vertexColor[v], n, live, {sum.x + colour.x, sum.y + colour.y, sum.z + colour.z});
    }
}

void ProjectLanes(const c3Dmesh& mesh, const MaterialLook& look, const _tScreenMapping& mapping, size_t begin,
                  size_t end, render::TLVertex* out) {
    const I alpha = I{} + i32(mapping.alphaByte);
    for (size_t v = begin; v < end; v += kLanes) {
        const size_t n = std::min(end - v, size_t(kLanes));
        const I live = LoadLanes<I>(&mesh.vertexVisible[v], n) != 0;
        if (!Any(live)) continue;
        const Three p = Points(&mesh.cameraVertices[v], n);
        const Three light = Points(&mesh.vertexColor[v], n);
        const F r = ChannelLanes(light.x, look.self, look.colour[0], look.ambient[0]);
        const F g = ChannelLanes(light.y, look.self, look.colour[1], look.ambient[1]);
        const F b = ChannelLanes(light.z, look.self, look.colour[2], look.ambient[2]);
        F tu, tv, eu, ev;
        Pairs(&mesh.texCoords[v], n, tu, tv);
        Pairs(&mesh.envCoords[v], n, eu, ev);
        tu = tu * look.uScale + look.uOffset, tv = tv * look.vScale + look.vOffset;
        eu = eu * look.euScale + look.euOffset, ev = ev * look.evScale + look.evOffset;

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

const VertexLoops kLoops = {CullBoxLanes, TransformLanes, LightLanes, AmbientLanes, ProjectLanes};

}  // namespace
