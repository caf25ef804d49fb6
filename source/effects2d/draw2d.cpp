#include "effects2d/draw2d.h"

#include "molt/moltddrw.h"
#include "render/render3d.h"
#include "timeline/demo.h"

using namespace render;

Rect BufferRect(const _tBuffer& buffer) {
    if (buffer.temporary) return {0, 0, vm_vwidth, vm_vheight};
    return {vm_x0, vm_y0, vm_x1, vm_y1};
}

ScopedLock::ScopedLock(Surface* surface, const Rect* rect) : surface_(surface) {
    void* memory = nullptr;
    if (surface_ && surface_->Lock(rect, &memory, &pitch) == DD_OK) bits = static_cast<u8*>(memory);
}

ScopedLock::~ScopedLock() {
    if (bits) surface_->Unlock();
}

bool DrawColorQuad(u32 argb, u32 sourceBlend, u32 destinationBlend) {
    Device3D* device = D3Ddevice;
    if (!device || device->BeginScene() != D3D_OK) return false;
    const struct {
        RenderState state;
        u32 value;
    } states[] = {
        {D3DRENDERSTATE_ZENABLE, D3DZB_FALSE},      {D3DRENDERSTATE_ZWRITEENABLE, 0},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT},  {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 1},       {D3DRENDERSTATE_SRCBLEND, sourceBlend},
        {D3DRENDERSTATE_DESTBLEND, destinationBlend},
    };
    bool ok = true;
    for (const auto& s : states) ok = ok && device->SetRenderState(s.state, s.value) == D3D_OK;
    ok = ok && device->SetTexture(nullptr) == D3D_OK;
    const float x1 = float(vm_x1), y1 = float(vm_y1);
    const TLVertex quad[4] = {
        {0, 0, 0, 1, argb, argb, 0, 0, 0, 0},
        {x1, 0, 0, 1, argb, argb, 0, 0, 0, 0},
        {x1, y1, 0, 1, argb, argb, 0, 0, 0, 0},
        {0, y1, 0, 1, argb, argb, 0, 0, 0, 0},
    };
    ok = ok && device->DrawPrimitive(D3DPT_TRIANGLEFAN, kVertexFormatTL2, quad, 4) == D3D_OK;
    // The scene is ended whatever happened, so the device is left usable.
    return device->EndScene() == D3D_OK && ok;
}
