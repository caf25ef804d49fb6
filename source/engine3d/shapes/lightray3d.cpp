/*
 * Reads and draws a light ray: an additive, two-sided beam from an origin to a target. Each end is
 * an animated position, an object's place or a mesh vertex. parseStatement fills in the ends and
 * the hotspot, width and intensity tracks; update evaluates the tracks and clamps the results and
 * the colour; transform keeps the view matrix for later. draw finds both ends in world space,
 * moves them into view space and sends kSegments × kBands quads to the projector. Ends hold their
 * nodes through target links, so link can find them again in a new owner.
 */
#include "engine3d/shapes/lightray3d.h"

#include <algorithm>
#include <cmath>

#include "engine3d/draw/polygon3d.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/loaders/materialscript.h"
#include "engine3d/model/file3d.h"
#include "engine3d/model/mesh3d.h"
#include "engine3d/model/shapetable.h"
#include "engine3d/shapes/shapescript.h"
#include "script/descriptors.h"
#include "script/scanner.h"

namespace {

// Where the ends are without a statement: the ray's own position, and 10 units below it.
constexpr _tVector kRestOrigin = {0, 0, 0};
// The ray's own z goes downward by 10, expressed in the ray's local space.
constexpr _tVector kRestTarget = {0, 0, -10};
// How much of its brightness the beam loses from its origin to its target.
constexpr float kFade = 0.75f;

bool Finite(const _tVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

_tVector Translation(const _tMatrix& m) { return {m.m[0][3], m.m[1][3], m.m[2][3]}; }

// A position descriptor, `object` "name" or `vertex` n `of` "mesh" (the point's word passed).
void ParsePoint(cScanner& s, c3Dscenereader& file, _tRayPoint& point) {
    if (IsScriptWord(s, "object")) {
        s.NextToken();
        const std::string name = s.ReadString();
        c3Dobject* node = file.findObject(name.c_str());
        if (!node) s.Error(-1, "Could not find object \"%s\"", name.c_str());
        point.kind = _tRayPoint::kObject;
        point.position.reset();
        point.node.set(node);
    } else if (IsScriptWord(s, "vertex")) {
        s.NextToken();
        const i32 vertex = s.ReadInt();
        if (!IsScriptWord(s, "of")) s.CursorError(-1, "\"of\" expected!");
        s.NextToken();
        const std::string name = s.ReadString();
        c3Dobject* node = file.findObject(name.c_str());
        if (!node) s.Error(-1, "Could not find object \"%s\"", name.c_str());
        const auto* mesh = dynamic_cast<const c3Dmesh*>(node);
        if (!mesh) s.Error(-1, "Object \"%s\" is no mesh!", name.c_str());
        // Negative indices and indices past the mesh's vertex count are rejected while parsing.
        if (vertex < 0 || vertex >= mesh->vertexCount())
            s.Error(-1, "Vertex %i of \"%s\" does not exist!", vertex, name.c_str());
        point.kind = _tRayPoint::kVertex;
        point.position.reset();
        point.node.set(node);
        point.vertex = vertex;
    } else {
        point.kind = _tRayPoint::kPosition;
        // The position track spans the file's frame count.
        point.position = ParseInterpolator(s, 3, float(file.frameCount));
        point.node.set(nullptr);
    }
}

}  // namespace

// The position track is owned through a unique pointer, so it is cloned; the node link is copied
// together with its serial.
_tRayPoint::_tRayPoint(const _tRayPoint& other)
    : kind(other.kind), position(CloneTrack(other.position)), node(other.node), vertex(other.vertex) {}

_tRayPoint& _tRayPoint::operator=(const _tRayPoint& other) {
    if (this == &other) return *this;
    kind = other.kind;
    position = CloneTrack(other.position);
    node = other.node;
    vertex = other.vertex;
    return *this;
}

c3Dlightray::c3Dlightray() : beam(std::make_unique<cMaterial>()), viewer(MatrixIdentity()) {
    // Light adds to what is behind it, seen from either side, after everything opaque.
    beam->transparencyMode = kTransparencyAdditive;
    beam->shading = kShadingGouraud;
    beam->twoSided = 1;
    beam->transparent = 1;
}

bool c3Dlightray::parseStatement(cScanner& s, c3Dscenereader& file) {
    // The frame count is the length given to every single-value track.
    const float length = float(file.frameCount);
    if (IsScriptWord(s, "origin")) {
        s.NextToken();
        ParsePoint(s, file, origin);
    } else if (IsScriptWord(s, "target")) {
        s.NextToken();
        ParsePoint(s, file, target);
    } else if (IsScriptWord(s, "hotspot")) {
        s.NextToken();
        hotspotTrack = ParseInterpolator(s, 1, length);
    } else if (IsScriptWord(s, "width")) {
        s.NextToken();
        widthTrack = ParseInterpolator(s, 1, length);
    } else if (IsScriptWord(s, "intensity")) {
        s.NextToken();
        intensityTrack = ParseInterpolator(s, 1, length);
    } else {
        return false;
    }
    return true;
}

void c3Dlightray::endParse(cScanner&, c3Dscenereader&) {}

int c3Dlightray::update(float time, float a, float b, float c) {
    if (!c3Dobject::update(time, a, b, c)) return 0;
    // Only the ends with a position track are evaluated here; pointOf reads their values later.
    for (_tRayPoint* point : {&origin, &target})
        if (point->position) point->position->Evaluate(time);
    // The default hotspot of 0.5 makes the bright core half the beam's width.
    hotspot = std::clamp(ShapeValue(hotspotTrack.get(), time, 0.5f), 0.0f, 1.0f);
    // A radius beyond a million units would only overflow the geometry.
    width = std::clamp(ShapeValue(widthTrack.get(), time, 1.0f), 0.0f, 1e6f);
    intensity = std::clamp(ShapeValue(intensityTrack.get(), time, 1.0f), 0.0f, 1.0f);
    for (int i = 0; i < 3; i++) {
        // Without three colour values the beam is white. A non-finite channel becomes 0, because
        // std::clamp would pass a NaN straight through.
        const float value = colorTrack && colorTrack->values.size() >= 3 ? colorTrack->values[size_t(i)] : 1.0f;
        color[i] = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    }
    return 1;
}

void c3Dlightray::transform(const _tMatrix& view) {
    c3Dobject::transform(view);
    // draw builds its vertices in view space itself, using this matrix.
    viewer = view;
}

_tVector c3Dlightray::pointOf(const _tRayPoint& point, const _tVector& rest) const {
    const c3Dobject* node = point.node.target;
    // An object end takes the translation of the node's frame matrix.
    if (point.kind == _tRayPoint::kObject && node) return Translation(node->frameMatrix);
    if (point.kind == _tRayPoint::kVertex && node) {
        const auto* mesh = dynamic_cast<const c3Dmesh*>(node);
        const std::vector<_tVector>* points = mesh ? (mesh->deformed ? &mesh->vertices : &mesh->baseVertices) : nullptr;
        // The u32 cast turns a negative index into a huge one, so one comparison rejects both ends
        // of the range. Failing that, or for a node that is not a mesh, the end falls back to the
        // node's place.
        if (points && u32(point.vertex) < points->size())
            return TransformPoint(mesh->worldMatrix, (*points)[size_t(point.vertex)]);
        return Translation(node->frameMatrix);
    }
    // A fixed end is given in the ray's own space and placed through its world matrix; without
    // three values the rest point is used.
    if (!point.position || point.position->values.size() < 3) return TransformPoint(worldMatrix, rest);
    const std::vector<float>& v = point.position->values;
    return TransformPoint(worldMatrix, {v[0], v[1], v[2]});
}

bool c3Dlightray::ends(_tVector& from, _tVector& to) const {
    from = pointOf(origin, kRestOrigin);
    to = pointOf(target, kRestTarget);
    return Finite(from) && Finite(to);
}

int c3Dlightray::draw(c3Dprojector* projector) {
    if (!projector) return 0;
    _tVector from, to;
    // Nothing to draw still returns 1; 0 is kept for a projector that fails.
    if (!ends(from, to) || intensity <= 0 || width <= 0) return 1;
    const _tVector o = TransformPoint(viewer, from);
    const _tVector axis = TransformPoint(viewer, to) - o;
    // A zero-length axis gives no direction across the beam.
    if (!Finite(o) || !Finite(axis) || Length(axis) == 0) return 1;

    // Rows across the beam at even steps from the origin (a point) to the target (the full
    // width, a quarter as bright), each turned to face the eye: edge, core edge, core edge,
    // edge.
    const float across[4] = {-1.0f, -hotspot, hotspot, 1.0f};
    const float profile[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    _tVertex rows[kSegments + 1][4] = {};
    for (int k = 0; k <= kSegments; k++) {
        // s runs from 0 to 1, so row 0 has zero width. The brightness falls linearly from 255 ×
        // intensity down to a quarter of that at the target.
        const float s = float(k) / kSegments;
        const _tVector centre = o + axis * s;
        // The cross product with the line from the view origin to the centre spreads the row
        // across the beam as seen from the eye.
        const _tVector side = Normalize(Cross(axis, centre)) * (width * s);
        const float light = 255.0f * intensity * (1.0f - kFade * s);
        // Example: hotspot 0.5 and width 2 at the target place the row at -2, -1, 1 and 2 along
        // side. Profile 0, 1, 1, 0 makes the edges black, so the additive beam fades out at its
        // sides.
        for (int m = 0; m < 4; m++) {
            _tVertex& v = rows[k][m];
            const _tVector p = centre + side * across[m];
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
            v.r = light * profile[m] * color[0];
            v.g = light * profile[m] * color[1];
            v.b = light * profile[m] * color[2];
        }
    }
    _tPolygon polygon;
    polygon.count = 4;
    polygon.material = beam.get();
    for (int k = 0; k < kSegments; k++) {
        for (int m = 0; m < kBands; m++) {
            polygon.vertices[0] = rows[k][m];
            polygon.vertices[1] = rows[k][m + 1];
            polygon.vertices[2] = rows[k + 1][m + 1];
            polygon.vertices[3] = rows[k + 1][m];
            // The first polygon the projector fails on stops the draw with 0.
            if (!projector->drawPolygon(polygon, kOutNear | kOutFar)) return 0;
        }
    }
    return 1;
}

std::unique_ptr<c3Dobject> c3Dlightray::clone() const {
    auto copy = std::make_unique<c3Dlightray>();
    copyTo(*copy);
    // The ends are copied through _tRayPoint's assignment, which clones their position tracks.
    copy->origin = origin;
    copy->target = target;
    copy->widthTrack = CloneTrack(widthTrack);
    copy->intensityTrack = CloneTrack(intensityTrack);
    copy->hotspot = hotspot;
    copy->width = width;
    copy->intensity = intensity;
    for (int i = 0; i < 3; i++) copy->color[i] = color[i];
    copy->viewer = viewer;
    return copy;
}

void c3Dlightray::link(c3Dfile* newOwner) {
    c3Dobject::link(newOwner);
    // Each end's node is looked up again by serial in the new owner.
    origin.node.relink(newOwner);
    target.node.relink(newOwner);
}
