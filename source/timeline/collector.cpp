#include "timeline/collector.h"

#include "base/strutil.h"
#include "molt/lookup.h"
#include "timeline/demo.h"

cZELTdatacollector::~cZELTdatacollector() { FreeAllItems(); }

void cZELTdatacollector::FreeAllItems() {
    for (auto& item : items) Dispose(*item);
    items.clear();
}

void cZELTdatacollector::Dispose(_tCollectorItem& item) {
    if (item.lender) static_cast<void>(item.object.release());
    else FreeItem(item);
}

_tCollectorItem* cZELTdatacollector::Find(const char* key) const {
    if (!key) return nullptr;
    for (const auto& item : items)
        if (StrIEq(item->key, key)) return item.get();
    return nullptr;
}

_tCollectorItem* cZELTdatacollector::Lendable(const char* key) const {
    if (!demo || !demo->lender) return nullptr;
    const cZELTdatacollector* running = demo->lender->FindCollector(name.c_str());
    _tCollectorItem* item = running ? running->Find(key) : nullptr;
    if (!item || !item->object || item->lender || (demo->lendable && !demo->lendable(*item))) return nullptr;
    return item;
}

void cZELTdatacollector::KeepLentItems() {
    for (auto& item : items) {
        if (!item->lender) continue;
        static_cast<void>(item->object.release());
        item->object = std::move(item->lender->object);
        item->lender = nullptr;
    }
}

void cZELTdatacollector::FreeItem(_tCollectorItem& item) { item.object.reset(); }

int cZELTdatacollector::LoadItem(_tCollectorItem&) { return 1; }

int cZELTdatacollector::RestoreItem(_tCollectorItem&) { return 1; }

_tCollectorItem* cZELTdatacollector::Get(const char* key) {
    if (!key) return nullptr;
    if (_tCollectorItem* item = Find(key)) {
        item->references++;
        return item;
    }
    auto fresh = std::make_unique<_tCollectorItem>();
    fresh->key = key;
    fresh->references = 1;
    _tCollectorItem* item = fresh.get();
    items.push_back(std::move(fresh));
    if (_tCollectorItem* lent = Lendable(key)) {
        // The running demo's object, unchanged on disk: shared, not loaded again.
        item->key = lent->key;
        item->object = CollectorObject(lent->object.get(), _tObjectDeleter{});
        item->files = lent->files;
        item->lender = lent;
        return item;
    }
    DiskOpenTrace trace;
    const int loaded = LoadItem(*item);
    item->files = trace.Paths();
    if (!loaded) {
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
    Dispose(*gone);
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
