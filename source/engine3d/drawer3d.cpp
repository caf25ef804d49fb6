/*
 * Holds the process-wide render-state cache, which ResetStateCache replaces with a default one,
 * and the base drawer, whose frame, flush and submit steps do nothing and return 1.
 */
#include "engine3d/drawer3d.h"

_tStateCache& StateCache() {
    static _tStateCache cache;
    return cache;
}

void ResetStateCache() { StateCache() = _tStateCache{}; }

// A capacity of zero or less becomes 1, so the queue has at least one slot.
c3Ddrawer::c3Ddrawer(int capacity) : queueCapacity(capacity > 0 ? capacity : 1), queue(size_t(queueCapacity)) {}

c3Ddrawer::~c3Ddrawer() = default;

int c3Ddrawer::setWireframe(int flag) {
    wireframe = flag != 0;
    return 1;
}

int c3Ddrawer::getWireframe() const { return wireframe; }

int c3Ddrawer::beginFrame() { return 1; }

int c3Ddrawer::endFrame() { return 1; }

int c3Ddrawer::flushTransparent() { return 1; }

int c3Ddrawer::submit(const _tScreenPolygon&, bool) { return 1; }
