/*
 * Implements the drawer. beginFrame takes the imported device, begins the scene and sets the
 * frame's default render states. submit and submitTriangles then either hand polygons straight to
 * their material or append them to a queue of transparent polygons, which flushTransparent draws
 * with depth writes off. A queue entry holds only a material, a vertex count and an offset into
 * one shared vertex array, and consecutive entries lie back to back there, so a run of triangles
 * of one material can be drawn in one call. endFrame turns solid fill and fog off again before the
 * scene ends.
 */
#include "engine3d/draw/drawer3d.h"

#include <algorithm>

#include "engine3d/draw/imports.h"
#include "engine3d/draw/material.h"

using namespace render;

namespace {

// Copies the used vertices only: a queued triangle moves 3 of the 8 slots.
void CopyPolygon(const _tScreenPolygon& from, _tScreenPolygon& to) {
    to.count = from.count;
    to.material = from.material;
    // Bounded by both counts, so a count above kMaxPolygonVertices copies no more than the array
    // holds.
    for (i32 i = 0; i < from.count && i < kMaxPolygonVertices; i++) to.vertices[i] = from.vertices[i];
}

// True only when the device answers D3D_OK.
bool Set(Device3D* device, RenderState state, u32 value) { return device->SetRenderState(state, value) == D3D_OK; }

}  // namespace

_tStateCache& StateCache() {
    // A function-local static: every drawer and material shares this one record, created on first
    // use.
    static _tStateCache cache;
    return cache;
}

// A default record marks every state unknown (-1, kUnknownTexture), so the next apply sets all of
// them on the device.
void ResetStateCache() { StateCache() = _tStateCache{}; }

c3Ddrawer::c3Ddrawer(int capacity)
    : device(Imported3DDevice()), queueCapacity(capacity > 0 ? capacity : 1) {}

c3Ddrawer::~c3Ddrawer() = default;

u32 c3Ddrawer::DepthMode() { return Imported3DWBuffer() ? D3DZB_USEW : D3DZB_TRUE; }

int c3Ddrawer::setWireframe(int flag) {
    // The flag is kept even when there is no device or the call fails, and beginFrame applies it
    // again.
    wireframe = flag != 0;
    return device && Set(device, D3DRENDERSTATE_FILLMODE, wireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
}

int c3Ddrawer::getWireframe() const { return wireframe; }

int c3Ddrawer::beginFrame() {
    queueCount = 0;
    drawnFlag = 0;
    lastQueued = 0;
    fogStart = 0.0f;
    fogEnd = 1.0f;
    fogEnabled = 0;
    // Fetched again at every frame start, so a device imported after construction is used from
    // then on.
    device = Imported3DDevice();
    // Without a device, or when BeginScene fails, no state is set and 0 is returned.
    if (!device || device->BeginScene() != D3D_OK) return 0;
    const u32 filter = Imported3DFiltering() ? D3DFILTER_LINEAR : D3DFILTER_NEAREST;
    const struct {
        RenderState state;
        u32 value;
    } states[] = {
        {D3DRENDERSTATE_ZENABLE, DepthMode()},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 1},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRENDERSTATE_ZWRITEENABLE, 1},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA},
        {D3DRENDERSTATE_TEXTUREMAG, filter},
        {D3DRENDERSTATE_TEXTUREMIN, filter},
        {D3DRENDERSTATE_FOGENABLE, 0},
    };
    // Stops at the first failing state; the rest, the cache reset and the fill mode are then
    // skipped.
    for (const auto& s : states)
        if (!Set(device, s.state, s.value)) return 0;
    // These states were set directly, not through the materials, so the cached shade, cull, blend
    // and texture may no longer match the device.
    ResetStateCache();
    return setWireframe(wireframe);
}

int c3Ddrawer::endFrame() {
    // The queue is emptied without drawing: polygons not flushed before endFrame are dropped.
    queueCount = 0;
    // The other commands draw filled triangles; the flag waits for the next beginFrame.
    if (!device || !Set(device, D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID) ||
        !Set(device, D3DRENDERSTATE_FOGENABLE, 0))
        return 0;
    return device->EndScene() == D3D_OK;
}

int c3Ddrawer::flushTransparent() {
    if (queueCount == 0) return 1;
    if (!device) {
        // Without a device the queued polygons are dropped.
        queueCount = 0;
        return 0;
    }
    // Transparent polygons are tested against the depth of everything opaque but do not
    // hide each other.
    int ok = Set(device, D3DRENDERSTATE_ZWRITEENABLE, 0) && Set(device, D3DRENDERSTATE_ZENABLE, DepthMode());
    // Not the immediate record: a full queue is flushed while that may wait to be queued.
    _tScreenPolygon polygon;
    for (i32 i = 0; ok && i < queueCount;) {
        const QueuedPolygon& queued = queue[size_t(i)];
        // Example: queue entries triangle A, triangle A, triangle B, quad A give a run of 2 for A,
        // a run of 1 for B, then the quad through drawPolygon.
        if (queued.count == 3) {
            // A run of triangles of one material lies one after the other in queueVertices.
            i32 run = 1;
            // A run may rely on adjacency because enqueue and enqueueTriangles always place an
            // entry right after the previous one's vertices.
            while (i + run < queueCount && queue[size_t(i + run)].count == 3 &&
                   queue[size_t(i + run)].material == queued.material)
                run++;
            ok = queued.material->drawTriangles(*this, &queueVertices[queued.first], run, culling == 0);
            i += run;
            continue;
        }
        polygon.count = queued.count;
        polygon.material = queued.material;
        // Copied into a local record because drawPolygon may rewrite vertex alpha and texture
        // coordinates.
        std::copy_n(&queueVertices[queued.first], queued.count, polygon.vertices);
        ok = polygon.material->drawPolygon(*this, polygon, culling == 0);
        i++;
    }
    queueCount = 0;
    // Depth writes are turned back on even after a failed draw; the result needs both to succeed.
    return Set(device, D3DRENDERSTATE_ZWRITEENABLE, 1) && ok;
}

int c3Ddrawer::submit(const _tScreenPolygon& polygon, bool transparent) {
    // Nothing to draw counts as success and leaves drawnFlag and lastQueued unchanged.
    if (!polygon.material || polygon.count <= 0) return 1;
    drawnFlag = 1;
    lastQueued = transparent;
    if (transparent) return enqueue(polygon.material, polygon.vertices, polygon.count);
    // Opaque polygons are drawn from immediate, whose vertices drawPolygon may rewrite; the
    // caller's record is left untouched.
    if (&polygon != &immediate) CopyPolygon(polygon, immediate);
    return immediate.material->drawPolygon(*this, immediate, culling == 0);
}

int c3Ddrawer::submitTriangles(cMaterial* material, const render::TLVertex* vertices, int triangles, bool transparent) {
    if (!material || triangles <= 0) return 1;
    drawnFlag = 1;
    lastQueued = transparent;
    if (!transparent) return material->drawTriangles(*this, vertices, triangles, culling == 0);
    return enqueueTriangles(material, vertices, triangles);
}

int c3Ddrawer::enqueue(cMaterial* material, const render::TLVertex* vertices, i32 count) {
    // When that flush fails, the polygon is not queued and 0 is returned.
    if (queueCount >= queueCapacity && !flushTransparent()) return 0;
    // The queue grows to what the scene needs: most views queue few polygons or none.
    const QueuedPolygon* last = queueCount > 0 ? &queue[size_t(queueCount - 1)] : nullptr;
    // Right after the last entry's vertices; after a flush the offsets start again at 0.
    const size_t first = last ? last->first + size_t(last->count) : 0;
    // Drawing takes no more vertices than a polygon record holds.
    count = std::min(count, kMaxPolygonVertices);
    // Both vectors only grow, so after the first frames no allocation is usually needed.
    if (queueVertices.size() < first + size_t(count)) queueVertices.resize(first + size_t(count));
    if (size_t(queueCount) == queue.size()) queue.emplace_back();
    queue[size_t(queueCount++)] = {material, count, first};
    std::copy_n(vertices, count, &queueVertices[first]);
    return 1;
}

int c3Ddrawer::enqueueTriangles(cMaterial* material, const render::TLVertex* vertices, int triangles) {
    while (triangles > 0) {
        if (queueCount >= queueCapacity && !flushTransparent()) return 0;
        // Example: capacity 4 with 2 queued and 5 triangles: n is 2 and fills the queue; the next
        // pass flushes it and n is 3.
        const i32 n = std::min(triangles, queueCapacity - queueCount);
        const QueuedPolygon* last = queueCount > 0 ? &queue[size_t(queueCount - 1)] : nullptr;
        const size_t first = last ? last->first + size_t(last->count) : 0;
        if (queueVertices.size() < first + 3 * size_t(n)) queueVertices.resize(first + 3 * size_t(n));
        if (queue.size() < size_t(queueCount + n)) queue.resize(size_t(queueCount + n));
        for (i32 t = 0; t < n; t++) queue[size_t(queueCount + t)] = {material, 3, first + 3 * size_t(t)};
        // The n triangles are copied in one block, matching the n entries just written with
        // offsets 3 apart.
        std::copy_n(vertices, 3 * n, &queueVertices[first]);
        queueCount += n;
        vertices += 3 * n;
        triangles -= n;
    }
    return 1;
}
