#include "view3d/camera3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/random.h"
#include "engine3d/engine3d.h"
#include "molt/moltddrw.h"
#include "script/scanner.h"

std::unique_ptr<cZELT3Dcommand> NewZELT3Dcamera(cZELTview3D* view) { return std::make_unique<cZELT3Dcamera>(view); }
std::unique_ptr<cZELT3Dcommand> NewZELT3Dcam_stretch(cZELTview3D* view) {
    return std::make_unique<cZELT3Dcam_stretch>(view);
}

void ScreenScales(int width, int height, float& x, float& y) {
    x = float(width * 0.5);
    y = width * 3 == height * 4 ? float(height * 0.5 * 1.3333333333333335) : x;
}

namespace {

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

// `camera auto`: a field of view of 45 degrees, the sphere's radius 0.6 of the picture's
// half height (so that it fills about 80 % of it), 25 degrees above the centre at first.
constexpr float kAutoFov = 45.0f;
constexpr float kAutoFill = 0.6f;
constexpr float kAutoElevation = 25.0f;
constexpr float kAutoElevationLimit = 85.0f;  // never straight above or below

}  // namespace

void SetTranslation(_tMatrix& m, const _tVector& p) {
    m = MatrixIdentity();
    m.m[0][3] = p.x;
    m.m[1][3] = p.y;
    m.m[2][3] = p.z;
}

bool SceneSphere(const c3Dfile& scene, float t, float rel, float frac, _tVector& centre, float& radius) {
    if (!scene.root) return false;
    std::unique_ptr<c3Dfile> copy = scene.clone();
    if (!copy || !copy->root) return false;
    // The copy's particles draw from the shared random sequence: the demo's own draws must
    // stay the same.
    const u32 random = RandomState();
    _tVector low = {HUGE_VALF, HUGE_VALF, HUGE_VALF}, high = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    bool any = false;
    for (int k = 0; k <= 8; k++) {
        copy->forEachNode([](c3Dobject& node) {
            if (auto* mesh = dynamic_cast<c3Dmesh*>(&node)) mesh->deformed = 0;
        });
        if (!copy->root->updateTree(float(copy->frameCount) * float(k) / 8.0f, t, rel, frac)) break;
        copy->forEachNode([&](c3Dobject& node) {
            auto* mesh = node.objectType == k3DMesh ? dynamic_cast<c3Dmesh*>(&node) : nullptr;
            if (!mesh || !mesh->isShownInTree()) return;
            for (const _tVector& v : mesh->deformed ? mesh->vertices : mesh->baseVertices) {
                const _tVector p = TransformPoint(mesh->worldMatrix, v);
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
                low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
                any = true;
            }
        });
    }
    RandomSeed(random);
    if (!any) return false;
    centre = (low + high) * 0.5f;
    radius = Length(high - low) * 0.5f;
    if (!(radius > 0) || !std::isfinite(radius)) radius = 1.0f;
    return true;
}

int cZELT3Dcamera::Parse(cScanner& s) {
    if (!NeedAnimation(s, "camera")) return 0;
    scene = view->animation;
    if (IsScriptWord(s, "auto")) return ParseAuto(s);
    const std::string name = s.ReadString();
    c3Dobject* node = scene->findObject(name.c_str());
    if (!node) {
        s.Error(-1, "Could not find camera named \"%s\"!", name.c_str());
        return 0;
    }
    camera = node->objectType == k3DCamera ? dynamic_cast<c3Dcamera*>(node) : nullptr;
    if (!camera) {
        s.Error(-1, "Object \"%s\" must be camera object!", name.c_str());
        return 0;
    }
    if (s.Token == kTokAt) {
        s.NextToken();
        const std::string targetName = s.ReadString();
        target = scene->findObject(targetName.c_str());
        if (!target) {
            s.Error(-1, "Could not find target named \"%s\"!", targetName.c_str());
            return 0;
        }
        if (target == camera) {
            s.Error(-1, "Camera cannot be same object as target!");
            return 0;
        }
    }
    if (s.Token == kTokComma) {
        s.NextToken();
        nearPlane = ParseNonNegativeTrack(s, 1);
        s.Expect(kTokTo);
        farPlane = ParseNonNegativeTrack(s, 1);
    }
    return 1;
}

int cZELT3Dcamera::ParseAuto(cScanner& s) {
    s.NextToken();
    for (;;) {
        if (!turn && IsScriptWord(s, "turn")) {
            s.NextToken();
            turn = ParseTrack(s, 1);
        } else if (!elevation && IsScriptWord(s, "elevation")) {
            s.NextToken();
            elevation = ParseTrack(s, 1);
            elevation->clampMin = elevation->clampMax = 1;
            elevation->minValue = -kAutoElevationLimit;
            elevation->maxValue = kAutoElevationLimit;
        } else {
            break;
        }
    }
    MakeAuto(0, kAutoFill);
    return 1;
}

void cZELT3Dcamera::MakeAuto(float turnSeconds, float fill) {
    autoTurn = turnSeconds;
    autoFill = fill;
    autoCamera = std::make_unique<c3DScamera>();
    autoTarget = std::make_unique<c3DStarget>();
    autoCamera->fovTrack->values[0] = kAutoFov;
    autoCamera->target.set(autoTarget.get());
    camera = autoCamera.get();
}

void cZELT3Dcamera::PlaceAuto(float t, float rel, float frac) {
    if (!sphereTaken) {
        sphereTaken = true;
        // Nothing shown: nothing to frame, any sphere will do.
        if (!SceneSphere(*scene, t, rel, frac, centre, radius)) centre = {0, 0, 0}, radius = 1.0f;
    }
    // As the camera reads its field of view.
    const float focal = 1.0f / std::tan(kAutoFov * std::numbers::pi_v<float> / 360.0f);
    const float distance = radius / std::sin(std::atan(autoFill / focal));
    float e = elevation ? ValuesAt(*elevation, rel)[0] : kAutoElevation;
    if (!std::isfinite(e)) e = kAutoElevation;
    e *= kDegrees;
    const float period = turn ? ValuesAt(*turn, rel)[0] : autoTurn;
    const float a = period > 0 ? 360.0f * rel / period * kDegrees : 0.0f;
    const _tVector eye = {std::sin(a) * std::cos(e), -std::cos(a) * std::cos(e), std::sin(e)};
    SetTranslation(autoCamera->worldMatrix, centre + eye * distance);
    SetTranslation(autoTarget->worldMatrix, centre);
    // The camera adds its focal length to both planes: these are where the planes lie.
    autoCamera->nearPlane = std::max(distance - 2 * radius, radius / 100) - focal;
    autoCamera->farPlane = distance + 2 * radius - focal;
}

int cZELT3Dcamera::Execute(float t, float rel, float frac) {
    if (!camera || !D3Ddevice) return 0;
    if (autoCamera) PlaceAuto(t, rel, frac);
    if (nearPlane) {
        const float value = ValuesAt(*nearPlane, rel)[0];
        if (value > 0) camera->nearPlane = value;
    }
    if (farPlane) {
        const float value = ValuesAt(*farPlane, rel)[0];
        if (value > 0) camera->farPlane = value;
    }
    c3Dprojector* projector = view->projector.get();
    // The screen scale below applies to this frame's projection only, also when the camera
    // cannot make one (no FOV, far plane before the near one).
    projector->projection = MatrixIdentity();
    // The scene's camera keeps its own target for the other views that show it.
    auto* aimed = target ? dynamic_cast<c3DScamera*>(camera) : nullptr;
    const _tTargetLink ownTarget = aimed ? aimed->target : _tTargetLink{};
    if (aimed) aimed->target.set(target);
    Engine3D().viewScene(*scene, *camera, *projector);
    if (aimed) aimed->target = ownTarget;
    projector->prepareLines();
    // The device depth-buffers by w up to the projection's far plane.
    D3Ddevice->SetWFar(camera->farPlane + projector->focal);
    const render::Viewport& viewport = D3Ddevice->GetViewport();
    float x, y;
    ScreenScales(viewport.width, viewport.height, x, y);
    projector->projection.m[0][0] *= x;
    projector->projection.m[1][1] *= y;
    return 1;
}

int cZELT3Dcam_stretch::Parse(cScanner& s) {
    x = ParseTrack(s, 1);
    s.Expect(kTokComma);
    y = ParseTrack(s, 1);
    return 1;
}

int cZELT3Dcam_stretch::Execute(float, float rel, float) {
    c3Dprojector& projector = *view->projector;
    const float sx = ValuesAt(*x, rel)[0], sy = ValuesAt(*y, rel)[0];
    projector.projection.m[0][0] *= sx;
    projector.projection.m[1][1] *= sy;
    // The side planes follow the picture's edges, so that the box test leaves out only what
    // lies outside it also when the stretch widens the view.
    for (int i = 0; i < 4; i++) {
        _tVector& normal = projector.sidePlanes[i];
        if (i < 2)
            normal.x *= std::fabs(sx);
        else
            normal.y *= std::fabs(sy);
        normal = Normalize(normal);
    }
    return 1;
}
