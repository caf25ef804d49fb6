// A scene file: the node tree, the materials, and the cameras and lights found in the tree.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/types.h"
#include "engine3d/draw/material.h"
#include "engine3d/model/object3d.h"

class c3Dfile {
public:
    c3Dfile() = default;
    virtual ~c3Dfile() = default;
    c3Dfile(const c3Dfile&) = delete;
    c3Dfile& operator=(const c3Dfile&) = delete;

    // Deletes the tree and every material, empties the lists.
    virtual void clear();
    // The base reads nothing: it clears and fails.
    virtual int load(const char* fileName);
    // Depth first: a node, then its sibling chain, then its child subtree. Names compare
    // without regard to ASCII letter case.
    virtual c3Dobject* findObject(const char* objectName) const;
    // The same lookup over first, its chain and their subtrees.
    static c3Dobject* findObjectIn(c3Dobject* first, const char* objectName);
    virtual c3Dobject* findObjectBySerial(i32 objectSerial) const;
    virtual cMaterial* findMaterial(const char* materialName) const;
    virtual cMaterial* findMaterialBySerial(i32 materialSerial) const;
    // Clears destination, then gives it copies of the tree and the materials, its own
    // default material, cameras and lights (found by serial), and links the copied tree.
    virtual int copyInto(c3Dfile& destination) const;
    virtual std::unique_ptr<c3Dfile> clone() const;
    // copyInto, but every copied node and material takes a new serial, so that one file can
    // hold several copies of a scene and still find each copy's own nodes by serial.
    int copyRenumbered(c3Dfile& destination) const;

    // Every mesh's flat, smooth and environment-mapped flags from its faces' materials.
    void setShadingFlags();
    // Every node of the tree, in the order of findObject.
    void forEachNode(const std::function<void(c3Dobject&)>& visit) const;
    // Puts material in place of the one of the same name (ASCII case-insensitive), pointing
    // the meshes that used that one at it, or appends it. True when it replaced one. The replacement takes
    // the serial of the one it replaces, so nodes that link to materials by serial follow it.
    bool putMaterial(std::unique_ptr<cMaterial> material);
    // The tree to the logbook, one name a line: roots indented by 2, children 2 deeper, a child
    // subtree before the next sibling.
    void traceTree() const;

    std::string name;
    i32 reserved = 0;
    std::unique_ptr<c3Dobject> root;  // the first top-level node; the others are its chain
    std::vector<std::unique_ptr<cMaterial>> materials;
    cMaterial* defaultMaterial = nullptr;
    std::vector<c3Dobject*> cameras;  // nodes of the tree, not owned
    std::vector<c3Dobject*> lights;
    i32 frameCount = 0;

private:
    int copyTree(c3Dfile& destination, bool renumber) const;

    // While copyInto links a copied tree: every node and material by serial, so that a scene
    // with many cameras, spot lights or materials copies in linear time.
    const std::unordered_map<i32, c3Dobject*>* objectsBySerial = nullptr;
    const std::unordered_map<i32, cMaterial*>* materialsBySerial = nullptr;
};
