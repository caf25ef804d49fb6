// Arbitrary bytes as a .3DS scene, served from memory through the lookup. A scene that loads
// is copied, and the copy is updated at a few times, transformed and lit.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/loaders/file3ds.h"
#include "engine3d/model/mesh3d.h"
#include "molt/lookup.h"

namespace {

std::vector<u8> g_file;

void Setup() {
    ClearOpeners();
    RegisterOpener([](const char*, int) -> std::unique_ptr<TStream> {
        return std::make_unique<TMemFile>(g_file.data(), i32(g_file.size()), true);
    });
}

void LightMeshes(c3Dfile& scene, c3Dobject* node, int depth) {
    for (; node; node = node->next.get()) {
        if (auto* mesh = dynamic_cast<c3Dmesh*>(node)) {
            std::fill(mesh->vertexVisible.begin(), mesh->vertexVisible.end(), 1);
            std::fill(mesh->faceVisible.begin(), mesh->faceVisible.end(), 1);
            for (c3Dobject* light : scene.lights)
                if (auto* l = dynamic_cast<c3Dlight*>(light)) l->illuminate(*mesh);
        }
        if (depth < kMaxNodeDepth) LightMeshes(scene, node->child.get(), depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    g_file.assign(data, data + size);

    c3DSfile file;
    if (!file.load("3ds\\fuzz.3DS")) return 0;
    std::unique_ptr<c3Dfile> copy = file.clone();
    if (!copy || !copy->root) return 0;
    for (float t : {-1.0f, 0.0f, 2.5f, float(copy->frameCount), 1e9f}) {
        copy->root->updateTree(t, 0, 0, 0);
        copy->root->transformTree(MatrixIdentity());
        LightMeshes(*copy, copy->root.get(), 0);
    }
    return 0;
}
