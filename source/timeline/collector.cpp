#include "timeline/collector.h"

#include "base/strutil.h"

cZELTdatacollector::~cZELTdatacollector() { FreeAllItems(); }

void cZELTdatacollector::FreeAllItems() {
    for (auto& item : items) FreeItem(*item);
    items.clear();
}

void cZELTdatacollector::FreeItem(_tCollectorItem& item) { item.object.reset(); }

int cZELTdatacollector::LoadItem(_tCollectorItem&) { return 1; }

int cZELTdatacollector::RestoreItem(_tCollectorItem&) { return 1; }

_tCollectorItem* cZELTdatacollector::Get(const char* key) {
    if (!key) return nullptr;
    for (auto& item : items) {
        if (StrIEq(item->key, key)) {
            item->references++;
            return item.get();
        }
    }
    auto fresh = std::make_unique<_tCollectorItem>();
    fresh->key = key;
    fresh->references = 1;
    _tCollectorItem* item = fresh.get();
    items.push_back(std::move(fresh));
    if (!LoadItem(*item)) {
        Release(item);
        return nullptr;
    }
    return item;
}

int cZELTdatacollector::ReleaseAt(size_t index) {
    _tCollectorItem& item = *items[index];
    if (--item.references > 0) return 1;
    std::unique_ptr<_tCollectorItem> gone = std::move(items[index]);
    items.erase(items.begin() + long(index));
    FreeItem(*gone);
    return 1;
}

int cZELTdatacollector::Release(const char* key) {
    if (!key) return 0;
    for (size_t i = 0; i < items.size(); i++)
        if (StrIEq(items[i]->key, key)) return ReleaseAt(i);
    return 0;
}

int cZELTdatacollector::Release(const _tCollectorItem* item) {
    for (size_t i = 0; i < items.size(); i++)
        if (items[i].get() == item) return ReleaseAt(i);
    return 0;
}

int cZELTdatacollector::ReleaseObject(const void* object) {
    if (!object) return 0;
    for (size_t i = 0; i < items.size(); i++)
        if (items[i]->object.get() == object) return ReleaseAt(i);
    return 0;
}

int cZELTdatacollector::RestoreAll() {
    for (auto& item : items)
        if (!RestoreItem(*item)) return 0;
    return 1;
}
