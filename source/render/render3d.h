// The 3D device as the effects see it: a Direct3D 6-like device drawing pre-transformed
// vertices into a 16-bit render target (display.h) with an optional z-buffer.
//
// Usage, as with IDirect3DDevice3:
//     std::unique_ptr<Device3D> device = CreateSoftwareDevice3D();
//     device->SetRenderTarget(backBuffer, zBuffer);
//     device->SetViewport({x, y, width, height});
//     device->BeginScene();
//     device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
//     device->SetTexture(texture);                       // a texture-format surface or null
//     device->DrawPrimitive(D3DPT_TRIANGLEFAN, kVertexFormatTL2, vertices, 4);
//     device->EndScene();
// Render-state numbers and their values are Direct3D 6's (the D3D* names below), so the
// drawing code reads as it would against Direct3D.
//
// Drawing is queued and done at EndScene (and whenever a surface the queue uses is locked,
// filled, blitted or restored, and at Clear2), so do not expect pixels before that.
//
// This header holds only what drawing code needs; the software device and the rules it draws
// by are in software_device3d.h.
#pragma once
#include <memory>

#include "base/dxerrors.h"
#include "base/types.h"

namespace render {

class Surface;
struct Rect;

// Render states, with Direct3D 6's numbers. Any number below kRenderStateCount is accepted
// and remembered; the ones marked * change drawing.
enum RenderState : u32 {
    D3DRENDERSTATE_ANTIALIAS = 2,
    D3DRENDERSTATE_TEXTUREADDRESS = 3,      // * sets both U and V
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,  // *
    D3DRENDERSTATE_WRAPU = 5,
    D3DRENDERSTATE_WRAPV = 6,
    D3DRENDERSTATE_ZENABLE = 7,             // * D3DZB_*
    D3DRENDERSTATE_FILLMODE = 8,            // * D3DFILL_*
    D3DRENDERSTATE_SHADEMODE = 9,           // * D3DSHADE_*
    D3DRENDERSTATE_ZWRITEENABLE = 14,       // *
    D3DRENDERSTATE_ALPHATESTENABLE = 15,
    D3DRENDERSTATE_LASTPIXEL = 16,
    D3DRENDERSTATE_TEXTUREMAG = 17,         // * D3DFILTER_*
    D3DRENDERSTATE_TEXTUREMIN = 18,         //   (TEXTUREMAG's filter applies to every pixel;
                                            //   the program always sets both alike)
    D3DRENDERSTATE_SRCBLEND = 19,           // * D3DBLEND_*
    D3DRENDERSTATE_DESTBLEND = 20,          // *
    D3DRENDERSTATE_TEXTUREMAPBLEND = 21,    // * D3DTBLEND_MODULATEALPHA, else MODULATE
    D3DRENDERSTATE_CULLMODE = 22,           // * D3DCULL_*
    D3DRENDERSTATE_ZFUNC = 23,              // * D3DCMP_*
    D3DRENDERSTATE_DITHERENABLE = 26,       // *
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,   // *
    D3DRENDERSTATE_FOGENABLE = 28,          // *
    D3DRENDERSTATE_SPECULARENABLE = 29,
    D3DRENDERSTATE_SUBPIXEL = 31,
    D3DRENDERSTATE_SUBPIXELX = 32,
    D3DRENDERSTATE_FOGCOLOR = 34,           // * 0xAARRGGBB (alpha unused)
    D3DRENDERSTATE_BORDERCOLOR = 43,        // * 0xAARRGGBB for D3DTADDRESS_BORDER
    D3DRENDERSTATE_TEXTUREADDRESSU = 44,    // * D3DTADDRESS_*
    D3DRENDERSTATE_TEXTUREADDRESSV = 45,    // *
};
constexpr u32 kRenderStateCount = 256;

enum : u32 { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum : u32 { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum : u32 { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };  // phong: gouraud
// CW culls triangles that run clockwise on the screen, CCW those that run counter-clockwise.
enum : u32 { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum : u32 {
    D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5, D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8,
};
// BOTHSRCALPHA as SRCBLEND means SRCALPHA / INVSRCALPHA whatever DESTBLEND says;
// BOTHINVSRCALPHA the reverse. SRCALPHASAT is min(srcalpha, 255 - destalpha) = 0 here.
enum : u32 {
    D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6, D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8, D3DBLEND_DESTCOLOR = 9, D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11, D3DBLEND_BOTHSRCALPHA = 12, D3DBLEND_BOTHINVSRCALPHA = 13,
};
// Mip-map filters act as their base filter (textures have no mip levels here).
enum : u32 {
    D3DFILTER_NEAREST = 1, D3DFILTER_LINEAR = 2, D3DFILTER_MIPNEAREST = 3,
    D3DFILTER_MIPLINEAR = 4, D3DFILTER_LINEARMIPNEAREST = 5, D3DFILTER_LINEARMIPLINEAR = 6,
};
enum : u32 { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3, D3DTADDRESS_BORDER = 4 };
enum : u32 { D3DTBLEND_MODULATE = 2, D3DTBLEND_MODULATEALPHA = 4 };

enum PrimitiveType : u32 {
    D3DPT_POINTLIST = 1, D3DPT_LINELIST = 2, D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4, D3DPT_TRIANGLESTRIP = 5, D3DPT_TRIANGLEFAN = 6,
};

enum : u32 { D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4 };

// Pre-transformed, lit vertex of format 0x2C4 (xyz+rhw, diffuse, specular, two texture
// coordinate sets; only the first set is used). 0x1C4 (one set, 32 bytes) is accepted too.
struct TLVertex {
    float sx, sy, sz, rhw;
    u32 diffuse, specular;  // 0xAARRGGBB; specular alpha is the fog factor
    float tu, tv;
    float tu2, tv2;
};
constexpr u32 kVertexFormatTL2 = 0x2C4;
constexpr u32 kVertexFormatTL1 = 0x1C4;

// D3DVIEWPORT2 reduced to what pre-transformed drawing uses: the clip rectangle in pixels
// of the render target. minZ, maxZ are kept for the display layer.
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

// Fixed capabilities the display layer reports for this device. Textures of any size up to
// Surface::kMaxSize draw; these are the limits the device announces.
constexpr int kMinTextureSize = 1;
constexpr int kMaxTextureSize = 2048;
constexpr int kMaxZBufferDepth = 32;

class Device3D {
public:
    virtual ~Device3D() = default;
    Device3D(const Device3D&) = delete;
    Device3D& operator=(const Device3D&) = delete;

    // Render target (Rgb565 or Xrgb1555) and z-buffer (a depth format of the target's size,
    // or null). Resets the viewport to the whole target. The surfaces must outlive their
    // use by the device or be replaced first (a destroyed surface detaches itself).
    virtual HRESULT SetRenderTarget(Surface* target, Surface* zBuffer) = 0;
    virtual HRESULT SetViewport(const Viewport& viewport) = 0;  // DDERR_INVALIDPARAMS outside the target
    virtual const Viewport& GetViewport() const = 0;

    virtual HRESULT SetRenderState(RenderState state, u32 value) = 0;
    virtual HRESULT GetRenderState(RenderState state, u32* value) const = 0;
    // Stage-0 texture: a surface of a 16-bit texture format, or null for none.
    virtual HRESULT SetTexture(const Surface* texture) = 0;
    // w-buffering stores 1/rhw divided by this (the far w of the projection).
    virtual void SetWFar(float wFar) = 0;

    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;  // draws everything queued
    virtual HRESULT DrawPrimitive(PrimitiveType type, u32 vertexFormat, const void* vertices, u32 count,
                                  u32 flags = 0) = 0;
    virtual HRESULT DrawIndexedPrimitive(PrimitiveType type, u32 vertexFormat, const void* vertices,
                                         u32 vertexCount, const u16* indices, u32 indexCount, u32 flags = 0) = 0;
    // Clears rectangles (clipped to the viewport) of the target (colour 0xAARRGGBB cut to the
    // target format) and/or the z-buffer (z 0..1, stencil for Z24S8).
    virtual HRESULT Clear2(u32 count, const Rect* rects, u32 flags, u32 colour, float z, u32 stencil) = 0;

protected:
    Device3D() = default;
};

// The software device (software_device3d.h) drawing with 1 or 2 threads; its output does not
// depend on their number.
std::unique_ptr<Device3D> CreateSoftwareDevice3D(int threads = 2);

}  // namespace render
