// The drawer: opens and closes a 3D frame on the device, draws projected polygons through
// their materials at once or keeps transparent ones in a queue drawn after everything else,
// and the render-state cache the materials share.
#pragma once
#include <vector>

#include "base/types.h"
#include "engine3d/draw/polygon3d.h"
#include "render/render3d.h"

class c3Ddrawer {
public:
    // The queue holds at most queueCapacity transparent polygons per flush.
    explicit c3Ddrawer(int queueCapacity);
    virtual ~c3Ddrawer();
    c3Ddrawer(const c3Ddrawer&) = delete;
    c3Ddrawer& operator=(const c3Ddrawer&) = delete;

    // Fill mode wireframe (non-zero) or solid, set on the device at once; 0 when it fails.
    virtual int setWireframe(int flag);
    virtual int getWireframe() const;
    // Takes the imported device; then scene begin and the frame's default states,
    // fog off, the state cache reset, the fill mode of the wireframe flag.
    virtual int beginFrame();
    // Filled triangles and fog off again for what draws after the frame; scene end.
    virtual int endFrame();
    // Draws the queued polygons in queue order without writing depth, then empties the queue.
    virtual int flushTransparent();

    // The projector's output: drawn at once through its material, or appended to the queue
    // when transparent (a full queue is flushed first, so no polygon is lost). 0 when drawing
    // fails. Polygons without a material are not drawn. Passing the immediate record itself
    // saves a copy.
    int submit(const _tScreenPolygon& polygon, bool transparent);
    // Triangles of the material, three vertices each one after the other, as submit would
    // each: the opaque ones reach the device in one call.
    int submitTriangles(cMaterial* material, const render::TLVertex* vertices, int triangles, bool transparent);
    // The depth test the frame uses: w-buffer when the player allows it, else z-buffer.
    static u32 DepthMode();

    // The screen window the device draws into (the device's own: a copy could disagree).
    const render::Viewport& viewport() const { return device->GetViewport(); }

    // What the frame draws with, kept from the imports at construction and at every frame
    // start: materials, projector, nodes and particles ask the drawer for it.
    render::Device3D* device = nullptr;

    // The queue: each polygon's material and vertex count, its vertices one after the other
    // in queueVertices (a queued triangle takes the room of its 3 vertices, not of a whole
    // polygon record). Both keep their room from frame to frame.
    struct QueuedPolygon {
        cMaterial* material;
        i32 count;
        size_t first;  // in queueVertices
    };
    i32 queueCount = 0;
    i32 queueCapacity;
    std::vector<QueuedPolygon> queue;
    std::vector<render::TLVertex> queueVertices;
    _tScreenPolygon immediate;
    i32 drawnFlag = 0;   // the projector has output a polygon
    i32 lastQueued = 0;  // and it went to the queue
    i32 wireframe = 0;
    // Vertex fog: the factor is 255 at or before fogStart and 0 at or after fogEnd, linear in
    // the projected depth between.
    float fogStart = 0.0f;
    float fogEnd = 1.0f;
    i32 fogEnabled = 0;
    // The culling subcommand's last value: 0 also turns the device's culling off.
    i32 culling = 1;

private:
    // Appends a polygon to the queue, flushing a full one first; 0 when that fails.
    int enqueue(cMaterial* material, const render::TLVertex* vertices, i32 count);
    // The same for triangles, three vertices each one after the other, as many at once as
    // the queue has room for.
    int enqueueTriangles(cMaterial* material, const render::TLVertex* vertices, int triangles);
};

// Makes the next material apply set shade mode, cull mode, blend and texture again. Run at
// every frame start and after a command changed device state behind the materials' back.
void ResetStateCache();

// The cache's texture when it is unknown: the address of no device texture.
inline const char kUnknownTextureTag = 0;
inline const void* const kUnknownTexture = &kUnknownTextureTag;

// The last states the materials set on the device; -1 (texture: kUnknownTexture) when unknown.
// shadeMode and cullMode hold the device values, blendMode the material's transparency mode.
struct _tStateCache {
    i32 shadeMode = -1;
    i32 cullMode = -1;
    i32 blendMode = -1;
    const void* texture = kUnknownTexture;
};
_tStateCache& StateCache();
