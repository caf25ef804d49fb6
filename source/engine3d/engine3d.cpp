#include "engine3d/engine3d.h"

#include <string_view>

#include "base/logbook.h"
#include "base/strutil.h"
#include "engine3d/draw/imports.h"
#include "engine3d/loaders/description.h"
#include "engine3d/loaders/file3ds.h"
#include "engine3d/loaders/text3d.h"

namespace {

render::Device3D* NoDevice() { return nullptr; }
bool No() { return false; }

_t3Dimport g_imports{NoDevice, No, No, LogWrite};

bool HasSuffix(std::string_view path, std::string_view suffix) {
    return path.size() >= suffix.size() && StrIEq(path.substr(path.size() - suffix.size()), suffix);
}

std::unique_ptr<c3Dfile> LoadScene(const char* path, const _t3Dopener& opener) {
    if (HasSuffix(path, ".dsc")) return ReadAnimationDescription(path, opener);
    std::unique_ptr<c3Dfile> file;
    if (HasSuffix(path, ".T3D")) {
        auto text = std::make_unique<cText3Dfile>();
        text->opener = opener;
        file = std::move(text);
    } else {
        file = std::make_unique<c3DSfile>();
    }
    if (!file->load(path)) return nullptr;
    return file;
}

int UpdateScene(c3Dfile& scene, float frame, float t, float rel, float frac) {
    if (scene.root && !scene.root->updateTree(frame, t, rel, frac)) return 0;
    for (const auto& material : scene.materials) material->update(frame);
    return 1;
}

void ViewScene(c3Dfile& scene, c3Dcamera& camera, c3Dprojector& projector) {
    camera.setup(&projector);
    if (scene.root) scene.root->transformTree(projector.viewMatrix);
}

int DrawScene(c3Dfile& scene, const std::vector<c3Dobject*>& nodes, c3Dprojector& projector) {
    if (nodes.empty()) {
        if (scene.root && !scene.root->drawTree(&projector, 1)) return 0;
    }
    for (c3Dobject* node : nodes)
        if (!node->drawTree(&projector, 0)) return 0;
    return projector.drawer ? projector.drawer->flushTransparent() : 0;
}

int BeginFrame(c3Ddrawer& drawer) { return drawer.beginFrame(); }

int EndFrame(c3Ddrawer& drawer) { return drawer.endFrame(); }

const _t3Dexport kExports{LoadScene, UpdateScene, ViewScene, DrawScene, BeginFrame, EndFrame};

}  // namespace

const _t3Dexport& Get3DAPI(const _t3Dimport& imports) {
    g_imports = imports;
    return kExports;
}

const _t3Dexport& Engine3D() { return kExports; }

const _t3Dimport& Imports3D() { return g_imports; }
