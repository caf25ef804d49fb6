// What the 2D commands share: the statement keywords they read, the rectangle of a buffer,
// surface locks tied to a scope, and the one-colour quad drawn through the 3D device.
#pragma once
#include "base/types.h"
#include "render/display.h"

struct _tBuffer;

// The area a command touches: the screen window of a display surface, or (0, 0) to the
// screen window's size in a temporary buffer.
render::Rect BufferRect(const _tBuffer& buffer);

// Locks a rectangle of a surface for the scope (waiting, as every lock here does).
class ScopedLock {
public:
    ScopedLock(render::Surface* surface, const render::Rect* rect);
    ~ScopedLock();
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    bool Locked() const { return bits != nullptr; }
    u8* bits = nullptr;
    int pitch = 0;

private:
    render::Surface* surface_;
};

// One quad of the colour (0xAARRGGBB) over (0, 0)-(vm_x1, vm_y1) of the back buffer with
// alpha blending by the given source and destination factors, without texture. False when
// the device refuses a state or scene call.
bool DrawColorQuad(u32 argb, u32 sourceBlend, u32 destinationBlend);
