/*
 * Loads full-screen pictures for a demo. LoadItem reads "pictures\KEY.PCX" in the screen's pixel
 * format. When the picture's size differs from the screen window, it is copied into a bitmap of
 * the window's size. GetDemoPicture fetches a named one through the demo's "picture" collector.
 */
#include "timeline/picturecollector.h"

#include <cstdio>
#include <memory>
#include <string>

#include "base/logbook.h"
#include "molt/moltddrw.h"
#include "textures/pcx.h"
#include "timeline/demo.h"

cZELTpicturecollector::~cZELTpicturecollector() { FreeAllItems(); }

void cZELTpicturecollector::FreeItem(_tCollectorItem& item) { item.object.reset(); }

int cZELTpicturecollector::LoadItem(_tCollectorItem& item) {
    char path[512];
    std::snprintf(path, sizeof path, "pictures\\%s.PCX", item.key.c_str());
    auto bitmap = std::make_unique<_tBitmap>();
    std::string refusal;
    if (!ReadBitmapPCX(path, *bitmap, &refusal)) {
        LogWrite("Could not load %s", path);
        if (!refusal.empty()) LogReason("%s", refusal.c_str());
        return 0;
    }
    // The replacement keeps the source's bits per pixel. If creating or copying fails, only the
    // path is logged and the item's object is not set.
    if (bitmap->width != vm_vwidth || bitmap->height != vm_vheight) {
        auto scaled = std::make_unique<_tBitmap>();
        if (!scaled->Create(vm_vwidth, vm_vheight, bitmap->bitsPerPixel) || !CopyBitmap(*scaled, *bitmap)) {
            LogWrite("Could not load %s", path);
            return 0;
        }
        bitmap = std::move(scaled);
    }
    item.object = MakeCollectorObject(std::move(bitmap));
    return 1;
}

int cZELTpicturecollector::RestoreItem(_tCollectorItem&) { return 1; }

_tBitmap* GetDemoPicture(cZELTdemo* demo, const char* name) {
    if (!demo) return nullptr;
    cZELTdatacollector* pictures =
        demo->ObtainCollector("picture", [] { return std::make_unique<cZELTpicturecollector>(); });
    if (!pictures) return nullptr;
    _tCollectorItem* item = pictures->Get(name);
    return item ? item->As<_tBitmap>() : nullptr;
}
