// The projector: the camera's view and projection; turns camera-space polygons into device
// vertices, clipping at the near and far planes, and hands them to the drawer.
#pragma once
#include <vector>

#include "base/types.h"
#include "engine3d/polygon3d.h"
#include "engine3d/vector3d.h"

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
    virtual void clearLines();
    // Brings the lines into camera space with viewMatrix.
    virtual void prepareLines();
    virtual void addRay(const _tVector& from, const _tVector& to);
    virtual void addLine(const _tVector& from, const _tVector& direction);
    // The kOut* bits of a camera-space point.
    virtual int outcode(float x, float y, float z) const;
    // The specular alpha of a vertex at projected depth sz with the drawer's fog: 255 (no fog)
    // up to fogStart, 0 (fog colour) from fogEnd on, linear between.
    u32 fogFactor(float sz) const;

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
