// The 3D device: a Direct3D 6-like software rasterizer drawing pre-transformed vertices into
// a 16-bit render target (display.h) with an optional z-buffer.
//
// Usage, as with IDirect3DDevice3:
//     Device3D device;
//     device.SetRenderTarget(backBuffer, zBuffer);
//     device.SetViewport({x, y, width, height});
//     device.BeginScene();
//     device.SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
//     device.SetTexture(texture);                       // a texture-format surface or null
//     device.DrawPrimitive(D3DPT_TRIANGLEFAN, kVertexFormatTL2, vertices, 4);
//     device.EndScene();
// Render-state numbers and their values are Direct3D 6's (the D3D* names below), so the
// drawing code reads as it would against Direct3D.
//
// Drawing is queued and done at EndScene (and whenever a surface the queue uses is locked,
// filled, blitted or restored, and at Clear2), so do not expect pixels before that. With two
// threads (the default) the rows are cut into bands that the calling thread and one
// persistent worker take in turn; every pixel is computed the same way whichever band or
// thread draws it, so the output is identical to one thread.
//
// Rasterization rules:
// - Pixel centres lie at integer coordinates; a triangle covers the pixels whose centre is
//   inside, and a centre exactly on an edge belongs to the triangle for which the edge is a
//   top or left edge. Vertices are snapped to 1/16 pixel. Triangles sharing an edge draw
//   each pixel along it exactly once. Vertices further than 2^24 pixels out, or not finite,
//   drop the primitive.
// - Lines (line lists, strips, wireframe edges) step along their major axis: the columns (or
//   rows) c with round(start) <= c < round(end) in the direction of travel, each at the
//   rounded minor coordinate; the last pixel is not drawn, so closed outlines draw every
//   pixel once. Points draw the pixel under round(sx), round(sy).
// - Texel i of a texture w wide covers u in [i/w, (i+1)/w): nearest filtering takes texel
//   floor(u*w), linear filtering blends the four texels around u*w - 0.5 (8-bit weights).
//   Addressing (wrap, mirror, clamp, border) applies to each texel coordinate separately.
// - With perspective correction on, u*rhw, v*rhw and rhw are interpolated linearly on the
//   screen and u, v are divided out per pixel; colours and fog are linear on the screen.
// - Depth is sz, or 1/rhw scaled by 1/wFar (SetWFar) when D3DZB_USEW; clamped to 0..1 and
//   scaled to the z-buffer's bits. Flat shading takes the colours of the triangle's first
//   vertex.
// - Texture blend MODULATE multiplies colour channels, alpha from the texture when its
//   format has alpha, else from the diffuse colour; MODULATEALPHA multiplies alpha too.
//   Channel products are (a * (b + 1)) >> 8.
// - Fog (FOGENABLE): the specular alpha f of the vertices (255 = no fog) mixes the fog colour
//   in: c = (c*f + fog*(255-f)) / 255, rounded. Vertex fog only; the specular colour itself is
//   not added (SPECULARENABLE is remembered but has no effect).
// - Blending reads the target pixel with its channels expanded to 8 bits by bit replication
//   (destination alpha is 255); each term src*factor/255 and dest*factor/255 is rounded, the
//   sum clamped to 255.
// - Writing back cuts each channel to 5 or 6 bits: by truncation, or with DITHERENABLE by a
//   4x4 ordered dither that keeps colours that came from the target format unchanged.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "render/display.h"

namespace render {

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

struct RasterState;
struct Primitive;

class Device3D final : public SurfaceUser {
public:
    Device3D();
    ~Device3D();
    Device3D(const Device3D&) = delete;
    Device3D& operator=(const Device3D&) = delete;

    // Render target (Rgb565 or Xrgb1555) and z-buffer (a depth format of the target's size,
    // or null). Resets the viewport to the whole target. The surfaces must outlive their
    // use by the device or be replaced first (a destroyed surface detaches itself).
    HRESULT SetRenderTarget(Surface* target, Surface* zBuffer);
    HRESULT SetViewport(const Viewport& viewport);  // DDERR_INVALIDPARAMS outside the target
    const Viewport& GetViewport() const { return viewport_; }

    HRESULT SetRenderState(RenderState state, u32 value);
    HRESULT GetRenderState(RenderState state, u32* value) const;
    // Stage-0 texture: a surface of a 16-bit texture format, or null for none.
    HRESULT SetTexture(const Surface* texture);
    // w-buffering stores 1/rhw divided by this (the far w of the projection).
    void SetWFar(float wFar);

    HRESULT BeginScene();
    HRESULT EndScene();  // draws everything queued
    HRESULT DrawPrimitive(PrimitiveType type, u32 vertexFormat, const void* vertices, u32 count,
                          u32 flags = 0);
    HRESULT DrawIndexedPrimitive(PrimitiveType type, u32 vertexFormat, const void* vertices,
                                 u32 vertexCount, const u16* indices, u32 indexCount, u32 flags = 0);
    // Clears rectangles (clipped to the viewport) of the target (colour 0xAARRGGBB cut to the
    // target format) and/or the z-buffer (z 0..1, stencil for Z24S8).
    HRESULT Clear2(u32 count, const Rect* rects, u32 flags, u32 colour, float z, u32 stencil);

    // 1 or 2 drawing threads; 2 by default. Output does not depend on it.
    void SetThreadCount(int threads);
    int ThreadCount() const { return threads_; }

    // SurfaceUser
    void FinishWork() override;
    void SurfaceGone(const Surface* surface) override;

private:
    bool Usable() const;
    const RasterState* CurrentState();
    void QueueTriangle(const TLVertex& a, const TLVertex& b, const TLVertex& c);
    Primitive* NextSlot();
    void QueueLine(const TLVertex& a, const TLVertex& b);
    void QueuePoint(const TLVertex& a);
    template <typename Fetch>
    void Assemble(PrimitiveType type, u32 count, Fetch vertex);
    // A flush's work comes in two phases of items both threads take in turn: chunks of the
    // queue whose triangles are set up, then bands of rows drawn.
    enum class Phase { SetupChunks, DrawBands };
    void SetupChunk(int chunk);
    void DrawBand(int y0, int y1) const;
    void RunItem(Phase phase, int item);
    void RunPhase(Phase phase, int items);
    bool ClaimItem(unsigned job, Phase* phase, int* item);
    void ItemDone();
    void RunClaimedItems(unsigned job);
    void WorkerLoop();

    Surface* target_ = nullptr;
    Surface* zBuffer_ = nullptr;
    const Surface* texture_ = nullptr;
    Viewport viewport_;
    u32 states_[kRenderStateCount] = {};
    float wFar_ = 1.0f;
    bool inScene_ = false;

    // The queue: state snapshots and primitives referring to them.
    std::vector<std::unique_ptr<RasterState>> snapshots_;
    size_t snapshotCount_ = 0;
    bool stateDirty_ = true;
    std::vector<Primitive> queue_;  // slots, reused from flush to flush
    size_t queued_ = 0;             // slots in use
    // Corners of the queued triangles by slot: triangles are set up when the queue is drawn,
    // by both threads.
    struct Corners {
        TLVertex a, b, c;
    };
    std::vector<Corners> corners_;
    size_t queuedTriangles_ = 0;
    // Rows of each queued primitive, kept apart so that a band finds its primitives without
    // walking the whole queue's memory; and the rows and area each set-up chunk found.
    struct RowSpan {
        int begin, end;
    };
    std::vector<RowSpan> rows_;
    struct ChunkExtent {
        int rowMin, rowMax;
        long long area;
    };
    static constexpr int kSetupChunks = 16;
    ChunkExtent chunkExtents_[kSetupChunks] = {};
    std::vector<const Surface*> texturesInUse_;

    // Second drawing thread: shares the items of each phase of a flush with the main thread.
    int threads_ = 2;
    std::thread worker_;
    std::mutex mutex_;  // guards the job fields below
    std::condition_variable wake_, done_;
    unsigned job_ = 0;
    Phase phase_ = Phase::SetupChunks;
    int itemCount_ = 0, nextItem_ = 0, itemsInFlight_ = 0;
    int bandRowMin_ = 0, bandRowMax_ = 0, bandRows_ = 0, chunkSize_ = 0;
    bool quit_ = false;
};

}  // namespace render
