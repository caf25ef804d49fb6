/*
 * Loads 8-bit index pictures for a demo. LoadItem reads "pictures\KEY.PCX" with ReadIndexPCX and
 * keeps the bitmap at its own size as the item's object. GetDemoGrayPicture fetches a named one
 * through the demo's "graypicture" collector. Freeing only drops the object, and restoring has
 * nothing to redo.
 */
#include "timeline/graypicturecollector.h"

#include <cstdio>
#include <memory>
#include <string>

#include "base/logbook.h"
#include "textures/pcx.h"
#include "timeline/demo.h"

cZELTgraypicturecollector::~cZELTgraypicturecollector() { FreeAllItems(); }

void cZELTgraypicturecollector::FreeItem(_tCollectorItem& item) { item.object.reset(); }

int cZELTgraypicturecollector::LoadItem(_tCollectorItem& item) {
    char path[512];
    std::snprintf(path, sizeof path, "pictures\\%s.PCX", item.key.c_str());
    auto bitmap = std::make_unique<_tBitmap>();
    std::string refusal;
    if (!ReadIndexPCX(path, *bitmap, &refusal)) {
        LogWrite("Could not load %s", path);
        // The reader's reason is logged only when it filled one in.
        if (!refusal.empty()) LogReason("%s", refusal.c_str());
        return 0;
    }
    item.object = MakeCollectorObject(std::move(bitmap));
    return 1;
}

int cZELTgraypicturecollector::RestoreItem(_tCollectorItem&) { return 1; }

_tBitmap* GetDemoGrayPicture(cZELTdemo* demo, const char* name) {
    if (!demo) return nullptr;
    cZELTdatacollector* pictures =
        demo->ObtainCollector("graypicture", [] { return std::make_unique<cZELTgraypicturecollector>(); });
    if (!pictures) return nullptr;
    _tCollectorItem* item = pictures->Get(name);
    return item ? item->As<_tBitmap>() : nullptr;
}
