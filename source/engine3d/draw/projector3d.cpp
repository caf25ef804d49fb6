/*
 * Projects camera-space polygons to device vertices and hands them to the drawer. drawPolygon can
 * clip against the near and far planes in two Sutherland-Hodgman passes between two stack buffers,
 * each vertex remembering which plane made it. Each vertex is then mapped through a
 * _tScreenMapping built from the projection matrix, viewport, alpha, tint and fog, and written
 * into the drawer's immediate record. Polygons go on as transparent when the projector's alpha is
 * not 1 or the material is transparent. Lines are kept in world space until prepareLines moves
 * them into view space.
 */
#include "engine3d/draw/projector3d.h"

#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/material.h"

namespace {

constexpr u8 kOnNoPlane = _tScreenMapping::kOnNoPlane, kOnNear = _tScreenMapping::kOnNear, kOnFar = _tScreenMapping::kOnFar;

// Clipping works on these: the camera-space vertex and which plane made it.
struct _tClipVertex {
    _tVertex v;
    u8 plane;
};

// The point at t along the edge a -> b, lying on the plane z = depth.
_tClipVertex Intersect(const _tClipVertex& a, const _tClipVertex& b, float depth, u8 plane) {
    // Called only when a and b lie on opposite sides, so their depths differ. Example: a.z 0.5,
    // b.z 2.5, depth 1 gives t 0.25.
    const float t = (depth - a.v.z) / (b.v.z - a.v.z);
    auto mix = [t](float p, float q) { return p + (q - p) * t; };
    _tClipVertex r;
    r.v.x = mix(a.v.x, b.v.x);
    r.v.y = mix(a.v.y, b.v.y);
    // Set exactly rather than interpolated, so rounding cannot put the new vertex off the plane.
    r.v.z = depth;
    r.v.r = mix(a.v.r, b.v.r);
    r.v.g = mix(a.v.g, b.v.g);
    r.v.b = mix(a.v.b, b.v.b);
    r.v.u = mix(a.v.u, b.v.u);
    r.v.v = mix(a.v.v, b.v.v);
    r.v.envU = mix(a.v.envU, b.v.envU);
    r.v.envV = mix(a.v.envV, b.v.envV);
    r.plane = plane;
    return r;
}

// Sutherland-Hodgman against one plane: keeps the side where inside(z) holds. Returns the
// output count (at most count + 1).
template <typename Inside>
int ClipAgainst(const _tClipVertex* in, int count, _tClipVertex* out, float depth, u8 plane, Inside inside) {
    int n = 0;
    for (int i = 0; i < count; i++) {
        // The first vertex's predecessor is the last one, which closes the polygon.
        const _tClipVertex& previous = in[(i + count - 1) % count];
        const _tClipVertex& current = in[i];
        const bool previousIn = inside(previous.v.z);
        const bool currentIn = inside(current.v.z);
        // Example: a triangle with one vertex behind the plane keeps two vertices and gains two
        // intersections, giving 4.
        if (currentIn != previousIn) out[n++] = Intersect(previous, current, depth, plane);
        if (currentIn) out[n++] = current;
    }
    return n;
}

}  // namespace

c3Dprojector::c3Dprojector(c3Ddrawer* owner)
    : drawer(owner), viewMatrix(MatrixIdentity()), projection(MatrixIdentity()) {}

c3Dprojector::~c3Dprojector() = default;

int c3Dprojector::drawPolygonClipped(_tPolygon& polygon) { return drawPolygon(polygon, kOutNear | kOutFar); }

u32 c3Dprojector::fogFactor(float sz) const { return FogFactor(sz, drawer->fogStart, drawer->fogEnd); }

float c3Dprojector::depthAt(float distance) const {
    // Distances in front of the near plane are taken at the near plane.
    const float z = distance > nearPlane ? distance : nearPlane;
    // The depth the projection matrix gives for a point at that distance.
    return (z * projection.m[2][2] + projection.m[2][3]) / (z + projection.m[3][3]);
}

_tScreenMapping c3Dprojector::screenMapping() const {
    _tScreenMapping m{};
    // Without a device the centre stays at 0, 0.
    if (drawer && drawer->device) {
        const render::Viewport& viewport = drawer->viewport();
        m.centreX = float(viewport.x) + float(viewport.width) * 0.5f;
        m.centreY = float(viewport.y) + float(viewport.height) * 0.5f;
    }
    m.p00 = projection.m[0][0], m.p11 = projection.m[1][1];
    m.p22 = projection.m[2][2], m.p23 = projection.m[2][3], m.p33 = projection.m[3][3];
    // Alpha goes into the top byte, as in the device's diffuse colour.
    m.alphaByte = ByteOf(alpha * 255.0f) << 24;
    m.tint[0] = tint[0], m.tint[1] = tint[1], m.tint[2] = tint[2];
    m.fog = drawer && drawer->fogEnabled != 0;
    if (drawer) m.fogStart = drawer->fogStart, m.fogEnd = drawer->fogEnd;
    return m;
}

int c3Dprojector::drawProjected(_tScreenPolygon& polygon) {
    if (!drawer || !drawer->device) return 0;
    if (!polygon.material || polygon.count <= 0) return 1;
    // Transparent when either the projector's alpha or the material asks for it.
    return drawer->submit(polygon, alpha != 1.0f || polygon.material->transparent);
}

int c3Dprojector::drawProjectedTriangles(cMaterial* material, const render::TLVertex* vertices, int triangles) {
    if (!drawer || !drawer->device) return 0;
    if (!material || triangles <= 0) return 1;
    return drawer->submitTriangles(material, vertices, triangles, alpha != 1.0f || material->transparent);
}

int c3Dprojector::drawPolygon(_tPolygon& polygon, int clipFlags) {
    if (!drawer || !drawer->device) return 0;
    const int count = polygon.count;
    // Empty polygons, those without a material and those over 8 vertices draw nothing and succeed.
    if (!polygon.material || count <= 0 || count > kMaxPolygonVertices) return 1;
    const _tScreenMapping mapping = screenMapping();

    // Writing into the drawer's own record lets submit skip its copy.
    _tScreenPolygon& out = drawer->immediate;
    if (!(clipFlags & (kOutNear | kOutFar))) {
        for (int i = 0; i < count; i++) mapping.project(polygon.vertices[i], kOnNoPlane, out.vertices[i]);
        out.count = count;
    } else {
        // Clipping can add one vertex per plane.
        _tClipVertex a[kMaxPolygonVertices + 2], b[kMaxPolygonVertices + 2];
        for (int i = 0; i < count; i++) a[i] = {polygon.vertices[i], kOnNoPlane};
        _tClipVertex* vertices = a;
        int n = count;
        if (clipFlags & kOutNear) {
            const float plane = nearPlane;
            n = ClipAgainst(vertices, n, b, plane, kOnNear, [plane](float z) { return z >= plane; });
            vertices = b;
        }
        if (n > 0 && (clipFlags & kOutFar)) {
            const float plane = farPlane;
            // Writes into whichever buffer the near pass did not use.
            _tClipVertex* clipped = vertices == a ? b : a;
            n = ClipAgainst(vertices, n, clipped, plane, kOnFar, [plane](float z) { return z <= plane; });
            vertices = clipped;
        }
        // A polygon clipped away entirely draws nothing and succeeds.
        if (n <= 0) return 1;
        // Eight vertices can become ten after both planes; the extra ones are dropped.
        if (n > kMaxPolygonVertices) n = kMaxPolygonVertices;
        for (int i = 0; i < n; i++) mapping.project(vertices[i].v, vertices[i].plane, out.vertices[i]);
        out.count = n;
    }
    out.material = polygon.material;
    return drawProjected(out);
}

void c3Dprojector::clearLines() { lines.clear(); }

void c3Dprojector::prepareLines() {
    for (_tLine3D& line : lines) {
        // Recomputed from the world points, so this must follow any change of viewMatrix.
        line.viewFrom = TransformPoint(viewMatrix, line.from);
        line.viewTo = TransformPoint(viewMatrix, line.to);
    }
}

// The view copies start as the world points until prepareLines runs.
void c3Dprojector::addRay(const _tVector& from, const _tVector& to) { lines.push_back({from, to, from, to}); }

// The direction is turned into an end point.
void c3Dprojector::addLine(const _tVector& from, const _tVector& direction) { addRay(from, from + direction); }

int c3Dprojector::outcode(float x, float y, float z) const {
    int code = 0;
    if (z < nearPlane) code |= kOutNear;
    if (z > farPlane) code |= kOutFar;
    const _tVector p = {x, y, z};
    for (int i = 0; i < 4; i++)
        if (Dot(sidePlanes[i], p) < 0) code |= kOutLeft << i;
    return code;
}
