// Data collectors: a demo's per-kind caches of shared resources (pictures, textures, fonts,
// samples, scenes). The first request for a key loads the item; later requests, in any
// letter case, return the same item and count the reference.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class cZELTdemo;

// Owns a resource of any type; the deleter knows the type it was made from.
struct _tObjectDeleter {
    void (*destroy)(void*) = nullptr;
    void operator()(void* object) const {
        if (destroy) destroy(object);
    }
};
using CollectorObject = std::unique_ptr<void, _tObjectDeleter>;

template <class T>
CollectorObject MakeCollectorObject(std::unique_ptr<T> object) {
    return CollectorObject(object.release(), _tObjectDeleter{[](void* p) { delete static_cast<T*>(p); }});
}

// An item of a demo's collector, by the collector's kind name and the item's key.
struct _tNeededItem {
    std::string collector;
    std::string key;
    bool operator==(const _tNeededItem&) const = default;
};

struct _tCollectorItem {
    std::string key;
    CollectorObject object;  // set by LoadItem
    int references = 0;
    // The loose files it was made from (absolute paths): those read to load it and those of
    // the items its load fetched.
    std::vector<std::string> files;
    // The items its load fetched and kept: its object may point into them (a scene's
    // materials into textures), so they go wherever it is lent.
    std::vector<_tNeededItem> needs;
    // Set while the item is lent by the running demo's item during a reload: the object is
    // that item's, and it is not freed here.
    _tCollectorItem* lender = nullptr;

    template <class T>
    T* As() const {
        return static_cast<T*>(object.get());
    }
};

class cZELTdatacollector {
public:
    explicit cZELTdatacollector(std::string kindName) : name(std::move(kindName)) {}
    // Frees every remaining item.
    virtual ~cZELTdatacollector();
    cZELTdatacollector(const cZELTdatacollector&) = delete;
    cZELTdatacollector& operator=(const cZELTdatacollector&) = delete;

    // Frees the item's object.
    virtual void FreeItem(_tCollectorItem& item);
    // Loads the object for item.key; 0 on failure (after the collector's own log line).
    virtual int LoadItem(_tCollectorItem& item);
    // After the display was lost.
    virtual int RestoreItem(_tCollectorItem& item);

    // The item for the key (any letter case), loaded on first request; null when loading
    // fails, which leaves no item behind.
    _tCollectorItem* Get(const char* key);
    // One reference less; at none the item is freed. 1 when the item was found.
    int Release(const char* key);
    int Release(const _tCollectorItem* item);
    int ReleaseObject(const void* object);
    // RestoreItem for every item in order; 0 at the first failure.
    int RestoreAll();
    // The item of the key (any letter case), or null; nothing is counted or loaded.
    _tCollectorItem* Find(const char* key) const;
    // The lent items become this collector's own: their lenders give up their objects.
    void KeepLentItems();

    int Count() const { return int(items.size()); }
    const std::vector<std::unique_ptr<_tCollectorItem>>& Items() const { return items; }

    cZELTdemo* demo = nullptr;  // set when added to a demo
    const std::string name;
    // Makes an empty collector of this kind (set by cZELTdemo::ObtainCollector): a reload
    // that lends an item makes the collectors of the items it needs with it.
    std::function<std::unique_ptr<cZELTdatacollector>()> maker;

protected:
    // FreeItem for every item, emptying the list. A subclass whose FreeItem does more than
    // free the object calls this from its destructor, where its override still applies.
    void FreeAllItems();

private:
    int ReleaseAt(size_t index);
    // One reference less without telling the item being loaded (undoing a step of its own).
    int Drop(size_t index);
    int Drop(const _tCollectorItem* item);
    // FreeItem for an item of its own; a lent item only lets go of the object.
    void Dispose(_tCollectorItem& item);
    // Get without telling the item being loaded.
    _tCollectorItem* Fetch(const char* key);
    // A new item sharing the lent item's object, after the items it needs were had the same
    // way; null (nothing kept) when one of them cannot be had with the same object.
    _tCollectorItem* Borrow(_tCollectorItem& lent);
    // The item this demo is loading now, if any, takes note that it fetched `item`.
    void NoteNeeded(const _tCollectorItem& item) const;

    std::vector<std::unique_ptr<_tCollectorItem>> items;  // in order of first request
};
