// The scene tree: nodes of class c3Dobject and its subclasses, each with up to ten keyframe
// tracks. Every frame the tree is updated at a time, transformed by the viewer matrix, lit and
// drawn. Sibling chains are walked in loops and children nest at most kMaxNodeDepth deep, so
// that no file can make a walk overflow the stack.
#pragma once
#include <memory>
#include <string>

#include "anim/interpolators.h"
#include "base/types.h"
#include "engine3d/draw/vector3d.h"

class c3Dfile;
class c3Dmesh;
class c3Dprojector;

constexpr int kMaxNodeDepth = 256;

// objectType
enum : i32 {
    k3DDummy = 0,
    k3DMesh = 1,
    k3DLight = 2,
    k3DCamera = 3,
    k3DTarget = 4,
    k3DParticles = 5,
};

// nodeKind of the nodes the 3DS loader makes
enum : i32 {
    k3DSTarget = 1,
    k3DSMesh = 2,
    k3DSDummy = 3,
    k3DSCamera = 4,
    k3DSAmbientLight = 5,
    k3DSOmniLight = 6,
    k3DSSpotLight = 7,
};

class c3Dobject {
public:
    c3Dobject();
    virtual ~c3Dobject();
    c3Dobject(const c3Dobject&) = delete;
    c3Dobject& operator=(const c3Dobject&) = delete;

    // This node's state for the time (the children are not touched); 1 ok, 0 failed.
    virtual int update(float time, float a, float b, float c);
    // The time this node's child subtree is updated at.
    virtual float childTime(float time) const { return time; }
    // viewMatrix := viewer x worldMatrix.
    virtual void transform(const _tMatrix& viewer);
    // Draws this node alone; the base has nothing to draw.
    virtual int draw(c3Dprojector* projector);
    // A copy of this node alone (no parent, sibling or child): same class, serial, fields
    // and cloned tracks.
    virtual std::unique_ptr<c3Dobject> clone() const;
    // Stores the owner and resolves what this node points at in the owner's tree.
    virtual void link(c3Dfile* owner);

    // The tree walks: this node, its child subtree, then the rest of its sibling chain.
    // update stops with 0 at the first failure (or a tree nested too deeply).
    int updateTree(float time, float a, float b, float c, int depth = 0);
    void transformTree(const _tMatrix& viewer, int depth = 0);
    // With recurse, a node draws after its child subtree and the rest of its sibling chain;
    // without, this node alone, unless a node above it is hidden. A node hidden by its hide track or by the hide subcommand
    // (isShown) is skipped with its children; the nodes after it still draw. 0 at the first
    // failure (or a tree nested too deeply).
    int drawTree(c3Dprojector* projector, int recurse, int depth = 0);
    // Parents and owner for this node's chain and everything below; the chain's parent is
    // this node's parent.
    void linkTree(c3Dfile* owner, int depth = 0);
    // Copies of this node, its child subtree and the rest of its chain; null when nested
    // too deeply.
    std::unique_ptr<c3Dobject> cloneTree(int depth = 0) const;
    // Appends node at the end of this node's sibling chain.
    void appendSibling(std::unique_ptr<c3Dobject> node);
    void appendChild(std::unique_ptr<c3Dobject> node);
    // Neither the hide track nor the hide subcommand hides the node.
    bool isShown() const { return !hidden && extra[0] != 0; }
    // Neither the node nor any node above it is hidden.
    bool isShownInTree() const;

    std::string name;
    c3Dobject* parent = nullptr;
    std::unique_ptr<c3Dobject> next;
    std::unique_ptr<c3Dobject> child;
    i32 reserved = 0;
    c3Dfile* owner = nullptr;
    i32 objectType = k3DDummy;
    i32 hidden = 0;
    i32 serial;
    // extra[0] is the shown flag of the show and hide subcommands (1, as constructed, or 0),
    // extra[1] the hierarchy number of a node read from a 3DS file.
    i32 extra[8] = {1};
    _tMatrix worldMatrix;    // object to world, pivot offset included
    _tMatrix inverseWorld;   // affine inverse of worldMatrix
    _tMatrix viewMatrix;     // viewer x worldMatrix
    _tMatrix frameMatrix;    // object to world without the pivot: what children inherit
    std::unique_ptr<cView3Di_position> positionTrack;
    std::unique_ptr<cView3Di_rotation> rotationTrack;
    std::unique_ptr<cView3Di_position> scaleTrack;
    std::unique_ptr<cView3Di_position> fovTrack;
    std::unique_ptr<cView3Di_position> rollTrack;
    std::unique_ptr<cView3Di_position> colorTrack;
    std::unique_ptr<cView3Di_position> hotspotTrack;
    std::unique_ptr<cView3Di_position> falloffTrack;
    std::unique_ptr<cView3Di_enum> hideTrack;
    std::unique_ptr<cView3Dinterpolator> morphTrack;
    i32 nodeKind = 0;

protected:
    void copyTo(c3Dobject& to) const;
};

class c3Dcamera : public c3Dobject {
public:
    c3Dcamera();
    std::unique_ptr<c3Dobject> clone() const override;
    // Fills the projector from the camera; the base camera sets nothing.
    virtual void setup(c3Dprojector* projector);

    float nearPlane = 0.0f;
    float farPlane = 1000.0f;

protected:
    void copyCameraTo(c3Dcamera& to) const;
};

class c3Dlight : public c3Dobject {
public:
    c3Dlight();
    std::unique_ptr<c3Dobject> clone() const override;
    // Adds this light to the mesh's face and vertex accumulators; the base light adds nothing.
    virtual void illuminate(c3Dmesh& mesh);
};

class c3Dtarget : public c3Dobject {
public:
    c3Dtarget();
    std::unique_ptr<c3Dobject> clone() const override;
};

// Re-times everything below it: its child subtree is updated at the mapper track's first
// value, its sibling chain at the unchanged time.
class c3Dtime_mapper : public c3Dobject {
public:
    int update(float time, float a, float b, float c) override;
    float childTime(float time) const override;
    std::unique_ptr<c3Dobject> clone() const override;

    std::unique_ptr<cView3Di_position> mapperTrack;
};
