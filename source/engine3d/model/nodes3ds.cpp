/*
 * Builds the node kinds of the 3DS loader, each with the tracks it animates, and gives the cameras
 * and lights their per-frame work. A camera's setup fills the projector's focal length, planes,
 * projection and view from its evaluated tracks and its target's world position. Each light turns
 * its world position and colour into the mesh's object space through the mesh's inverseWorld and
 * adds them to the mesh's accumulators. Target links are copied as raw pointers by clone and found
 * again by serial when the copied tree is linked.
 */
#include "engine3d/model/nodes3ds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/model/file3d.h"
#include "engine3d/model/mesh3d.h"
#include "engine3d/model/vertexstage.h"

namespace {

std::unique_ptr<cView3Di_kbsplines> VectorTrack(i32 n) { return std::make_unique<cView3Di_kbsplines>(n); }

// Both ends are clamped, for example colours to 0..1.
std::unique_ptr<cView3Di_kbsplines> ClampedTrack(i32 n, float minValue, float maxValue) {
    auto track = VectorTrack(n);
    track->clampMax = track->clampMin = 1;
    track->minValue = minValue;
    track->maxValue = maxValue;
    return track;
}

void AddPlacementTracks(c3Dobject& node) {
    node.positionTrack = VectorTrack(3);
    node.rotationTrack = std::make_unique<cView3Di_kbsplines_quat>();
    node.scaleTrack = VectorTrack(3);
    // A scale track without keys keeps the object's size.
    node.scaleTrack->values = {1, 1, 1};
    node.hideTrack = std::make_unique<cView3Di_enum>();
}

void AddLightTracks(c3Dobject& node, bool positioned) {
    if (positioned) node.positionTrack = VectorTrack(3);
    node.colorTrack = ClampedTrack(3, 0.0f, 1.0f);
    node.hideTrack = std::make_unique<cView3Di_enum>();
}

// The translation column of the matrix, which is the node's world position when the matrix is its
// world matrix.
_tVector Translation(const _tMatrix& m) { return {m.m[0][3], m.m[1][3], m.m[2][3]}; }

// A light whose colour track holds fewer than three values adds nothing.
bool ColourOf(const c3Dobject& light, _tVector& colour) {
    if (!light.colorTrack || light.colorTrack->values.size() < 3) return false;
    const std::vector<float>& v = light.colorTrack->values;
    colour = {v[0], v[1], v[2]};
    return true;
}

}  // namespace

// The serial is kept so that relink can find the same node in a copied tree; a null node stores 0.
void _tTargetLink::set(c3Dobject* node) {
    target = node;
    targetSerial = node ? node->serial : 0;
}

// Nothing changes when there is no target or no owner.
void _tTargetLink::relink(const c3Dfile* owner) {
    // The found copy may carry a new serial (a renumbered copy): remember that one.
    if (target && owner) set(owner->findObjectBySerial(targetSerial));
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
    // The FOV in degrees is kept just inside 0..90, away from the values setup refuses.
    fovTrack = ClampedTrack(1, 0.00001f, 89.99999f);
    rollTrack = VectorTrack(1);
}

std::unique_ptr<c3Dobject> c3DScamera::clone() const {
    auto copy = std::make_unique<c3DScamera>();
    copyCameraTo(*copy);
    // This still points into the original tree until link relinks it.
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

namespace {

bool Finite(const _tVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Camera space: x to the right, y up, z into the screen. The world is right-handed with z
// up, so the view mirrors: right = forward x up, up = right x forward.
bool LookAt(const _tVector& eye, const _tVector& at, float rollDegrees, _tMatrix& view) {
    const _tVector forward = Normalize(at - eye);
    // Fails when forward has zero length.
    if (Dot(forward, forward) == 0) return false;
    _tVector right = Normalize(Cross(forward, {0, 0, 1}));
    // Looking straight up or down: the world y axis stands in for up.
    if (Dot(right, right) == 0) right = Normalize(Cross(forward, {0, 1, 0}));
    // right and forward are unit and perpendicular, so up is unit as well.
    _tVector up = Cross(right, forward);
    // The roll turns right and up about forward; at 90 degrees right becomes the old up and up
    // becomes the old right negated.
    const float roll = rollDegrees * std::numbers::pi_v<float> / 180.0f;
    if (roll != 0 && std::isfinite(roll)) {
        const float c = std::cos(roll), s = std::sin(roll);
        const _tVector turned = right * c + up * s;
        up = up * c - right * s;
        right = turned;
    }
    // The axes become the rows, and each row's translation is -axis.eye, so the eye maps to the
    // origin: an eye at (0, 0, 5) with forward (0, 0, -1) gives z translation 5.
    const _tVector axes[3] = {right, up, forward};
    view = MatrixIdentity();
    for (int i = 0; i < 3; i++) {
        view.m[i][0] = axes[i].x;
        view.m[i][1] = axes[i].y;
        view.m[i][2] = axes[i].z;
        view.m[i][3] = -Dot(axes[i], eye);
    }
    // A non-finite result leaves the caller's view unchanged.
    return Finite(right) && Finite(up) && std::isfinite(view.m[0][3] + view.m[1][3] + view.m[2][3]);
}

}  // namespace

void c3DScamera::setup(c3Dprojector* projector) {
    if (!projector) return;
    const float fov = fovTrack && !fovTrack->values.empty() ? fovTrack->values[0] : 0.0f;
    // The FOV is the full angle in degrees, so pi/360 gives the half angle in radians; FOV 90
    // gives tan 45 degrees = 1 and focal 1.
    const float focal = 1.0f / std::tan(fov * std::numbers::pi_v<float> / 360.0f);
    // The planes are offset by focal: near 0 and far 1000 with focal 1 give n = 1 and f = 1001.
    const float n = nearPlane + focal;
    const float f = farPlane + focal;
    // FOV 0 makes focal infinite and FOV 180 makes it 0, so both fail here and the projector keeps
    // its last lens.
    if (fov > 0 && fov < 180 && std::isfinite(focal) && focal > 0 && std::isfinite(n) && std::isfinite(f) && f > n) {
        projector->focal = focal;
        projector->nearPlane = n;
        projector->farPlane = f;
        _tMatrix& p = projector->projection;
        p = {};
        p.m[0][0] = focal;
        p.m[1][1] = -focal;
        // With w = z from m[3][2], depth maps z = n to 0 and z = f to 1: (f/(f-n))·f - n·f/(f-n) =
        // f, divided by w = f.
        p.m[2][2] = f / (f - n);
        p.m[2][3] = -n * p.m[2][2];
        p.m[3][2] = 1;
        // The vertical half angle follows the screen window's shape (0.75 for 4:3).
        float aspect = 0.75f;
        if (c3Ddrawer* drawer = projector->drawer; drawer && drawer->device) {
            const render::Viewport& viewport = drawer->viewport();
            if (viewport.width > 0 && viewport.height > 0) aspect = float(viewport.height) / float(viewport.width);
            drawer->device->SetWFar(f);
        }
        // The half angles of the view: focal 1 gives 45 degrees sideways, and with aspect 0.75
        // about 36.9 degrees vertically. Each side plane's normal leans inward by that angle.
        const float h = std::atan(1.0f / focal);
        const float v = std::atan(aspect / focal);
        projector->sidePlanes[0] = {std::cos(h), 0, std::sin(h)};
        projector->sidePlanes[1] = {-std::cos(h), 0, std::sin(h)};
        projector->sidePlanes[2] = {0, std::cos(v), std::sin(v)};
        projector->sidePlanes[3] = {0, -std::cos(v), std::sin(v)};
    }
    // Without a target the view is the identity, while the lens set above still stands.
    if (!target.target) {
        projector->viewMatrix = MatrixIdentity();
        projector->cameraPosition = {0, 0, 0};
        return;
    }
    const _tVector eye = Translation(worldMatrix);
    const float roll = rollTrack && !rollTrack->values.empty() ? rollTrack->values[0] : 0.0f;
    _tMatrix view;
    // An eye that is not finite or a failed LookAt leaves the projector's last view and camera
    // position.
    if (!Finite(eye) || !LookAt(eye, Translation(target.target->worldMatrix), roll, view)) return;
    projector->viewMatrix = view;
    projector->cameraPosition = eye;
}

void c3DSlight_omni::illuminate(c3Dmesh& mesh) {
    _tVector colour;
    if (!ColourOf(*this, colour)) return;
    // The light's world position is taken into the mesh's object space; the false flag and zero
    // cone values mark it as a point light with no cone.
    AddPointLight(mesh, {TransformPoint(mesh.inverseWorld, Translation(worldMatrix)), colour, false, {}, 0, 0});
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
    // A spot light without a target adds nothing.
    if (!target.target || !ColourOf(*this, colour)) return;
    _tVector light = TransformPoint(mesh.inverseWorld, Translation(worldMatrix));
    _tVector aim = TransformPoint(mesh.inverseWorld, Translation(target.target->worldMatrix));
    // The axis runs from the aimed point back to the light, in the mesh's object space.
    _tVector axis = Normalize(light - aim);
    // The angles are full cone angles, so they are halved before the cosine: a 60 degree hotspot
    // gives cos 30 degrees, about 0.866.
    const float toRadiansHalf = std::numbers::pi_v<float> / 360.0f;
    float cosHot = 1.0f;
    if (hotspotTrack && !hotspotTrack->values.empty()) cosHot = std::cos(hotspotTrack->values[0] * toRadiansHalf);
    // Without a falloff track the falloff equals the hotspot; without a hotspot track the hotspot
    // cosine is 1.
    float cosFall = cosHot;
    if (falloffTrack && !falloffTrack->values.empty()) cosFall = std::cos(falloffTrack->values[0] * toRadiansHalf);
    AddPointLight(mesh, {light, colour, true, axis, cosHot, cosFall});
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
    // An ambient light has no position track and adds only its colour.
    AddAmbientLight(mesh, colour);
}

c3DStarget::c3DStarget() {
    nodeKind = k3DSTarget;
    positionTrack = VectorTrack(3);
}

std::unique_ptr<c3Dobject> c3DStarget::clone() const {
    auto copy = std::make_unique<c3DStarget>();
    copyTo(*copy);
    return copy;
}
