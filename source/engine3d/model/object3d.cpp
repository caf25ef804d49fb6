/*
 * Holds the scene tree's shared behaviour. update evaluates a node's tracks at a time and builds
 * two matrices: worldMatrix, which includes a mesh's pivot offset, and frameMatrix, which is what
 * children inherit. The tree walks loop along sibling chains and recurse into children, and each
 * stops at kMaxNodeDepth. drawTree orders drawing through the projector's drawStack. clone and
 * copyTo copy single nodes, cloneTree copies whole chains, and linkTree then sets parents and
 * owners.
 */
#include "engine3d/model/object3d.h"

#include "engine3d/draw/projector3d.h"
#include "engine3d/draw/serial.h"
#include "engine3d/model/mesh3d.h"

namespace {

// The first three values of a vector track; false when it has fewer.
bool Vector3Of(const cView3Di_position* track, float out[3]) {
    if (!track || track->values.size() < 3) return false;
    for (int i = 0; i < 3; i++) out[i] = track->values[size_t(i)];
    return true;
}

void EvaluateIf(cView3Dinterpolator* track, float time) {
    if (track) track->Evaluate(time);
}

}  // namespace

// Each new node takes a fresh serial; copyTo then overwrites it with the source's serial, so a
// clone keeps the original's.
c3Dobject::c3Dobject()
    : serial(TakeSerial()),
      worldMatrix(MatrixIdentity()),
      inverseWorld(MatrixIdentity()),
      viewMatrix(MatrixIdentity()),
      frameMatrix(MatrixIdentity()) {}

c3Dobject::~c3Dobject() {
    // The sibling chain is freed in a loop: each node leaves with its next pointer emptied.
    std::unique_ptr<c3Dobject> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
}

int c3Dobject::update(float time, float, float, float) {
    EvaluateIf(positionTrack.get(), time);
    EvaluateIf(rotationTrack.get(), time);
    EvaluateIf(scaleTrack.get(), time);
    // hidden is recomputed every update; any nonzero hide value hides the node.
    hidden = 0;
    if (hideTrack) {
        hideTrack->Evaluate(time);
        if (hideTrack->value != 0) hidden = 1;
    }
    // A hidden node skips these tracks, so they keep their last values, including the morphed
    // vertices.
    if (!hidden) {
        EvaluateIf(fovTrack.get(), time);
        EvaluateIf(rollTrack.get(), time);
        EvaluateIf(colorTrack.get(), time);
        EvaluateIf(hotspotTrack.get(), time);
        EvaluateIf(falloffTrack.get(), time);
        EvaluateIf(morphTrack.get(), time);
    }

    // The order is scale, then the pivot offset (mesh only), rotation, translation and the
    // parent's frame. With scale 2 and pivot x = 1, world x = 2x - 2, so the pivot lands at the
    // origin before rotating.
    _tMatrix world = MatrixIdentity();
    _tMatrix frame = MatrixIdentity();
    float v[3];
    // Without three scale values the scale stays 1.
    if (Vector3Of(scaleTrack.get(), v))
        for (int i = 0; i < 3; i++) world.m[i][i] = frame.m[i][i] = v[i];
    // The pivot offset is scaled by the already set diagonal, and frame leaves it out.
    if (objectType == k3DMesh) {
        // The pivot goes to the origin after scaling; children do not see it.
        if (const auto* mesh = dynamic_cast<const c3Dmesh*>(this))
            for (int i = 0; i < 3; i++) world.m[i][3] = -mesh->pivot[i] * world.m[i][i];
    }
    if (rotationTrack) {
        _tMatrix r;
        // The rotation track's matrix is read as 16 floats, row by row.
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) r.m[i][j] = rotationTrack->matrix[i * 4 + j];
        world = MatrixMultiply(r, world);
        frame = MatrixMultiply(r, frame);
    }
    if (Vector3Of(positionTrack.get(), v)) {
        for (int i = 0; i < 3; i++) {
            world.m[i][3] += v[i];
            frame.m[i][3] += v[i];
        }
    }
    // The parent's frameMatrix is used, so a parent's pivot never shifts its children.
    if (parent) {
        world = MatrixMultiply(parent->frameMatrix, world);
        frame = MatrixMultiply(parent->frameMatrix, frame);
    }
    worldMatrix = world;
    frameMatrix = frame;
    // Lights use this inverse to bring world positions into the node's object space.
    inverseWorld = MatrixAffineInverse(worldMatrix);
    return 1;
}

void c3Dobject::transform(const _tMatrix& viewer) { viewMatrix = MatrixMultiply(viewer, worldMatrix); }

int c3Dobject::draw(c3Dprojector*) { return 1; }

void c3Dobject::copyTo(c3Dobject& to) const {
    to.name = name;
    to.reserved = reserved;
    // The owner pointer is copied; parent, next and child are not, and linkTree sets them for a
    // copied tree.
    to.owner = owner;
    to.objectType = objectType;
    to.hidden = hidden;
    to.serial = serial;
    for (int i = 0; i < 8; i++) to.extra[i] = extra[i];
    to.worldMatrix = worldMatrix;
    to.inverseWorld = inverseWorld;
    to.viewMatrix = viewMatrix;
    to.frameMatrix = frameMatrix;
    to.positionTrack = CloneTrack(positionTrack);
    to.rotationTrack = CloneTrack(rotationTrack);
    to.scaleTrack = CloneTrack(scaleTrack);
    to.fovTrack = CloneTrack(fovTrack);
    to.rollTrack = CloneTrack(rollTrack);
    to.colorTrack = CloneTrack(colorTrack);
    to.hotspotTrack = CloneTrack(hotspotTrack);
    to.falloffTrack = CloneTrack(falloffTrack);
    to.hideTrack = CloneTrack(hideTrack);
    to.morphTrack = CloneTrack(morphTrack);
    to.nodeKind = nodeKind;
}

std::unique_ptr<c3Dobject> c3Dobject::clone() const {
    auto copy = std::make_unique<c3Dobject>();
    copyTo(*copy);
    return copy;
}

void c3Dobject::link(c3Dfile* newOwner) { owner = newOwner; }

int c3Dobject::updateTree(float time, float a, float b, float c, int depth) {
    // A tree nested too deeply fails the whole update.
    if (depth >= kMaxNodeDepth) return 0;
    for (c3Dobject* node = this; node; node = node->next.get()) {
        if (!node->update(time, a, b, c)) return 0;
        // The child subtree gets childTime, so a time mapper re-times only what lies below it.
        if (node->child && !node->child->updateTree(node->childTime(time), a, b, c, depth + 1)) return 0;
    }
    return 1;
}

void c3Dobject::transformTree(const _tMatrix& viewer, int depth) {
    if (depth >= kMaxNodeDepth) return;
    for (c3Dobject* node = this; node; node = node->next.get()) {
        node->transform(viewer);
        if (node->child) node->child->transformTree(viewer, depth + 1);
    }
}

bool c3Dobject::isShownInTree() const {
    int depth = 0;
    // Walks up at most kMaxNodeDepth + 1 nodes, so a parent loop cannot hang.
    for (const c3Dobject* node = this; node && depth <= kMaxNodeDepth; node = node->parent, depth++)
        if (!node->isShown()) return false;
    return true;
}

int c3Dobject::drawTree(c3Dprojector* projector, int recurse, int depth) {
    if (!projector || depth >= kMaxNodeDepth) return 0;
    // Without recurse only this node draws, and only if nothing above it is hidden; a hidden node
    // counts as success.
    if (!recurse) return isShownInTree() ? draw(projector) : 1;
    // Each node draws after its child subtree and after the rest of its chain: the chain's
    // subtrees first, front to back, then its nodes back to front.
    std::vector<c3Dobject*>& waiting = projector->drawStack;
    // The stack is shared by all nested calls, and each call pops only above its own base. For a
    // chain A, B, C where A has a child, the child subtree draws first, then C, B and A.
    const size_t base = waiting.size();
    int ok = 1;
    for (c3Dobject* node = this; node && ok; node = node->next.get()) {
        if (!node->isShown()) continue;
        if (node->child) ok = node->child->drawTree(projector, recurse, depth + 1);
        waiting.push_back(node);
    }
    while (ok && waiting.size() > base) {
        c3Dobject* node = waiting.back();
        waiting.pop_back();
        ok = node->draw(projector);
    }
    // After a failure, the leftover entries of this call are dropped so that the callers' parts of
    // the stack are intact.
    waiting.resize(base);
    return ok;
}

void c3Dobject::linkTree(c3Dfile* newOwner, int depth) {
    if (depth >= kMaxNodeDepth) return;
    for (c3Dobject* node = this; node; node = node->next.get()) {
        // The head's own parent is taken as correct, and every node in its chain gets the same
        // one.
        node->parent = parent;
        if (node->child) {
            node->child->parent = node;
            node->child->linkTree(newOwner, depth + 1);
        }
        // Each node links after its subtree, so relinks look up a tree whose parents are already
        // set.
        node->link(newOwner);
    }
}

std::unique_ptr<c3Dobject> c3Dobject::cloneTree(int depth) const {
    if (depth >= kMaxNodeDepth) return nullptr;
    std::unique_ptr<c3Dobject> first;
    c3Dobject* last = nullptr;
    for (const c3Dobject* node = this; node; node = node->next.get()) {
        std::unique_ptr<c3Dobject> copy = node->clone();
        if (node->child) {
            copy->child = node->child->cloneTree(depth + 1);
            // One failed child clone fails the whole copy; copies already made are freed by their
            // owners.
            if (!copy->child) return nullptr;
        }
        c3Dobject* added = copy.get();
        if (last)
            last->next = std::move(copy);
        else
            first = std::move(copy);
        last = added;
    }
    return first;
}

void c3Dobject::appendSibling(std::unique_ptr<c3Dobject> node) {
    c3Dobject* last = this;
    while (last->next) last = last->next.get();
    // The new sibling shares this chain's parent.
    node->parent = parent;
    last->next = std::move(node);
}

void c3Dobject::appendChild(std::unique_ptr<c3Dobject> node) {
    // The parent is set first; appendSibling then sets it again from the existing child, whose
    // parent is this node as well.
    node->parent = this;
    if (child)
        child->appendSibling(std::move(node));
    else
        child = std::move(node);
}

c3Dcamera::c3Dcamera() { objectType = k3DCamera; }

void c3Dcamera::copyCameraTo(c3Dcamera& to) const {
    copyTo(to);
    // Above the base copy, only the two planes are copied.
    to.nearPlane = nearPlane;
    to.farPlane = farPlane;
}

std::unique_ptr<c3Dobject> c3Dcamera::clone() const {
    auto copy = std::make_unique<c3Dcamera>();
    copyCameraTo(*copy);
    return copy;
}

void c3Dcamera::setup(c3Dprojector*) {}

c3Dlight::c3Dlight() { objectType = k3DLight; }

std::unique_ptr<c3Dobject> c3Dlight::clone() const {
    auto copy = std::make_unique<c3Dlight>();
    copyTo(*copy);
    return copy;
}

void c3Dlight::illuminate(c3Dmesh&) {}

c3Dtarget::c3Dtarget() { objectType = k3DTarget; }

std::unique_ptr<c3Dobject> c3Dtarget::clone() const {
    auto copy = std::make_unique<c3Dtarget>();
    copyTo(*copy);
    return copy;
}

int c3Dtime_mapper::update(float time, float a, float b, float c) {
    int ok = c3Dobject::update(time, a, b, c);
    // The mapper track is evaluated at this node's own time, after the base update.
    if (mapperTrack) mapperTrack->Evaluate(time);
    return ok;
}

float c3Dtime_mapper::childTime(float time) const {
    // Without a mapper value, the children see the unchanged time.
    return mapperTrack && !mapperTrack->values.empty() ? mapperTrack->values[0] : time;
}

std::unique_ptr<c3Dobject> c3Dtime_mapper::clone() const {
    auto copy = std::make_unique<c3Dtime_mapper>();
    copyTo(*copy);
    copy->mapperTrack = CloneTrack(mapperTrack);
    return copy;
}
