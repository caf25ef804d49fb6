/*
 * Builds the engine's export table from the scene steps below and keeps the player's import table,
 * which the rest of the engine reads through the Imported3D* accessors and Log3D. Until Get3DAPI
 * is called, the imports give no device, no filtering and no w-buffer, and log through LogWrite.
 */
#include "engine3d/engine3d.h"

#include "base/logbook.h"
#include "engine3d/draw/imports.h"
#include "engine3d/loaders/description.h"

namespace {

render::Device3D* NoDevice() { return nullptr; }
bool No() { return false; }

_t3Dimport g_imports{NoDevice, No, No, LogWrite};

int UpdateScene(c3Dfile& scene, float frame, float t, float rel, float frac) {
    // A failing tree returns before any material moves to the frame.
    if (scene.root && !scene.root->updateTree(frame, t, rel, frac)) return 0;
    for (const auto& material : scene.materials) material->update(frame);
    return 1;
}

void ViewScene(c3Dfile& scene, c3Dcamera& camera, c3Dprojector& projector) {
    camera.setup(&projector);
    if (scene.root) scene.root->transformTree(projector.viewMatrix);
}

int DrawScene(c3Dfile& scene, const std::vector<c3Dobject*>& nodes, c3Dprojector& projector) {
    // With no nodes listed the root's tree is drawn with 1 as the second argument; each listed
    // node's tree is drawn with 0.
    if (nodes.empty()) {
        if (scene.root && !scene.root->drawTree(&projector, 1)) return 0;
    }
    for (c3Dobject* node : nodes)
        if (!node->drawTree(&projector, 0)) return 0;
    // Without a drawer the result is 0 even when every node drew.
    return projector.drawer ? projector.drawer->flushTransparent() : 0;
}

int BeginFrame(c3Ddrawer& drawer) { return drawer.beginFrame(); }

int EndFrame(c3Ddrawer& drawer) { return drawer.endFrame(); }

const _t3Dexport kExports{LoadScene, UpdateScene, ViewScene, DrawScene, BeginFrame, EndFrame};

}  // namespace

const _t3Dexport& Get3DAPI(const _t3Dimport& imports) {
    // The table is copied, so the caller's copy need not live on, and a later call replaces it
    // whole.
    g_imports = imports;
    return kExports;
}

const _t3Dexport& Engine3D() { return kExports; }

render::Device3D* Imported3DDevice() { return g_imports.device(); }

bool Imported3DFiltering() { return g_imports.filtering(); }

bool Imported3DWBuffer() { return g_imports.wBuffer(); }

Log3DWriter Log3D() { return g_imports.log; }
