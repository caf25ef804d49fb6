/*
 * Loads fonts for the crazyfont collector from a description and a picture, frees them by dropping
 * the owned object, and restores their textures after the display was lost.
 */
#include "timeline/crazyfontcollector.h"

#include <memory>

#include "base/logbook.h"
#include "textures/font.h"
#include "timeline/demo.h"

cZELTcrazyfontcollector::~cZELTcrazyfontcollector() { FreeAllItems(); }

void cZELTcrazyfontcollector::FreeItem(_tCollectorItem& item) { item.object.reset(); }

int cZELTcrazyfontcollector::LoadItem(_tCollectorItem& item) {
    _tFontDescription description;
    ReadFontDescription(item.key.c_str(), description);
    // An empty font field in the description means the picture is named by the item's own key.
    const std::string picture = description.font.empty() ? item.key : description.font;
    auto font = std::make_unique<_tFont>();
    if (!LoadFontTexture(*font, picture.c_str(), description.text.c_str(), description.background,
                         description.separation, description.alias.c_str())) {
        LogWrite("could not load font %s", item.key.c_str());
        return 0;
    }
    // The font goes to the item only after it loaded; on failure the unique_ptr frees it on
    // return.
    item.object = MakeCollectorObject(std::move(font));
    return 1;
}

int cZELTcrazyfontcollector::RestoreItem(_tCollectorItem& item) {
    _tFont* font = item.As<_tFont>();
    if (!font) return 1;
    for (_tTexture& texture : font->textures)
        if (!RestoreTexture(&texture)) return 0;
    return 1;
}

cZELTdatacollector* ObtainFontCollector(cZELTdemo* demo) {
    if (!demo) return nullptr;
    return demo->ObtainCollector("crazyfont", [] { return std::make_unique<cZELTcrazyfontcollector>(); });
}
