// Data collectors: a demo's per-kind caches of shared resources (pictures, textures, fonts,
// samples, scenes). The first request for a key loads the item; later requests, in any
// letter case, return the same item and count the reference.
#pragma once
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

struct _tCollectorItem {
    std::string key;
    CollectorObject object;  // set by LoadItem
    int references = 0;
    std::vector<std::string> files;  // the loose files read to load it (absolute paths)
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

protected:
    // FreeItem for every item, emptying the list. A subclass whose FreeItem does more than
    // free the object calls this from its destructor, where its override still applies.
    void FreeAllItems();

private:
    int ReleaseAt(size_t index);
    // FreeItem for an item of its own; a lent item only lets go of the object.
    void Dispose(_tCollectorItem& item);
    // The running demo's item for the key when its demo is being reloaded and may lend it.
    _tCollectorItem* Lendable(const char* key) const;

    std::vector<std::unique_ptr<_tCollectorItem>> items;  // in order of first request
};
