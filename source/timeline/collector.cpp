/*
 * Keeps a demo's loaded items, one per key, with keys compared case-insensitively and a reference
 * count on each. Fetch returns an existing item, borrows one from the demo's lender when the item
 * and everything it needs can be shared, or else creates an item and runs the virtual LoadItem.
 * While LoadItem runs, g_loading names that item, so Get calls made inside it record the needs and
 * files of the item being loaded. A borrowed item holds the lender's object without owning it
 * until KeepLentItems takes ownership; Release and Drop count references down and dispose of an
 * item at zero.
 */
#include "timeline/collector.h"

#include <algorithm>
#include <utility>

#include "base/strutil.h"
#include "molt/lookup.h"
#include "timeline/demo.h"

namespace {

// The items whose LoadItem runs now, innermost last, with their collectors.
std::vector<std::pair<const cZELTdatacollector*, _tCollectorItem*>> g_loading;

// The item the demo is loading now, or null.
_tCollectorItem* LoadingItem(const cZELTdemo* demo) {
    // Only the innermost load counts, and only when its collector belongs to this demo.
    if (g_loading.empty() || !demo || g_loading.back().first->demo != demo) return nullptr;
    return g_loading.back().second;
}

// The running demo's item of the kind and key when the demo being read may borrow it.
_tCollectorItem* LendableItem(const cZELTdemo* demo, const std::string& kind, const char* key) {
    if (!demo || !demo->lender) return nullptr;
    const cZELTdatacollector* running = demo->lender->FindCollector(kind.c_str());
    _tCollectorItem* item = running ? running->Find(key) : nullptr;
    // An item that is itself borrowed is never lent again, so borrowing reaches one level only.
    if (!item || !item->object || item->lender || (demo->lendable && !demo->lendable(*item))) return nullptr;
    return item;
}

template <class T>
void AddOnce(std::vector<T>& list, const T& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

cZELTdatacollector::~cZELTdatacollector() { FreeAllItems(); }

void cZELTdatacollector::FreeAllItems() {
    for (auto& item : items) Dispose(*item);
    items.clear();
}

// A borrowed object still belongs to its lender, so it is released here rather than deleted.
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

// The lender's item must still exist. Its object moves here and is left empty there, and clearing
// lender makes a later Dispose free the object.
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
    // Get, unlike Fetch, also records the item as a need of the item being loaded.
    _tCollectorItem* item = Fetch(key);
    if (item) NoteNeeded(*item);
    return item;
}

_tCollectorItem* cZELTdatacollector::Fetch(const char* key) {
    if (!key) return nullptr;
    if (_tCollectorItem* item = Find(key)) {
        item->references++;
        return item;
    }
    if (_tCollectorItem* lent = LendableItem(demo, name, key))
        if (_tCollectorItem* item = Borrow(*lent)) return item;
    // The item enters the list before LoadItem runs, so a nested lookup of the same key finds it
    // instead of loading it again.
    auto fresh = std::make_unique<_tCollectorItem>();
    fresh->key = key;
    fresh->references = 1;
    _tCollectorItem* item = fresh.get();
    items.push_back(std::move(fresh));
    DiskOpenTrace trace;
    g_loading.emplace_back(this, item);
    const int loaded = LoadItem(*item);
    g_loading.pop_back();
    // The files opened during LoadItem, as gathered by the trace, become this item's files, once
    // each.
    for (const std::string& path : trace.Paths()) AddOnce(item->files, path);
    if (!loaded) {
        // Drop only counts down; the item stays when a nested fetch took a reference to it
        // meanwhile.
        Drop(item);
        return nullptr;
    }
    return item;
}

_tCollectorItem* cZELTdatacollector::Borrow(_tCollectorItem& lent) {
    // Every item it needs must come from the running demo as well, checked before anything is
    // fetched so that nothing is loaded in vain (a changed texture makes its scene load again).
    for (const _tNeededItem& need : lent.needs) {
        // The first pass fetches nothing. Each need must be lendable, and any copy this demo
        // already has must hold the very same object.
        const _tCollectorItem* wanted = LendableItem(demo, need.collector, need.key.c_str());
        const cZELTdatacollector* ours = demo->FindCollector(need.collector.c_str());
        const _tCollectorItem* had = ours ? ours->Find(need.key.c_str()) : nullptr;
        if (!wanted || (had && had->object.get() != wanted->object.get())) return nullptr;
    }
    std::vector<std::pair<cZELTdatacollector*, _tCollectorItem*>> taken;
    for (const _tNeededItem& need : lent.needs) {
        const cZELTdatacollector* theirs = demo->lender->FindCollector(need.collector.c_str());
        // theirs exists here, because the first pass found each need through the lender's
        // collector.
        cZELTdatacollector* ours = demo->ObtainCollector(need.collector.c_str(), theirs->maker);
        _tCollectorItem* got = ours ? ours->Fetch(need.key.c_str()) : nullptr;
        if (got) taken.emplace_back(ours, got);
        // A fetch that yields a different object undoes every reference this pass took, then
        // refuses the borrow.
        if (!got || got->object.get() != theirs->Find(need.key.c_str())->object.get()) {
            for (auto& [collector, item] : taken) collector->Drop(item);
            return nullptr;
        }
    }
    auto shared = std::make_unique<_tCollectorItem>();
    shared->key = lent.key;
    shared->references = 1;
    // The new item points at the lent object; Dispose releases this pointer and never frees it.
    shared->object = CollectorObject(lent.object.get(), _tObjectDeleter{});
    shared->files = lent.files;
    shared->needs = lent.needs;
    shared->lender = &lent;
    items.push_back(std::move(shared));
    return items.back().get();
}

void cZELTdatacollector::NoteNeeded(const _tCollectorItem& item) const {
    _tCollectorItem* loading = LoadingItem(demo);
    // An item still loading is not one to lean on (nor one to lend later).
    if (!loading || loading == &item || !item.object) return;
    AddOnce(loading->needs, _tNeededItem{name, item.key});
    // Needs and files are added transitively, so the loading item lists everything that lies
    // beneath it.
    for (const _tNeededItem& need : item.needs) AddOnce(loading->needs, need);
    for (const std::string& file : item.files) AddOnce(loading->files, file);
}

int cZELTdatacollector::ReleaseAt(size_t index) {
    _tCollectorItem& item = *items[index];
    // Let go of by the item being loaded (a merged scene once copied): no longer needed.
    if (_tCollectorItem* loading = LoadingItem(demo)) std::erase(loading->needs, _tNeededItem{name, item.key});
    return Drop(index);
}

int cZELTdatacollector::Drop(size_t index) {
    _tCollectorItem& item = *items[index];
    if (--item.references > 0) return 1;
    // The item is taken out of the list before it is disposed, so FreeItem runs on an item the
    // list no longer holds.
    std::unique_ptr<_tCollectorItem> gone = std::move(items[index]);
    items.erase(items.begin() + long(index));
    Dispose(*gone);
    return 1;
}

int cZELTdatacollector::Drop(const _tCollectorItem* item) {
    for (size_t i = 0; i < items.size(); i++)
        if (items[i].get() == item) return Drop(i);
    // 0 means the item is not in this collector.
    return 0;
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
