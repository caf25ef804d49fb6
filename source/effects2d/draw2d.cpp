/*
 * Implements the shared 2D helpers: the buffer rectangle built from the screen-window globals, a
 * lock that is undone on scope exit only when it succeeded, and a colour quad drawn inside its own
 * 3D scene.
 */
#include "effects2d/draw2d.h"

#include "molt/moltddrw.h"
#include "render/colorquad.h"
#include "render/render3d.h"
#include "timeline/demo.h"

using namespace render;

Rect BufferRect(const _tBuffer& buffer) {
    // A temporary buffer holds only the window's contents, so its area starts at the origin.
    if (buffer.temporary) return {0, 0, vm_vwidth, vm_vheight};
    return {vm_x0, vm_y0, vm_x1, vm_y1};
}

ScopedLock::ScopedLock(Surface* surface, const Rect* rect) : surface_(surface) {
    void* memory = nullptr;
    // On failure bits stays null, which is what Locked reports and what the destructor checks.
    if (surface_ && surface_->Lock(rect, &memory, &pitch) == DD_OK) bits = static_cast<u8*>(memory);
}

ScopedLock::~ScopedLock() {
    if (bits) surface_->Unlock();
}

bool DrawColorQuad(u32 argb, u32 sourceBlend, u32 destinationBlend) {
    Device3D* device = D3Ddevice;
    if (!device || device->BeginScene() != D3D_OK) return false;
    const bool ok = DrawColorRect(*device, {0, 0, vm_x1, vm_y1}, argb, sourceBlend, destinationBlend);
    // The scene is ended whatever happened, so the device is left usable.
    return device->EndScene() == D3D_OK && ok;
}
