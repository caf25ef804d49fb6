/*
 * Implements the scene file: clearing, lookups by name and serial, replacing materials, copying
 * with or without new serials, and logging the tree. The tree walks go through FindNode, an
 * explicit-stack search; a predicate that always returns false makes it visit every node. copyTree
 * clones the tree and the materials and builds local maps from serial to copy. It points
 * objectsBySerial and materialsBySerial at those maps while linkTree runs, so the find-by-serial
 * calls made while linking (c3Dmesh::link, for one) use the maps, and it resets both pointers
 * before the maps go out of scope.
 */
#include "engine3d/model/file3d.h"

#include <functional>
#include <new>

#include "base/strutil.h"
#include "engine3d/draw/imports.h"
#include "engine3d/draw/serial.h"
#include "engine3d/model/mesh3d.h"

namespace {

// The lookup order: a node, then its sibling chain, then its child subtree, with an explicit
// stack so that neither long chains nor deep trees use the call stack.
c3Dobject* FindNode(c3Dobject* first, const std::function<bool(c3Dobject&)>& matches) {
    std::vector<c3Dobject*> pending;
    if (first) pending.push_back(first);
    while (!pending.empty()) {
        // child is pushed before next, so next is popped first. Example: A with next B and child
        // A1 is visited as A, B, B's subtree, then A1.
        c3Dobject* node = pending.back();
        pending.pop_back();
        // The first node in that order that matches is returned.
        if (matches(*node)) return node;
        if (node->child) pending.push_back(node->child.get());
        if (node->next) pending.push_back(node->next.get());
    }
    return nullptr;
}

}  // namespace

void c3Dfile::clear() {
    cameras.clear();
    lights.clear();
    // The tree goes before the materials its faces point at, and defaultMaterial is dropped with
    // them.
    root.reset();
    defaultMaterial = nullptr;
    materials.clear();
    frameCount = 0;
}

void c3Dfile::forEachNode(const std::function<void(c3Dobject&)>& visit) const {
    FindNode(root.get(), [&](c3Dobject& node) {
        visit(node);
        // Returning false keeps the search going, so every node is visited.
        return false;
    });
}

bool c3Dfile::putMaterial(std::unique_ptr<cMaterial> material) {
    for (std::unique_ptr<cMaterial>& old : materials) {
        // material must not be null: its name is read before any check.
        if (!StrIEq(old->name, material->name)) continue;
        forEachNode([&](c3Dobject& node) {
            // Meshes are pointed at the new material before the assignment below frees the old
            // one.
            if (auto* mesh = dynamic_cast<c3Dmesh*>(&node)) mesh->replaceMaterial(old.get(), material.get());
        });
        if (defaultMaterial == old.get()) defaultMaterial = material.get();
        material->serial = old->serial;
        old = std::move(material);
        return true;
    }
    // With no name match the material is appended with its own serial, and the result is false.
    materials.push_back(std::move(material));
    return false;
}

int c3Dfile::load(const char*) {
    clear();
    return 0;
}

c3Dobject* c3Dfile::findObject(const char* objectName) const { return findObjectIn(root.get(), objectName); }

c3Dobject* c3Dfile::findObjectIn(c3Dobject* first, const char* objectName) {
    if (!objectName) return nullptr;
    // A null name finds nothing.
    return FindNode(first, [objectName](c3Dobject& node) { return StrIEq(node.name, objectName); });
}

c3Dobject* c3Dfile::findObjectBySerial(i32 objectSerial) const {
    // The maps exist only while copyTree links a copy; at any other time this falls back to a tree
    // search.
    if (objectsBySerial) {
        auto found = objectsBySerial->find(objectSerial);
        return found == objectsBySerial->end() ? nullptr : found->second;
    }
    return FindNode(root.get(), [objectSerial](c3Dobject& node) { return node.serial == objectSerial; });
}

cMaterial* c3Dfile::findMaterial(const char* materialName) const {
    if (!materialName) return nullptr;
    for (const auto& material : materials)
        if (StrIEq(material->name, materialName)) return material.get();
    return nullptr;
}

cMaterial* c3Dfile::findMaterialBySerial(i32 materialSerial) const {
    if (materialsBySerial) {
        auto found = materialsBySerial->find(materialSerial);
        return found == materialsBySerial->end() ? nullptr : found->second;
    }
    for (const auto& material : materials)
        if (material->serial == materialSerial) return material.get();
    return nullptr;
}

int c3Dfile::copyInto(c3Dfile& destination) const { return copyTree(destination, false); }

int c3Dfile::copyRenumbered(c3Dfile& destination) const { return copyTree(destination, true); }

int c3Dfile::copyTree(c3Dfile& destination, bool renumber) const {
    // Copying onto itself is a no-op that succeeds, since the clear below would otherwise destroy
    // the source.
    if (&destination == this) return 1;
    destination.clear();
    std::unordered_map<i32, c3Dobject*> objects;
    std::unordered_map<i32, cMaterial*> materialsOfCopy;
    try {
        destination.name = name;
        if (root) {
            destination.root = root->cloneTree();
            if (!destination.root) return 0;
        }
        for (const auto& material : materials) {
            destination.materials.push_back(material->clone());
            // With duplicate serials emplace keeps the first material, as the linear search in
            // findMaterialBySerial does.
            materialsOfCopy.emplace(material->serial, destination.materials.back().get());
        }
        // The first node of each serial in lookup order, as findObjectBySerial finds it.
        FindNode(destination.root.get(), [&objects](c3Dobject& node) {
            objects.emplace(node.serial, &node);
            return false;
        });
    } catch (const std::bad_alloc&) {
        destination.clear();
        return 0;
    }
    // The maps keep the old serials as keys: the link below still finds each copy by the
    // serial its source pointed at, and the copies take the new ones.
    if (renumber) {
        // Renumbering happens after the maps are built, so the maps stay keyed by the source's
        // serials.
        destination.forEachNode([](c3Dobject& node) { node.serial = TakeSerial(); });
        for (const auto& material : destination.materials) material->serial = TakeSerial();
    }
    destination.objectsBySerial = &objects;
    destination.materialsBySerial = &materialsOfCopy;
    // The default is found through the map by the source's serial, so the copy's default is one of
    // its own materials.
    if (defaultMaterial) destination.defaultMaterial = destination.findMaterialBySerial(defaultMaterial->serial);
    try {
        for (const c3Dobject* camera : cameras)
            if (c3Dobject* copy = destination.findObjectBySerial(camera->serial)) destination.cameras.push_back(copy);
        for (const c3Dobject* light : lights)
            if (c3Dobject* copy = destination.findObjectBySerial(light->serial)) destination.lights.push_back(copy);
    } catch (const std::bad_alloc&) {
        // The pointers are reset before returning because they point at locals of this function.
        destination.objectsBySerial = nullptr;
        destination.materialsBySerial = nullptr;
        destination.clear();
        return 0;
    }
    destination.frameCount = frameCount;
    if (destination.root) {
        // The root is detached from any parent before linkTree links each node to destination
        // while the maps are active.
        destination.root->parent = nullptr;
        destination.root->linkTree(&destination);
    }
    destination.objectsBySerial = nullptr;
    destination.materialsBySerial = nullptr;
    return 1;
}

std::unique_ptr<c3Dfile> c3Dfile::clone() const {
    auto copy = std::make_unique<c3Dfile>();
    // A failed copy gives null rather than a partial file.
    if (!copyInto(*copy)) return nullptr;
    return copy;
}

void c3Dfile::setShadingFlags() {
    FindNode(root.get(), [](c3Dobject& node) {
        // The objectType check avoids a dynamic_cast on nodes that are not meshes.
        if (node.objectType == k3DMesh)
            if (auto* mesh = dynamic_cast<c3Dmesh*>(&node)) mesh->setShadingFlags();
        return false;
    });
}

void c3Dfile::traceTree() const {
    std::vector<std::pair<const c3Dobject*, int>> pending;
    // Unlike FindNode, next is pushed before child, so a child subtree is logged before the next
    // sibling. Example: A with child A1 and next B logs A at 2, A1 at 4, then B at 2.
    if (root) pending.push_back({root.get(), 2});
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        // %*s writes depth spaces before the name.
        Log3D()("%*s%s", depth, "", node->name.c_str());
        if (node->next) pending.push_back({node->next.get(), depth});
        if (node->child) pending.push_back({node->child.get(), depth + 2});
    }
}
