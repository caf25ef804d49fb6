/*
 * Loads a named 3D scene, preferring a .dsc description under the 3ds folder and falling back to
 * the .3DS file. It then resolves each material's texture and environment maps through the demo's
 * texture collector, logging and noting in the demo the ones it cannot find.
 */
#include "view3d/animation3d.h"

#include <cstdio>
#include <string>

#include "base/logbook.h"
#include "molt/lookup.h"
#include "textures/texture.h"
#include "timeline/demo.h"
#include "timeline/texturecollector.h"
#include "view3d/collector3ds.h"

namespace {

constexpr const char* kScenePrefix = "3ds\\";

// Resolves the map through the texture collector; when it cannot, the message, and the map
// noted in the demo's missing textures.
void ResolveMap(cMap& map, cZELTdemo& demo, const char* what, const std::string& where, const char* animation,
                int index, const char* format) {
    // On failure map.texture stays null.
    map.texture = GetDemoTexture(&demo, map.name.c_str());
    if (map.texture) return;
    LogWrite(format, animation, index, map.name.c_str());
    demo.missingTextures.push_back({what, map.name, where});
}

}  // namespace

std::unique_ptr<c3Dfile> Load3DAnimation(const char* name, cZELTdemo* demo) {
    LogWrite("Loading 3D animation %s", name);
    char path[512];
    std::snprintf(path, sizeof path, "%s%s.dsc", kScenePrefix, name);
    std::unique_ptr<c3Dfile> scene;
    // Once the .dsc opens, a failed scene load returns null with no log line here; only the .3DS
    // branch logs its own failure.
    if (OpenStream(path, 0)) {
        scene = Engine3D().loadScene(path, DemoOpener(demo));
        if (!scene) return nullptr;
    } else {
        std::snprintf(path, sizeof path, "%s%s.3DS", kScenePrefix, name);
        scene = Engine3D().loadScene(path, DemoOpener(demo));
        if (!scene) {
            LogWrite("Could not load %s (compatibility call)", path);
            return nullptr;
        }
    }
    for (size_t i = 0; i < scene->materials.size(); i++) {
        cMaterial& material = *scene->materials[i];
        if (!material.textureMap && !material.environmentMap) continue;
        // Without a demo no map can be resolved, so the loop stops at the first material with a
        // map and the scene is returned unresolved.
        if (!demo) break;
        const std::string where = std::string(path) + ", material \"" + material.name + "\"";
        // The number in the messages is the material's index in the scene, not a count of maps.
        if (material.textureMap)
            ResolveMap(*material.textureMap, *demo, "texture map", where, name, int(i),
                       "%s: could not load texture #%i (%s)");
        // Runs whether or not the texture map was found.
        if (material.textureHasAlpha()) material.transparent = 1;
        if (material.environmentMap)
            ResolveMap(*material.environmentMap, *demo, "environment map", where, name, int(i),
                       "%s: could not load environment map #%i (%s)");
    }
    return scene;
}
