// The 3D engine's contract: the whole of its exchange with the rest of the player, as two
// tables (what it offers, what it asks), and the scene types that cross it. The rest of the
// player includes no other header of the engine.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/material.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/loaders/materialscript.h"
#include "engine3d/model/file3d.h"
#include "engine3d/model/mesh3d.h"
#include "engine3d/model/nodes3ds.h"
#include "engine3d/model/opener3d.h"
#include "render/render3d.h"

// What the engine asks of the player, given once at start. Entries are read when they are
// needed, since the display layer replaces its device on a mode or device change.
struct _t3Dimport {
    render::Device3D* (*device)();  // the device to draw with now, or null
    bool (*filtering)();  // bilinear texture filtering (the renderer counts as hardware)
    bool (*wBuffer)();  // depth tests may use a w-buffer
    void (*log)(const char* format, ...) __attribute__((format(printf, 1, 2)));  // the logbook
};

// What the engine offers.
struct _t3Dexport {
    // Reads a 3DS file, a Text3D file (.T3D) or an animation description (.dsc) with its
    // materials, asking the opener (model/opener3d.h) for the other scenes and the textures it
    // names; null when it cannot (the logbook says why).
    std::unique_ptr<c3Dfile> (*loadScene)(const char* path, const _t3Dopener& opener);
    // Moves the scene's tree and materials to the frame; t, rel and frac are the times of the
    // command showing it. 0 when a node fails.
    int (*updateScene)(c3Dfile& scene, float frame, float t, float rel, float frac);
    // Looks at the scene through the camera: the projector's view and projection (before the
    // screen scale), the tree transformed into camera space.
    void (*viewScene)(c3Dfile& scene, c3Dcamera& camera, c3Dprojector& projector);
    // Draws the listed nodes, each alone (none listed: the whole tree, children first), through
    // the projector, then the transparent queue. 0 when drawing fails.
    int (*drawScene)(c3Dfile& scene, const std::vector<c3Dobject*>& nodes, c3Dprojector& projector);
    // Opens a frame on the imported device: scene begin, the frame's default states.
    int (*beginFrame)(c3Ddrawer& drawer);
    // Closes it: filled triangles and fog off for what follows, scene end.
    int (*endFrame)(c3Ddrawer& drawer);
};

// Keeps the imports (until the next call) and returns the exports.
const _t3Dexport& Get3DAPI(const _t3Dimport& imports);
// The exports, for the engine's users once the player has given the imports.
const _t3Dexport& Engine3D();
