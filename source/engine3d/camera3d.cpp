#include "engine3d/camera3d.h"

#include <cmath>
#include <string>

#include "engine3d/file3d.h"
#include "engine3d/nodes3ds.h"
#include "engine3d/projector3d.h"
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

int cZELT3Dcamera::Parse(cScanner& s) {
    if (!NeedAnimation(s, "camera")) return 0;
    scene = view->animation;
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

int cZELT3Dcamera::Execute(float, float rel, float) {
    if (!camera || !D3Ddevice) return 0;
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
    camera->setup(projector);
    if (aimed) aimed->target = ownTarget;
    if (scene->root) scene->root->transformTree(projector->viewMatrix);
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
