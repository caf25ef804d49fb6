// The projector: the camera's view and projection; turns camera-space polygons into device
// vertices, clipping at the near and far planes, and hands them to the drawer.
#pragma once
#include <vector>

#include "base/types.h"
#include "engine3d/draw/polygon3d.h"
#include "engine3d/draw/vector3d.h"

class c3Ddrawer;
class c3Dobject;

// Outcode bits.
enum : int {
    kOutNear = 1,
    kOutFar = 2,
    kOutLeft = 4,
    kOutRight = 8,
    kOutTop = 16,
    kOutBottom = 32,
};

// A 3D line segment: world ends as added, camera-space ends after prepareLines.
struct _tLine3D {
    _tVector from, to;
    _tVector viewFrom, viewTo;
};

// The specular alpha of a vertex at projected depth sz with fog from fogStart to fogEnd: 255
// (no fog) up to fogStart, 0 (fog colour) from fogEnd on, linear between.
inline u32 FogFactor(float sz, float fogStart, float fogEnd) {
    if (sz <= fogStart) return 255;
    if (sz >= fogEnd) return 0;
    return ByteOf(255.0f * (fogEnd - sz) / (fogEnd - fogStart));
}

// How camera-space vertices become device vertices: the viewport's centre, the projection,
// the view's alpha and tint and the drawer's fog, read once for many vertices.
struct _tScreenMapping {
    // Where a vertex came from: a mesh, or clipping at the near or far plane.
    enum : u8 { kOnNoPlane = 0, kOnNear = 1, kOnFar = 2 };
    float centreX, centreY;
    float p00, p11, p22, p23, p33;
    u32 alphaByte;
    float tint[3];
    bool fog;
    float fogStart, fogEnd;

    // Inlined: its callers build v in registers, and a call would pass it through memory.
    [[gnu::always_inline]] void project(const _tVertex& v, u8 plane, render::TLVertex& s) const {
        // A vertex made on a plane is projected at that plane's depth exactly.
        const float w = plane == kOnNoPlane ? v.z + p33 : v.z;
        const float rhw = 1.0f / w;
        s.sx = centreX + v.x * p00 * rhw;
        s.sy = centreY + v.y * p11 * rhw;
        s.sz = plane == kOnNear ? 0.0f : plane == kOnFar ? 1.0f : (v.z * p22 + p23) * rhw;
        s.rhw = rhw;
        const u32 rgb = ByteOf(v.r * tint[0]) << 16 | ByteOf(v.g * tint[1]) << 8 | ByteOf(v.b * tint[2]);
        s.diffuse = alphaByte | rgb;
        s.specular = (fog ? FogFactor(s.sz, fogStart, fogEnd) << 24 : alphaByte) | rgb;
        s.tu = v.u;
        s.tv = v.v;
        s.tu2 = v.envU;
        s.tv2 = v.envV;
    }
};

class c3Dprojector {
public:
    explicit c3Dprojector(c3Ddrawer* drawer);
    virtual ~c3Dprojector();
    c3Dprojector(const c3Dprojector&) = delete;
    c3Dprojector& operator=(const c3Dprojector&) = delete;

    // Clips at both planes.
    virtual int drawPolygonClipped(_tPolygon& polygon);
    // clipFlags: kOutNear and kOutFar ask for clipping at those planes. 0 when drawing fails;
    // a polygon without a material or with more than kMaxPolygonVertices draws nothing.
    virtual int drawPolygon(_tPolygon& polygon, int clipFlags);
    // The mapping drawPolygon projects with; valid while the viewport, the projection, alpha,
    // tint and the drawer's fog stay as they are.
    _tScreenMapping screenMapping() const;
    // Hands a polygon projected with screenMapping() that needs no clipping to the drawer, as
    // drawPolygon would.
    int drawProjected(_tScreenPolygon& polygon);
    // The same for triangles of one material, three vertices each one after the other.
    int drawProjectedTriangles(cMaterial* material, const render::TLVertex* vertices, int triangles);
    virtual void clearLines();
    // Brings the lines into camera space with viewMatrix.
    virtual void prepareLines();
    virtual void addRay(const _tVector& from, const _tVector& to);
    virtual void addLine(const _tVector& from, const _tVector& direction);
    // The kOut* bits of a camera-space point.
    virtual int outcode(float x, float y, float z) const;
    // FogFactor with the drawer's fog.
    u32 fogFactor(float sz) const;
    // The depth sz of a camera-space point that far along the view, as the projection gives
    // it; nearer than the near plane counts as on it.
    float depthAt(float distance) const;

    c3Ddrawer* drawer;
    float alpha = 1.0f;  // below 1 every polygon is queued as transparent
    float tint[3] = {1.0f, 1.0f, 1.0f};
    _tMatrix viewMatrix;
    _tMatrix projection;
    _tVector cameraPosition = {0, 0, 0};
    float nearPlane = 0.0f;
    float farPlane = 1000.0f;
    float focal = 1.0f;  // 1 / tan(FOV / 2)
    _tVector sidePlanes[4] = {};  // left, right, top, bottom normals through the eye
    std::vector<_tLine3D> lines;
    i32 cullBackfaces = 1;
    // The tree's draw walk keeps the nodes waiting for their turn here; it only grows.
    std::vector<c3Dobject*> drawStack;
};
