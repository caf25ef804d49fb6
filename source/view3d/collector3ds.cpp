/*
 * Keeps loaded 3D scenes per demo under the name "3DS" and gives scene loads an opener that routes
 * nested scene and texture lookups back through the demo's collectors. An item with a key but no
 * object yet counts as loading, which lets a scene load detect a request for itself.
 */
#include "view3d/collector3ds.h"

#include <memory>

#include "base/strutil.h"
#include "timeline/demo.h"
#include "timeline/texturecollector.h"
#include "view3d/animation3d.h"

cZELT3DScollector::~cZELT3DScollector() { FreeAllItems(); }

void cZELT3DScollector::FreeItem(_tCollectorItem& item) { item.object.reset(); }

int cZELT3DScollector::LoadItem(_tCollectorItem& item) {
    std::unique_ptr<c3Dfile> scene = Load3DAnimation(item.key.c_str(), demo);
    if (!scene) return 0;
    item.object = MakeCollectorObject(std::move(scene));
    return 1;
}

int cZELT3DScollector::RestoreItem(_tCollectorItem&) { return 1; }

c3Dfile* GetDemoAnimation(cZELTdemo* demo, const char* name) {
    if (!demo) return nullptr;
    cZELTdatacollector* scenes = demo->ObtainCollector("3DS", [] { return std::make_unique<cZELT3DScollector>(); });
    if (!scenes) return nullptr;
    _tCollectorItem* item = scenes->Get(name);
    return item ? item->As<c3Dfile>() : nullptr;
}

bool IsDemoAnimationLoading(const cZELTdemo* demo, const char* name) {
    const cZELTdatacollector* scenes = demo && name ? demo->FindCollector("3DS") : nullptr;
    if (!scenes) return false;
    // Names compare case-insensitively; an item still without an object is taken as mid-load.
    for (const auto& item : scenes->Items())
        if (!item->object && StrIEq(item->key, name)) return true;
    return false;
}

void ReleaseDemoAnimation(cZELTdemo* demo, const c3Dfile* scene) {
    if (cZELTdatacollector* scenes = demo ? demo->FindCollector("3DS") : nullptr) scenes->ReleaseObject(scene);
}

_t3Dopener DemoOpener(cZELTdemo* demo) {
    // Without a demo the opener comes back with no callbacks set.
    if (!demo) return {};
    _t3Dopener opener;
    // Each callback keeps the demo pointer, so the opener must not be used once that demo is gone.
    opener.scene = [demo](const char* name) -> const c3Dfile* { return GetDemoAnimation(demo, name); };
    opener.releaseScene = [demo](const c3Dfile* scene) { ReleaseDemoAnimation(demo, scene); };
    opener.sceneLoading = [demo](const char* name) { return IsDemoAnimationLoading(demo, name); };
    opener.texture = [demo](const char* what, const std::string& name, const std::string& where) {
        _tTexture* texture = GetDemoTexture(demo, name.c_str());
        // A texture that cannot be had is noted with what it is, its name and where it was asked
        // for, and null is returned.
        if (!texture) demo->missingTextures.push_back({what, name, where});
        return texture;
    };
    return opener;
}
