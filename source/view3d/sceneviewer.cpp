/*
 * Plays one scene file as a demo of its own. Open checks and loads the file, makes one camera
 * command per camera in the scene plus an automatic one, and counts nodes and faces. Work clears
 * the view, updates the scene at a looping frame, sets up the chosen camera, fog and default
 * lights, and then draws. Key flips the viewer's toggles between frames, and Describe reports
 * them. NewSceneDemo wraps the viewer in a pipeline and a sequence that last kForever.
 */
#include "view3d/sceneviewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/strutil.h"
#include "molt/lookup.h"
#include "molt/moltddrw.h"
#include "timeline/demo.h"
#include "timeline/pipeline.h"
#include "timeline/sequence.h"
#include "view3d/animation3d.h"
#include "view3d/collector3ds.h"

namespace {

// Long enough to count as for ever, short enough for a float's hundredths.
constexpr float kForever = 100000.0f;
// Both the clear and the fog use this colour, so fogged faces fade into the background.
constexpr u32 kBackground = 0x00182030;
constexpr int kVkC = 0x43, kVkF = 0x46, kVkL = 0x4C, kVkW = 0x57;

// The extension in lower case, or empty.
std::string Extension(const std::string& path) {
    // A dot before the last slash belongs to a folder, so "a.b/file" has no extension.
    const size_t dot = path.rfind('.'), slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    // Lower-cased so that ".3DS" and ".3ds" compare the same.
    return AsciiLowerCopy(path.substr(dot + 1));
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SetColour(c3Dlight& light, float level) {
    light.colorTrack->values = {level, level, level};
}

void Place(c3Dobject& node, const _tVector& p) {
    SetTranslation(node.worldMatrix, p);
    // The inverse is recomputed together with the position, which keeps both matrices in step.
    node.inverseWorld = MatrixAffineInverse(node.worldMatrix);
}

_tVector Row(const _tMatrix& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

}  // namespace

cZELTsceneViewer::cZELTsceneViewer(cZELTdemo* owner) : cZELTview3D(owner) {
    keyword = "view";
    SetColour(keyLight, 1.0f);
    SetColour(fillLight, 0.45f);
}

cZELTsceneViewer::~cZELTsceneViewer() = default;

bool cZELTsceneViewer::Open(const std::string& path, std::string& error) {
    // The viewer runs from 0 for kForever.
    SetTimes(0, kForever);
    fileName = BaseName(path);
    const std::string ext = Extension(path);
    if (ext != "3ds" && ext != "t3d" && ext != "dsc") {
        error = path + ": not a .3DS, .T3D or .dsc file";
        return false;
    }
    // The stream is opened only to check that the file exists and is not empty.
    const std::unique_ptr<TStream> stream = OpenStream(path.c_str(), 0);
    if (!stream) {
        error = path + ": no such file";
        return false;
    }
    // The loaders fail on an empty file without a word.
    if (stream->Size() <= 0) {
        error = path + ": empty file";
        return false;
    }
    if (ext == "t3d") {
        scene = Engine3D().loadScene(path.c_str(), DemoOpener(demo));
    } else {
        // As a demo loads it, so that a .dsc beside a .3DS takes its place and the maps are
        // resolved; "3ds\" names reach the file's folder.
        const std::string name = fileName.substr(0, fileName.size() - ext.size() - 1);
        scene = Load3DAnimation(name.c_str(), demo);
        // The file's missing maps are placed in it as the user spelled its folder.
        const std::string spelled = "3ds\\" + name + ".";
        for (_tMissingTexture& missing : demo->missingTextures)
            if (missing.where.starts_with(spelled)) missing.where.replace(0, 4, path.substr(0, path.size() - fileName.size()));
    }
    // A failed load returns false with error left as it was.
    if (!scene) return false;
    for (c3Dobject* node : scene->cameras)
        if (auto* camera = node->objectType == k3DCamera ? dynamic_cast<c3Dcamera*>(node) : nullptr) {
            cameras.push_back(std::make_unique<cZELT3Dcamera>(this));
            cameras.back()->scene = scene.get();
            cameras.back()->camera = camera;
        }
    // The automatic camera goes last, so cameras is never empty and index 0 names the file's first
    // camera when it has one.
    cameras.push_back(std::make_unique<cZELT3Dcamera>(this));
    cameras.back()->scene = scene.get();
    cameras.back()->MakeAuto(kTurnSeconds, kFill);
    // The default lights start on only for a scene without lights of its own.
    defaultLights = scene->lights.empty();
    // When the sphere cannot be computed, a unit sphere at the origin places the lights and the
    // fog.
    if (!SceneSphere(*scene, 0, 0, 0, centre, radius)) centre = {0, 0, 0}, radius = 1.0f;
    scene->forEachNode([this](c3Dobject& node) {
        nodes++;
        if (auto* mesh = node.objectType == k3DMesh ? dynamic_cast<c3Dmesh*>(&node) : nullptr) faces += mesh->faces.size();
    });
    return true;
}

bool cZELTsceneViewer::Key(int vk) {
    switch (vk) {
    // Steps through the file's cameras and then the automatic one, and back to the first after the
    // last.
    case kVkC: currentCamera = (currentCamera + 1) % cameras.size(); return true;
    case kVkW: wireframe = !wireframe; return true;
    case kVkL: defaultLights = !defaultLights; return true;
    case kVkF: fog = !fog; return true;
    default: return false;
    }
}

void cZELTsceneViewer::PlaceDefaultLights() {
    // The view's axes in world space are the rows of the view's rotation.
    const _tMatrix& view = projector->viewMatrix;
    const _tVector right = Row(view, 0), up = Row(view, 1), forward = Row(view, 2);
    // The offsets are scaled by 4 radius. The key light's offset has length about 1.41, so it sits
    // about 5.7 radii from the centre; the fill light sits about 5.2.
    const float far = 4 * radius;
    // Subtracting forward puts both lights on the opposite side of the centre along the view's
    // third axis.
    Place(keyLight, centre + (right * 0.6f + up * 0.8f - forward) * far);
    Place(fillLight, centre + (right * -0.8f + up * 0.2f - forward) * far);
}

int cZELTsceneViewer::SetFog() {
    // The camera-space depth of the sphere's centre, as the view gives it.
    const _tMatrix& view = projector->viewMatrix;
    // The third row dotted with the centre, plus the view's third translation entry.
    const float depth = Dot(Row(view, 2), centre) + view.m[2][3];
    // The fog spans the sphere from front to back: depth 10 and radius 3 give 7 to 13. The start
    // is held at 0 or more for a camera inside the sphere.
    drawer->fogStart = projector->depthAt(std::max(depth - radius, 0.0f));
    drawer->fogEnd = projector->depthAt(depth + radius);
    drawer->fogEnabled = 1;
    // The fog colour is the background made opaque.
    return D3Ddevice->SetRenderState(render::D3DRENDERSTATE_FOGENABLE, 1) == D3D_OK &&
           D3Ddevice->SetRenderState(render::D3DRENDERSTATE_FOGCOLOR, 0xFF000000u | kBackground) == D3D_OK;
}

int cZELTsceneViewer::Work(float t, float rel, float frac) {
    if (!scene || !D3Ddevice) return 0;
    const _t3Dexport& engine = Engine3D();
    const render::Viewport& viewport = D3Ddevice->GetViewport();
    const render::Rect rect = {viewport.x, viewport.y, viewport.x + viewport.width, viewport.y + viewport.height};
    // Clears colour and depth only inside the viewport rectangle.
    if (D3Ddevice->Clear2(1, &rect, render::D3DCLEAR_TARGET | render::D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0) != D3D_OK)
        return 0;
    // The frame loops: rel 2.5 with 100 frames gives 75, and rel 4 gives 120 mod 100, which is 20.
    // A scene with no frames stays at 0.
    frame = scene->frameCount > 0 ? std::fmod(rel * kFramesPerSecond, float(scene->frameCount)) : 0.0f;
    // Clearing deformed makes any deformation this frame start again from the base vertices
    // instead of last frame's result.
    scene->forEachNode([](c3Dobject& node) {
        if (auto* mesh = dynamic_cast<c3Dmesh*>(&node)) mesh->deformed = 0;
    });
    if (!engine.updateScene(*scene, frame, t, rel, frac)) return 0;
    if (!engine.beginFrame(*drawer)) return 0;
    const size_t ownLights = scene->lights.size();
    // The camera sets the view matrix that SetFog and PlaceDefaultLights read, so it runs first.
    // && stops at the first step that fails.
    int ok = drawer->setWireframe(wireframe) && cameras[currentCamera]->Execute(t, rel, frac) && (!fog || SetFog());
    if (ok && defaultLights) {
        PlaceDefaultLights();
        scene->lights.push_back(&keyLight);
        scene->lights.push_back(&fillLight);
    }
    // The default lights join the scene for the drawing only: copies of it must not meet them.
    if (ok) ok = engine.drawScene(*scene, {}, *projector) && drawer->flushTransparent();
    // Shrinks back to the file's own lights whether or not the drawing succeeded.
    scene->lights.resize(ownLights);
    // endFrame runs whenever beginFrame succeeded, even after a failure, and its result is
    // combined with ok.
    return engine.endFrame(*drawer) && ok;
}

std::string cZELTsceneViewer::Describe() const {
    if (!scene) return {};
    const cZELT3Dcamera& camera = *cameras[currentCamera];
    // The automatic camera has no node of its own, so it is named "auto".
    std::string cameraName = camera.autoCamera ? "auto" : camera.camera->name;
    char text[512];
    // The frame is floored, so 74.9 shows as 74; snprintf cuts off text longer than the buffer.
    std::snprintf(text, sizeof text, "%s  frame %.0f of %i  camera %s  nodes %zu  faces %zu  lights %zu%s%s%s",
                  fileName.c_str(), double(std::floor(frame)), int(scene->frameCount), cameraName.c_str(), nodes,
                  faces, scene->lights.size(), defaultLights ? " + 2 default" : "", wireframe ? "  wireframe" : "",
                  fog ? "  fog" : "");
    return text;
}

std::unique_ptr<cZELTdemo> NewSceneDemo(const std::string& path, cZELTsceneViewer** viewer, std::string& error) {
    auto demo = std::make_unique<cZELTdemo>();
    auto command = std::make_unique<cZELTsceneViewer>(demo.get());
    // On failure the viewer and the demo are both destroyed as their unique_ptrs leave scope.
    if (!command->Open(path, error)) return nullptr;
    *viewer = command.get();
    demo->pipelines.push_back(std::make_unique<cZELTpipeline>(demo.get()));
    cZELTpipeline& pipeline = *demo->pipelines.back();
    pipeline.name = "scene";
    pipeline.Append(std::move(command));
    demo->definedSequences.push_back(std::make_unique<cZELTsequence>(demo.get()));
    cZELTsequence& sequence = *demo->definedSequences.back();
    sequence.pipelines.push_back(&pipeline);
    sequence.end = sequence.length = sequence.relativeEnd = sequence.relativeLength = kForever;
    // definedSequences owns the sequence, and sequences holds only a pointer to it.
    demo->sequences.push_back(&sequence);
    demo->eod = kForever;
    return demo;
}
