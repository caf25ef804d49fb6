/*
 * Gives each scene node type its starting animation tracks, copies nodes together with their
 * target links, and adds the light of omni, spot and ambient lights to a mesh. Each light takes
 * its colour from the first three values of its colour track. Omni and spot lights take their
 * position from the translation of their world matrix and bring it into the mesh's own space
 * through the mesh's inverseWorld. AddDirectedLight then sums a cosine term into the visible faces
 * and vertices. Targets are held as a pointer plus a serial, so a clone first copies the old
 * pointer, and link then looks the node up again in the new owner.
 */
#include "engine3d/nodes3ds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine3d/file3d.h"

namespace {

// One spline track with n components per value: 3 for positions and scales, 1 for single numbers
// such as roll or hotspot.
std::unique_ptr<cView3Di_kbsplines> VectorTrack(i32 n) { return std::make_unique<cView3Di_kbsplines>(n); }

// Turns on both clamp flags with the bounds given, for example 0..1 for light colours and
// 0.00001..89.99999 for the camera's FOV.
std::unique_ptr<cView3Di_kbsplines> ClampedTrack(i32 n, float minValue, float maxValue) {
    auto track = VectorTrack(n);
    track->clampMax = track->clampMin = 1;
    track->minValue = minValue;
    track->maxValue = maxValue;
    return track;
}

// Dummies and meshes share this set: position, quaternion rotation, scale and hide.
void AddPlacementTracks(c3Dobject& node) {
    node.positionTrack = VectorTrack(3);
    node.rotationTrack = std::make_unique<cView3Di_kbsplines_quat>();
    node.scaleTrack = VectorTrack(3);
    // A scale track without keys keeps the object's size.
    node.scaleTrack->values = {1, 1, 1};
    node.hideTrack = std::make_unique<cView3Di_enum>();
}

// Ambient lights pass false, because they have no place and so get no position track.
void AddLightTracks(c3Dobject& node, bool positioned) {
    if (positioned) node.positionTrack = VectorTrack(3);
    node.colorTrack = ClampedTrack(3, 0.0f, 1.0f);
    node.hideTrack = std::make_unique<cView3Di_enum>();
}

// Column 3, rows 0..2, which is the translation of a matrix that maps column vectors.
_tVector Translation(const _tMatrix& m) { return {m.m[0][3], m.m[1][3], m.m[2][3]}; }

// False when the track is missing or holds fewer than three values; the caller then adds no light
// at all.
bool ColourOf(const c3Dobject& light, _tVector& colour) {
    if (!light.colorTrack || light.colorTrack->values.size() < 3) return false;
    const std::vector<float>& v = light.colorTrack->values;
    colour = {v[0], v[1], v[2]};
    return true;
}

// Adds colour x d / |L| x cone(L / |L|) to every visible flat face and every visible vertex,
// where L runs from the face centre or vertex to the light and d = dot(L, normal) > 0.
template <typename Cone>
void AddDirectedLight(c3Dmesh& mesh, const _tVector& light, const _tVector& colour, Cone cone) {
    // Worked example: a light at (0,0,10), a vertex at the origin and a normal of (0,0,1) give to
    // = (0,0,10), d = 10 and length 10. So d / length = 1, the cosine of incidence, and the full
    // colour times the cone factor is added. The test !(d > 0) also drops a NaN d.
    auto term = [&](const _tVector& at, const _tVector& normal, _tVector& sum) {
        _tVector to = light - at;
        float d = Dot(to, normal);
        if (!(d > 0)) return;
        float length = Length(to);
        // The cone receives the unit direction from the lit point toward the light.
        float k = cone(to * (1.0f / length));
        if (k > 0) sum = sum + colour * (d / length * k);
    };
    // Limiting the count to the shortest parallel array means arrays of unequal size are never
    // indexed past their end.
    const size_t faceCount = std::min({mesh.faces.size(), mesh.faceVisible.size(), mesh.faceFlat.size()});
    for (size_t f = 0; f < faceCount; f++)
        if (mesh.faceVisible[f] && mesh.faceFlat[f]) term(mesh.faces[f].centre, mesh.faces[f].normal, mesh.faces[f].light);
    // A deformed mesh is lit at its working vertices; any other mesh is lit at its base vertices.
    const std::vector<_tVector>& points = mesh.deformed ? mesh.vertices : mesh.baseVertices;
    const size_t vertexCount = std::min(
        {points.size(), mesh.vertexVisible.size(), mesh.vertexNormals.size(), mesh.vertexColor.size()});
    for (size_t v = 0; v < vertexCount; v++)
        if (mesh.vertexVisible[v]) term(points[v], mesh.vertexNormals[v], mesh.vertexColor[v]);
}

}  // namespace

// The serial is kept next to the pointer so that relink can find the same node in another file.
void _tTargetLink::set(c3Dobject* node) {
    target = node;
    targetSerial = node ? node->serial : 0;
}

// Only a link that already has a target is looked up again, and a null owner leaves the pointer as
// it is.
void _tTargetLink::relink(const c3Dfile* owner) {
    if (target && owner) target = owner->findObjectBySerial(targetSerial);
}

c3DStemp::c3DStemp() {
    nodeKind = k3DSDummy;
    AddPlacementTracks(*this);
}

std::unique_ptr<c3Dobject> c3DStemp::clone() const {
    auto copy = std::make_unique<c3DStemp>();
    copyTo(*copy);
    return copy;
}

c3DSmesh::c3DSmesh() {
    nodeKind = k3DSMesh;
    AddPlacementTracks(*this);
}

std::unique_ptr<c3Dobject> c3DSmesh::clone() const {
    auto copy = std::make_unique<c3DSmesh>();
    copyMeshTo(*copy);
    return copy;
}

c3DScamera::c3DScamera() {
    nodeKind = k3DSCamera;
    positionTrack = VectorTrack(3);
    fovTrack = ClampedTrack(1, 0.00001f, 89.99999f);
    rollTrack = VectorTrack(1);
}

std::unique_ptr<c3Dobject> c3DScamera::clone() const {
    auto copy = std::make_unique<c3DScamera>();
    copyCameraTo(*copy);
    // The copied link still points into the old file until link is called on the copy.
    copy->target = target;
    return copy;
}

void c3DScamera::link(c3Dfile* newOwner) {
    c3Dcamera::link(newOwner);
    target.relink(newOwner);
}

c3DSlight_omni::c3DSlight_omni() {
    nodeKind = k3DSOmniLight;
    AddLightTracks(*this, true);
}

std::unique_ptr<c3Dobject> c3DSlight_omni::clone() const {
    auto copy = std::make_unique<c3DSlight_omni>();
    copyTo(*copy);
    return copy;
}

void c3DSlight_omni::illuminate(c3Dmesh& mesh) {
    _tVector colour;
    if (!ColourOf(*this, colour)) return;
    // The light's world position is moved into mesh space, which is where the face centres,
    // normals and vertices live.
    _tVector light = TransformPoint(mesh.inverseWorld, Translation(worldMatrix));
    AddDirectedLight(mesh, light, colour, [](const _tVector&) { return 1.0f; });
}

c3DSlight_spot::c3DSlight_spot() {
    nodeKind = k3DSSpotLight;
    AddLightTracks(*this, true);
    hotspotTrack = VectorTrack(1);
    falloffTrack = VectorTrack(1);
}

std::unique_ptr<c3Dobject> c3DSlight_spot::clone() const {
    auto copy = std::make_unique<c3DSlight_spot>();
    copyTo(*copy);
    copy->target = target;
    return copy;
}

void c3DSlight_spot::link(c3Dfile* newOwner) {
    c3Dlight::link(newOwner);
    target.relink(newOwner);
}

void c3DSlight_spot::illuminate(c3Dmesh& mesh) {
    _tVector colour;
    // Without a target the spot has no axis, so it adds nothing.
    if (!target.target || !ColourOf(*this, colour)) return;
    _tVector light = TransformPoint(mesh.inverseWorld, Translation(worldMatrix));
    _tVector aim = TransformPoint(mesh.inverseWorld, Translation(target.target->worldMatrix));
    // The axis runs from the target toward the light, the same way as the point-to-light direction
    // that the cone receives. A point on the beam's centre line therefore gets c = 1.
    _tVector axis = Normalize(light - aim);
    // The track holds full angles in degrees; multiplying by π/360 gives half the angle in
    // radians. For example, a hotspot of 60 gives cos 30° ≈ 0.866.
    const float toRadiansHalf = std::numbers::pi_v<float> / 360.0f;
    float cosHot = 1.0f;
    if (hotspotTrack && !hotspotTrack->values.empty()) cosHot = std::cos(hotspotTrack->values[0] * toRadiansHalf);
    // With no falloff, cosFall equals cosHot and the edge is hard. The c >= cosHot test comes
    // first, so the division below never meets a zero width.
    float cosFall = cosHot;
    if (falloffTrack && !falloffTrack->values.empty()) cosFall = std::cos(falloffTrack->values[0] * toRadiansHalf);
    AddDirectedLight(mesh, light, colour, [&](const _tVector& direction) {
        float c = Dot(axis, direction);
        if (c >= cosHot) return 1.0f;
        // Worked example: a hotspot of 40 and a falloff of 60 give cosHot ≈ 0.940 and cosFall ≈
        // 0.866. Then c = 0.903 yields about 0.037 / 0.074 = 0.5.
        if (c >= cosFall) return (c - cosFall) / (cosHot - cosFall);
        return 0.0f;
    });
}

c3DSlight_ambient::c3DSlight_ambient() {
    nodeKind = k3DSAmbientLight;
    AddLightTracks(*this, false);
}

std::unique_ptr<c3Dobject> c3DSlight_ambient::clone() const {
    auto copy = std::make_unique<c3DSlight_ambient>();
    copyTo(*copy);
    return copy;
}

void c3DSlight_ambient::illuminate(c3Dmesh& mesh) {
    _tVector colour;
    if (!ColourOf(*this, colour)) return;
    // Ambient light has no direction: the colour is added unscaled to each visible flat face.
    const size_t faceCount = std::min({mesh.faces.size(), mesh.faceVisible.size(), mesh.faceFlat.size()});
    for (size_t f = 0; f < faceCount; f++)
        if (mesh.faceVisible[f] && mesh.faceFlat[f]) mesh.faces[f].light = mesh.faces[f].light + colour;
    // Vertices need no positions or normals here, so only the visibility and colour arrays limit
    // the count.
    const size_t vertexCount = std::min(mesh.vertexVisible.size(), mesh.vertexColor.size());
    for (size_t v = 0; v < vertexCount; v++)
        if (mesh.vertexVisible[v]) mesh.vertexColor[v] = mesh.vertexColor[v] + colour;
}

c3DStarget::c3DStarget() {
    nodeKind = k3DSTarget;
    // A target has only a position track: it is aimed at, never lit or rotated.
    positionTrack = VectorTrack(3);
}

std::unique_ptr<c3Dobject> c3DStarget::clone() const {
    auto copy = std::make_unique<c3DStarget>();
    copyTo(*copy);
    return copy;
}
