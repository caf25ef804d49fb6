// Helpers shared by the drawing tests: a device that records every call instead of drawing,
// and a scope that makes a device the one the drawing code uses.
#pragma once
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine3d/draw/projector3d.h"
#include "molt/moltddrw.h"
#include "render/render3d.h"

namespace drawtest {

// One call on the device, with the vertices of draw calls.
struct Call {
    std::string text;
    std::vector<render::TLVertex> vertices;
    u32 flags = 0;
    u32 format = 0;
};

// Records calls as short texts: "begin", "end", "state 7=2", "texture T" (or "none" and the
// names given to surfaces), "draw fan 3", "wfar 1001". failState makes that render state fail.
class RecordingDevice : public render::Device3D {
public:
    RecordingDevice() { viewport.width = 640, viewport.height = 480; }

    HRESULT SetRenderTarget(render::Surface*, render::Surface*) override { return D3D_OK; }
    HRESULT SetViewport(const render::Viewport& v) override {
        viewport = v;
        return D3D_OK;
    }
    const render::Viewport& GetViewport() const override { return viewport; }
    HRESULT SetRenderState(render::RenderState state, u32 value) override {
        if (int(state) == failState) return DDERR_GENERIC;
        states[state] = value;
        add("state " + std::to_string(state) + "=" + std::to_string(value));
        return D3D_OK;
    }
    HRESULT GetRenderState(render::RenderState state, u32* value) const override {
        auto it = states.find(state);
        *value = it == states.end() ? 0 : it->second;
        return D3D_OK;
    }
    HRESULT SetTexture(const render::Surface* texture) override {
        auto it = names.find(texture);
        add("texture " + (texture ? (it == names.end() ? std::string("?") : it->second) : std::string("none")));
        return D3D_OK;
    }
    void SetWFar(float wFar) override {
        char text[32];
        std::snprintf(text, sizeof text, "wfar %g", double(wFar));
        add(text);
    }
    HRESULT BeginScene() override {
        add("begin");
        return D3D_OK;
    }
    HRESULT EndScene() override {
        add("end");
        return D3D_OK;
    }
    HRESULT DrawPrimitive(render::PrimitiveType type, u32 format, const void* vertices, u32 count,
                          u32 flags) override {
        static const char* const kinds[] = {"?", "points", "lines", "strip", "list", "tristrip", "fan"};
        Call call;
        call.text = std::string("draw ") + kinds[type <= 6 ? u32(type) : 0u] + " " + std::to_string(count);
        const auto* v = static_cast<const render::TLVertex*>(vertices);
        call.vertices.assign(v, v + count);
        call.flags = flags;
        call.format = format;
        calls.push_back(call);
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitive(render::PrimitiveType, u32, const void*, u32, const u16*, u32, u32) override {
        add("indexed");
        return D3D_OK;
    }
    HRESULT Clear2(u32, const render::Rect*, u32, u32, float, u32) override {
        add("clear");
        return D3D_OK;
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.text);
        return out;
    }
    // The draw calls alone.
    std::vector<Call> draws() const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.text.rfind("draw", 0) == 0) out.push_back(c);
        return out;
    }

    std::vector<Call> calls;
    std::map<const render::Surface*, std::string> names;
    std::map<u32, u32> states;
    render::Viewport viewport;
    int failState = -1;

private:
    void add(std::string text) { calls.push_back({std::move(text), {}, 0, 0}); }
};

// Makes device the drawing device with the given device-layer choices; puts the old ones
// back when it ends.
class DeviceScope {
public:
    explicit DeviceScope(render::Device3D* device, bool wBuffer = false, bool hardware = false)
        : device_(D3Ddevice), wBuffer_(dd_wBufferAllowed), hardware_(dd_hardware) {
        D3Ddevice = device;
        dd_wBufferAllowed = wBuffer;
        dd_hardware = hardware;
    }
    ~DeviceScope() {
        D3Ddevice = device_;
        dd_wBufferAllowed = wBuffer_;
        dd_hardware = hardware_;
    }
    DeviceScope(const DeviceScope&) = delete;
    DeviceScope& operator=(const DeviceScope&) = delete;

private:
    render::Device3D* device_;
    bool wBuffer_;
    bool hardware_;
};

// A projector for meshes placed in camera space: 320 pixels per unit at depth 1, 45 degrees
// to each side, near plane 1, far plane 100.
inline void CameraSpaceProjection(c3Dprojector& projector) {
    projector.nearPlane = 1;
    projector.farPlane = 100;
    projector.projection = {};
    projector.projection.m[0][0] = 320;
    projector.projection.m[1][1] = -320;
    projector.projection.m[2][2] = 100 / 99.0f;
    projector.projection.m[2][3] = -100 / 99.0f;
    projector.projection.m[3][2] = 1;
    const float s = std::sqrt(0.5f);
    projector.sidePlanes[0] = {s, 0, s};
    projector.sidePlanes[1] = {-s, 0, s};
    projector.sidePlanes[2] = {0, s, s};
    projector.sidePlanes[3] = {0, -s, s};
}

}  // namespace drawtest
