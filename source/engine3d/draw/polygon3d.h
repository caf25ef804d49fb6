// The polygon the mesh drawing step hands to the projector (camera space) and the one the
// projector hands to the drawer and the materials (device vertices).
#pragma once
#include <algorithm>

#include "base/types.h"
#include "render/render3d.h"

class cMaterial;

// Direct3D's DrawPrimitive flags: wait while the device is busy, leave the extents alone.
constexpr u32 kDrawWait = 1;
constexpr u32 kDrawNoExtents = 8;

// Meshes submit triangles; clipping at the near and far planes grows one to at most five
// vertices.
constexpr int kMaxPolygonVertices = 8;

// A vertex in camera space: position, colour 0..255, texture and environment coordinates.
struct _tVertex {
    float x, y, z;
    float r, g, b;
    float u, v;
    float envU, envV;
};

struct _tPolygon {
    i32 count = 0;
    cMaterial* material = nullptr;
    _tVertex vertices[kMaxPolygonVertices];
};

// The same polygon projected: device vertices (format 0x2C4, tu2/tv2 the environment
// coordinates).
struct _tScreenPolygon {
    i32 count = 0;
    cMaterial* material = nullptr;
    render::TLVertex vertices[kMaxPolygonVertices];
};

// A colour channel or alpha truncated into 0..255; NaN gives 0 (the argument order makes
// both limits single instructions that let no NaN through).
inline u32 ByteOf(float value) { return u32(std::min(255.0f, std::max(0.0f, value))); }
