/*
 * Keeps the named records of the 3DS editor data. Meshes and cameras are appended and indexed by
 * their lower-cased name, so lookups ignore case. Lights are only appended and cannot be looked
 * up. The records live in unique_ptrs, so the references and index pointers stay valid as the
 * lists grow.
 */
#include "engine3d/loaders/editor3ds.h"

#include "base/strutil.h"

namespace {

// Appends a record and indexes it by its folded name unless an earlier one has that name.
template <typename Record>
Record& Add(std::vector<std::unique_ptr<Record>>& list, std::unordered_map<std::string, Record*>& index,
            const std::string& name) {
    list.push_back(std::make_unique<Record>());
    list.back()->name = name;
    // emplace keeps an existing entry, so after box a later Box is listed but lookups still find
    // the first.
    index.emplace(AsciiLowerCopy(name), list.back().get());
    return *list.back();
}

template <typename Record>
const Record* Find(const std::unordered_map<std::string, Record*>& index, const std::string& name) {
    // The name is folded the same way as when it was indexed.
    auto found = index.find(AsciiLowerCopy(name));
    return found == index.end() ? nullptr : found->second;
}

}  // namespace

_t3DSLmesh& c3DSLdata::addMesh(const std::string& name) { return Add(meshes, meshIndex, name); }
_t3DSLcamera& c3DSLdata::addCamera(const std::string& name) { return Add(cameras, cameraIndex, name); }

_t3DSLlight& c3DSLdata::addLight(const std::string& name) {
    lights.push_back(std::make_unique<_t3DSLlight>());
    lights.back()->name = name;
    return *lights.back();
}

const _t3DSLmesh* c3DSLdata::findMesh(const std::string& name) const { return Find(meshIndex, name); }
const _t3DSLcamera* c3DSLdata::findCamera(const std::string& name) const { return Find(cameraIndex, name); }
