/*
 * Loads the collector's textures by key. A plain key is a texture file read by LoadTexture. A key
 * that starts with the byte 8 becomes a screen texture of a parsed or default size, and its item
 * key is cut down to the bare name. GetDemoTexture reaches the collector through the demo,
 * creating it on first use, and RestoreItem hands each texture back to RestoreTexture.
 */
#include "timeline/texturecollector.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/logbook.h"
#include "base/strutil.h"
#include "molt/moltddrw.h"
#include "textures/texture.h"
#include "timeline/demo.h"

namespace {

// Four decimal digits, thousands first; false when one is not a digit.
bool ReadDigits(const std::string& key, size_t at, int& value) {
    // Precondition: the key holds at least at + 4 bytes, since no bounds are checked here; "0256"
    // gives 256.
    value = 0;
    for (size_t i = at; i < at + 4; i++) {
        if (key[i] < '0' || key[i] > '9') return false;
        value = value * 10 + (key[i] - '0');
    }
    return true;
}

}  // namespace

cZELTtexturecollector::cZELTtexturecollector() : cZELTdatacollector("texture") { ListTextureFormats(D3Ddevice); }

cZELTtexturecollector::~cZELTtexturecollector() { FreeAllItems(); }

void cZELTtexturecollector::FreeItem(_tCollectorItem& item) { item.object.reset(); }

int cZELTtexturecollector::LoadItem(_tCollectorItem& item) {
    auto texture = std::make_unique<_tTexture>();
    if (item.key.empty() || item.key[0] != '\x08') {
        if (!LoadTexture(*texture, item.key.c_str(), dd_hardware)) {
            LogWrite("Error on loading texture %s", item.key.c_str());
            return 0;
        }
        item.object = MakeCollectorObject(std::move(texture));
        return 1;
    }

    // A screen texture: 8, 8, WWWW, HHHH, name; or 8, name for the default size.
    int width = -1, height = -1;
    std::string name;
    if (item.key.size() >= 2 && item.key[1] == '\x08') {
        // Ten bytes cover the two 8s and both four-digit runs, so ReadDigits stays inside the key.
        // The bytes 8, 8, "0256", "0128", "glow" give a 256 by 128 texture named glow.
        if (item.key.size() < 10 || !ReadDigits(item.key, 2, width) || !ReadDigits(item.key, 6, height)) {
            LogWrite("Error on creating screen texture %s", item.key.c_str() + std::min<size_t>(item.key.size(), 2));
            return 0;
        }
        name = item.key.substr(10);
    } else {
        name = item.key.substr(1);
    }
    // Names compare case-insensitively, and the item being loaded is left out of the check.
    for (const auto& other : Items()) {
        if (other.get() != &item && StrIEq(other->key, name)) {
            LogWrite("Texture %s already exists!", name.c_str());
            return 0;
        }
    }
    // The key becomes the bare name so that later lookups by that name find this item.
    item.key = name;
    if (!CreateScreenTexture(*texture, dd_hardware, width, height)) {
        LogWrite("Error on creating screen texture %s", name.c_str());
        return 0;
    }
    item.object = MakeCollectorObject(std::move(texture));
    return 1;
}

int cZELTtexturecollector::RestoreItem(_tCollectorItem& item) { return RestoreTexture(item.As<_tTexture>()) ? 1 : 0; }

_tTexture* GetDemoTexture(cZELTdemo* demo, const char* name) {
    if (!demo) return nullptr;
    cZELTdatacollector* textures =
        demo->ObtainCollector("texture", [] { return std::make_unique<cZELTtexturecollector>(); });
    if (!textures) return nullptr;
    _tCollectorItem* item = textures->Get(name);
    return item ? item->As<_tTexture>() : nullptr;
}
