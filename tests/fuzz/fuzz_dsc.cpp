// Arbitrary bytes as an animation description file with its materials and maps, over the
// scene tests' small scene (a textured material "Wood", a mesh, a camera, 100 frames), both
// served from memory through the lookup. A description that loads is updated at a few times
// and copied.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../engine3d/chunks.h"
#include "engine3d/loaders/description.h"
#include "molt/lookup.h"

namespace {

std::vector<u8> g_description;
std::string g_scene;

void Setup() {
    g_scene = chunks::SmallFile();
    ClearOpeners();
    RegisterOpener([](const char* name, int) -> std::unique_ptr<TStream> {
        const size_t n = std::strlen(name);
        if (n > 4 && std::strcmp(name + n - 4, ".dsc") == 0)
            return std::make_unique<TMemFile>(g_description.data(), i32(g_description.size()), true);
        if (n > 4 && std::strcmp(name + n - 4, ".3DS") == 0)
            return std::make_unique<TMemFile>(reinterpret_cast<u8*>(g_scene.data()), i32(g_scene.size()), true);
        return nullptr;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    g_description.assign(data, data + size);

    std::unique_ptr<c3Dfile> scene = ReadAnimationDescription("3ds\\fuzz.dsc");
    if (!scene) return 0;
    for (float t : {-1.0f, 0.0f, 0.5f, 1e9f})
        for (auto& material : scene->materials) material->update(t);
    std::unique_ptr<c3Dfile> copy = scene->clone();
    if (copy)
        for (auto& material : copy->materials) material->update(1.0f);
    return 0;
}
