/*
 * Implements a software Device3D that records draw calls into a reusable queue of slots instead of
 * drawing them at once. Each primitive points at a snapshot of the render state that was current
 * when it was queued. Solid triangles are only set up when they are drawn, while lines and points
 * are set up as they are queued. FinishWork drains the queue on EndScene, Clear2, a target change,
 * a full queue or a vanished surface. With two threads, a worker streams published slots in order
 * while the main thread keeps queueing; the rest is set up in chunks and drawn in row bands, with
 * both threads claiming items under a mutex.
 */
#include "render/software_device3d.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/parallel.h"
#include "render/rasterizer.h"

namespace render {

namespace {
// Below this many queued pixels (bounding boxes) waking the second thread to draw costs more
// than it saves; likewise below this many triangles to set up.
constexpr long long kParallelArea = 16384;
constexpr size_t kParallelSetup = 256;
// Bands of rows a flush is cut into for the two threads.
constexpr int kBandCount = 8;
// Queued primitives are drawn once this many wait, which bounds the queue's memory.
constexpr size_t kMaxQueued = 32768;
// The worker is handed queued primitives to draw in batches of this many: fewer wake-ups.
constexpr size_t kStreamBatch = 256;

// Clamps z to 0..1 and scales it to the depth word's width. A NaN fails z > 0 and becomes 0. For
// Z24S8 the stencil goes in the low byte: z = 0.5 and stencil 3 give 8388607 << 8 | 3. The 32-bit
// case multiplies in double, because in float the factor rounds up to 2^32 and z = 1 would not fit
// in a u32.
u32 DepthWord(SurfaceFormat format, float z, u32 stencil) {
    if (!(z > 0.0f)) z = 0.0f;
    if (z > 1.0f) z = 1.0f;
    switch (format) {
    case SurfaceFormat::Z16: return u32(z * 65535.0f);
    case SurfaceFormat::Z24S8: return u32(z * 16777215.0f) << 8 | (stencil & 255);
    default: return u32(double(z) * 4294967295.0);
    }
}

// fill_n of 16 or 32-bit values: the compiler stores them one at a time, this 16 bytes at a
// time (a frame's clear is a store for every pixel and depth word).
template <typename T>
void FillRow(T* row, size_t count, T value) {
    // 8 lanes for u16, 4 for u32. With 21 u16 values, two 16-byte copies cover 16 and the tail
    // fill_n writes the last 5.
    constexpr size_t kLanes = 16 / sizeof(T);
    T block[kLanes];
    std::fill_n(block, kLanes, value);
    size_t x = 0;
    for (; x + kLanes <= count; x += kLanes) std::memcpy(row + x, block, sizeof block);
    std::fill_n(row + x, count - x, value);
}
}  // namespace

std::unique_ptr<Device3D> CreateSoftwareDevice3D(int threads) { return std::make_unique<SoftwareDevice3D>(threads); }

// Any count other than 2 gives one thread. The defaults below are what GetRenderState reports
// before any SetRenderState call.
SoftwareDevice3D::SoftwareDevice3D(int threads) : threads_(threads >= 2 ? 2 : 1) {
    states_[D3DRENDERSTATE_TEXTUREADDRESS] = D3DTADDRESS_WRAP;
    states_[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
    states_[D3DRENDERSTATE_ZENABLE] = D3DZB_TRUE;
    states_[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    states_[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    states_[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    states_[D3DRENDERSTATE_LASTPIXEL] = 1;
    states_[D3DRENDERSTATE_TEXTUREMAG] = D3DFILTER_NEAREST;
    states_[D3DRENDERSTATE_TEXTUREMIN] = D3DFILTER_NEAREST;
    states_[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    states_[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    states_[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
    states_[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    states_[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    states_[D3DRENDERSTATE_TEXTUREADDRESSU] = D3DTADDRESS_WRAP;
    states_[D3DRENDERSTATE_TEXTUREADDRESSV] = D3DTADDRESS_WRAP;
    if (threads_ == 2) {
        // The worker reads slots while more are added: they must never move.
        queue_.reserve(kMaxQueued);
        corners_.reserve(kMaxQueued);
        rows_.reserve(kMaxQueued);
    }
}

// The queue is drained first so that no queued primitive still refers to the surfaces. quit_ is
// set under the mutex so the worker cannot check its wake predicate between the store and the
// notify.
SoftwareDevice3D::~SoftwareDevice3D() {
    FinishWork();
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }
    if (target_) target_->DetachUser(this);
    if (zBuffer_) zBuffer_->DetachUser(this);
    for (const Surface* t : texturesInUse_) const_cast<Surface*>(t)->DetachUser(this);
}

// Both checks come before FinishWork, so a rejected call leaves the queued work and the old target
// alone. Queued snapshots point into the old target's memory, so they are drawn before the switch.
// The viewport is then reset to cover the whole new target.
HRESULT SoftwareDevice3D::SetRenderTarget(Surface* target, Surface* zBuffer) {
    if (target && target->Format() != SurfaceFormat::Rgb565 && target->Format() != SurfaceFormat::Xrgb1555)
        return DDERR_INVALIDPIXELFORMAT;
    if (zBuffer && (!target || !IsDepthFormat(zBuffer->Format()) || zBuffer->Width() != target->Width() ||
                    zBuffer->Height() != target->Height()))
        return DDERR_INVALIDPARAMS;
    FinishWork();
    if (target_) target_->DetachUser(this);
    if (zBuffer_) zBuffer_->DetachUser(this);
    target_ = target;
    zBuffer_ = zBuffer;
    if (target_) target_->AttachUser(this);
    if (zBuffer_) zBuffer_->AttachUser(this);
    viewport_ = Viewport{};
    if (target_) viewport_.width = target_->Width(), viewport_.height = target_->Height();
    stateDirty_ = true;
    return D3D_OK;
}

HRESULT SoftwareDevice3D::SetViewport(const Viewport& vp) {
    if (!target_) return DDERR_GENERIC;
    // Each bound is written as width > Width - x rather than x + width > Width, so the sum cannot
    // overflow.
    if (vp.x < 0 || vp.y < 0 || vp.width < 1 || vp.height < 1 || vp.width > target_->Width() - vp.x ||
        vp.height > target_->Height() - vp.y)
        return DDERR_INVALIDPARAMS;
    viewport_ = vp;
    stateDirty_ = true;
    return D3D_OK;
}

// TEXTUREADDRESS sets both U and V; a later U or V call overrides only its own axis.
HRESULT SoftwareDevice3D::SetRenderState(RenderState state, u32 value) {
    if (state >= kRenderStateCount) return DDERR_INVALIDPARAMS;
    states_[state] = value;
    if (state == D3DRENDERSTATE_TEXTUREADDRESS)
        states_[D3DRENDERSTATE_TEXTUREADDRESSU] = states_[D3DRENDERSTATE_TEXTUREADDRESSV] = value;
    stateDirty_ = true;
    return D3D_OK;
}

HRESULT SoftwareDevice3D::GetRenderState(RenderState state, u32* value) const {
    if (state >= kRenderStateCount || !value) return DDERR_INVALIDPARAMS;
    *value = states_[state];
    return D3D_OK;
}

// Only 16-bit RGB textures are accepted, and null unbinds. The device attaches itself to a texture
// only once a snapshot uses it.
HRESULT SoftwareDevice3D::SetTexture(const Surface* texture) {
    if (texture) {
        const PixelFormat f = texture->Pixels();
        if (!f.rgb || f.bitCount != 16) return DDERR_INVALIDPIXELFORMAT;
    }
    texture_ = texture;
    stateDirty_ = true;
    return D3D_OK;
}

void SoftwareDevice3D::SetWFar(float wFar) {
    // Zero, negative and NaN values all become 1.
    wFar_ = wFar > 0.0f ? wFar : 1.0f;
    stateDirty_ = true;
}

HRESULT SoftwareDevice3D::BeginScene() {
    if (inScene_) return DDERR_GENERIC;
    inScene_ = true;
    return D3D_OK;
}

// Ending a scene draws everything queued, so the target holds the frame when EndScene returns.
HRESULT SoftwareDevice3D::EndScene() {
    if (!inScene_) return DDERR_GENERIC;
    inScene_ = false;
    FinishWork();
    return D3D_OK;
}

bool SoftwareDevice3D::Usable() const { return inScene_ && target_ && !target_->IsLost() && !(zBuffer_ && zBuffer_->IsLost()); }

// Snapshots are reused from flush to flush. They are held through unique_ptr, so growing the
// vector never moves a RasterState that queued primitives already point at. Without a z-buffer or
// with ZENABLE off, the depth fields keep their defaults and no depth test is done.
const RasterState* SoftwareDevice3D::NewSnapshot() {
    if (snapshotCount_ == snapshots_.size()) snapshots_.push_back(std::make_unique<RasterState>());
    RasterState& s = *snapshots_[snapshotCount_++];
    s = RasterState{};
    s.colour = reinterpret_cast<u16*>(target_->Memory());
    s.colourPitch = target_->Pitch() / 2;
    s.rgb565 = target_->Format() == SurfaceFormat::Rgb565;
    const u32 zEnable = states_[D3DRENDERSTATE_ZENABLE];
    if (zBuffer_ && zEnable != D3DZB_FALSE) {
        s.depth = zBuffer_->Memory();
        s.depthPitch = zBuffer_->Pitch();
        s.depthBits = DescribeFormat(zBuffer_->Format()).zBits;
        s.zTest = true;
        s.zWrite = states_[D3DRENDERSTATE_ZWRITEENABLE] != 0;
        s.wBuffer = zEnable == D3DZB_USEW;
    }
    s.zFunc = states_[D3DRENDERSTATE_ZFUNC];
    s.wScale = 1.0f / wFar_;
    s.clipX0 = viewport_.x, s.clipY0 = viewport_.y;
    s.clipX1 = viewport_.x + viewport_.width, s.clipY1 = viewport_.y + viewport_.height;
    s.gouraud = states_[D3DRENDERSTATE_SHADEMODE] != D3DSHADE_FLAT;
    s.cull = states_[D3DRENDERSTATE_CULLMODE];
    s.fill = states_[D3DRENDERSTATE_FILLMODE];
    s.blend = states_[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    s.srcBlend = states_[D3DRENDERSTATE_SRCBLEND];
    s.destBlend = states_[D3DRENDERSTATE_DESTBLEND];
    // The two BOTH modes set source and destination together, overriding DESTBLEND.
    if (s.srcBlend == D3DBLEND_BOTHSRCALPHA)
        s.srcBlend = D3DBLEND_SRCALPHA, s.destBlend = D3DBLEND_INVSRCALPHA;
    else if (s.srcBlend == D3DBLEND_BOTHINVSRCALPHA)
        s.srcBlend = D3DBLEND_INVSRCALPHA, s.destBlend = D3DBLEND_SRCALPHA;
    if (texture_ && !texture_->IsLost()) {
        s.texels = texture_->TexelsArgb().data();
        s.texWidth = texture_->Width(), s.texHeight = texture_->Height();
        s.texAlpha = texture_->HasAlpha();
        const u32 filter = states_[D3DRENDERSTATE_TEXTUREMAG];
        // Only the magnification filter is read; it selects linear filtering for LINEAR and for
        // the values from MIPLINEAR up.
        s.linear = filter == D3DFILTER_LINEAR || filter >= D3DFILTER_MIPLINEAR;
        s.addressU = states_[D3DRENDERSTATE_TEXTUREADDRESSU];
        s.addressV = states_[D3DRENDERSTATE_TEXTUREADDRESSV];
        s.border = states_[D3DRENDERSTATE_BORDERCOLOR];
        s.modulateAlpha = states_[D3DRENDERSTATE_TEXTUREMAPBLEND] == D3DTBLEND_MODULATEALPHA;
        // A texture is attached once, on first use, so SurfaceGone reaches this device if the
        // texture goes away while it is still referenced.
        if (std::find(texturesInUse_.begin(), texturesInUse_.end(), texture_) == texturesInUse_.end()) {
            texturesInUse_.push_back(texture_);
            const_cast<Surface*>(texture_)->AttachUser(this);
        }
    }
    s.fog = states_[D3DRENDERSTATE_FOGENABLE] != 0;
    s.fogColour = states_[D3DRENDERSTATE_FOGCOLOR];
    s.dither = states_[D3DRENDERSTATE_DITHERENABLE] != 0;
    s.perspective = states_[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0;
    PrepareState(&s);
    stateDirty_ = false;
    return &s;
}

void SoftwareDevice3D::QueueTriangle(const TLVertex& a, const TLVertex& b, const TLVertex& c) {
    // The snapshot is taken after NextSlot, which may draw the queue and drop the snapshots.
    if (states_[D3DRENDERSTATE_FILLMODE] == D3DFILL_SOLID) {
        const size_t slot = NextSlot();
        corners_[slot] = {CurrentState(), a, b, c};
        ++queued_;
        ++queuedTriangles_;
        return;
    }
    // Non-solid triangles are culled here and then split into three lines or three points. Each of
    // those takes its own slot and is set up immediately.
    const RasterState* s = CurrentState();
    if (TriangleCulled(*s, a, b, c)) return;
    if (s->fill == D3DFILL_WIREFRAME) {
        QueueLine(a, b);
        QueueLine(b, c);
        QueueLine(c, a);
    } else {
        QueuePoint(a);
        QueuePoint(b);
        QueuePoint(c);
    }
}

// Example with two threads: published_ = 0 and queued_ = 256 hands the first 256 slots to the
// worker, and the limit becomes 512. With one thread the limit is just the slot count, so the
// vectors grow by one slot each time it is reached. With two threads the reserve made in the
// constructor keeps emplace_back from reallocating.
void SoftwareDevice3D::MakeRoom() {
    if (queued_ >= kMaxQueued) FinishWork();
    if (threads_ == 2 && queued_ - published_.load(std::memory_order_relaxed) >= kStreamBatch) Publish();
    if (queued_ == queue_.size()) queue_.emplace_back(), corners_.emplace_back(), rows_.emplace_back();
    slotLimit_ = std::min(kMaxQueued, queue_.size());
    if (threads_ == 2) slotLimit_ = std::min(slotLimit_, published_.load(std::memory_order_relaxed) + kStreamBatch);
}

void SoftwareDevice3D::QueueLine(const TLVertex& a, const TLVertex& b) {
    const size_t slot = NextSlot();
    // A null state tells SetupChunk and the worker that this slot is already set up.
    corners_[slot].state = nullptr;
    // queued_ advances only when setup succeeds; otherwise the same slot is reused by the next
    // primitive.
    if (SetupLine(CurrentState(), a, b, &queue_[slot])) ++queued_;
}

void SoftwareDevice3D::QueuePoint(const TLVertex& a) {
    const size_t slot = NextSlot();
    corners_[slot].state = nullptr;
    if (SetupPoint(CurrentState(), a, &queue_[slot])) ++queued_;
}

template <typename Fetch>
void SoftwareDevice3D::Assemble(PrimitiveType type, u32 count, Fetch vertex) {
    switch (type) {
    case D3DPT_POINTLIST:
        for (u32 i = 0; i < count; ++i) QueuePoint(vertex(i));
        break;
    case D3DPT_LINELIST:
        for (u32 i = 0; i + 1 < count; i += 2) QueueLine(vertex(i), vertex(i + 1));
        break;
    case D3DPT_LINESTRIP:
        for (u32 i = 0; i + 1 < count; ++i) QueueLine(vertex(i), vertex(i + 1));
        break;
    case D3DPT_TRIANGLELIST:
        for (u32 i = 0; i + 2 < count; i += 3) QueueTriangle(vertex(i), vertex(i + 1), vertex(i + 2));
        break;
    case D3DPT_TRIANGLESTRIP:
        // Odd triangles swap their first two vertices to keep the strip's winding.
        for (u32 i = 0; i + 2 < count; ++i) {
            // For i = 1 this queues vertices 2, 1, 3.
            if (i & 1)
                QueueTriangle(vertex(i + 1), vertex(i), vertex(i + 2));
            else
                QueueTriangle(vertex(i), vertex(i + 1), vertex(i + 2));
        }
        break;
    case D3DPT_TRIANGLEFAN:
        for (u32 i = 1; i + 1 < count; ++i) QueueTriangle(vertex(0), vertex(i), vertex(i + 1));
        break;
    }
}

namespace {
// Vertex readers for both accepted formats: the full vertices are read where they are, those
// without the second texture coordinates copied out with them zeroed.
struct FullVertices {
    const TLVertex* base;
    const TLVertex& operator()(u32 i) const { return base[i]; }
};
struct ShortVertices {
    // Each vertex is 8 floats. Index 3 starts at byte 96; the fields past those 8 floats stay
    // zero.
    const u8* base;
    TLVertex operator()(u32 i) const {
        TLVertex v{};
        std::memcpy(&v, base + size_t(i) * 8 * sizeof(float), 8 * sizeof(float));
        return v;
    }
};
template <typename Reader>
struct IndexedVertices {
    Reader reader;
    const u16* indices;
    // decltype(auto) keeps FullVertices' reference and ShortVertices' by-value copy.
    decltype(auto) operator()(u32 i) const { return reader(indices[i]); }
};

bool ValidFormat(u32 vertexFormat, const void* vertices) {
    return vertices && (vertexFormat == kVertexFormatTL2 || vertexFormat == kVertexFormatTL1);
}

// Calls use(reader) with the reader of a valid format.
template <typename Use>
void WithReader(u32 vertexFormat, const void* vertices, Use use) {
    if (vertexFormat == kVertexFormatTL2)
        use(FullVertices{static_cast<const TLVertex*>(vertices)});
    else
        use(ShortVertices{static_cast<const u8*>(vertices)});
}

bool ValidType(PrimitiveType type) { return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN; }
}  // namespace

// Arguments are checked before Usable, so bad arguments report INVALIDPARAMS even outside a scene.
// A lost target gives SURFACELOST; other unusable states give GENERIC. The last argument is
// ignored.
HRESULT SoftwareDevice3D::DrawPrimitive(PrimitiveType type, u32 vertexFormat, const void* vertices, u32 count, u32) {
    if (!ValidType(type) || !ValidFormat(vertexFormat, vertices)) return DDERR_INVALIDPARAMS;
    if (!Usable()) return target_ && target_->IsLost() ? DDERR_SURFACELOST : DDERR_GENERIC;
    WithReader(vertexFormat, vertices, [&](auto reader) { Assemble(type, count, reader); });
    return D3D_OK;
}

HRESULT SoftwareDevice3D::DrawIndexedPrimitive(PrimitiveType type, u32 vertexFormat, const void* vertices,
                                       u32 vertexCount, const u16* indices, u32 indexCount, u32) {
    if (!ValidType(type) || !ValidFormat(vertexFormat, vertices) || (indexCount && !indices))
        return DDERR_INVALIDPARAMS;
    // Every index is checked before anything is queued, so a single bad index rejects the whole
    // call.
    for (u32 i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount) return DDERR_INVALIDPARAMS;
    if (!Usable()) return target_ && target_->IsLost() ? DDERR_SURFACELOST : DDERR_GENERIC;
    WithReader(vertexFormat, vertices,
               [&](auto reader) { Assemble(type, indexCount, IndexedVertices<decltype(reader)>{reader, indices}); });
    return D3D_OK;
}

HRESULT SoftwareDevice3D::Clear2(u32 count, const Rect* rects, u32 flags, u32 colour, float z, u32 stencil) {
    if (!target_) return DDERR_GENERIC;
    if (count && !rects) return DDERR_INVALIDPARAMS;
    if (target_->IsLost() || (zBuffer_ && zBuffer_->IsLost())) return DDERR_SURFACELOST;
    // The queue is drawn first so that primitives submitted before the clear land under it rather
    // than over it.
    FinishWork();
    const Rect whole{viewport_.x, viewport_.y, viewport_.x + viewport_.width, viewport_.y + viewport_.height};
    const bool rgb565 = target_->Format() == SurfaceFormat::Rgb565;
    const u32 r = colour >> 16 & 255, g = colour >> 8 & 255, b = colour & 255;
    clear_.colour = (flags & D3DCLEAR_TARGET) != 0;
    // colour is read as 0xRRGGBB. 0xFF8040 becomes 0xFC08 in Rgb565 and 0x7E08 in Xrgb1555.
    clear_.pixel = u16(rgb565 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3 : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    clear_.depth = false;
    if (zBuffer_ && (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) {
        const SurfaceFormat f = zBuffer_->Format();
        const bool both = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
        // Only one of depth and stencil: the other part of each word stays.
        clear_.depthKeep = f == SurfaceFormat::Z24S8 && !both ? (flags & D3DCLEAR_ZBUFFER ? 0xFFu : 0xFFFFFF00u) : 0;
        clear_.depthWord = DepthWord(f, z, stencil) & ~clear_.depthKeep;
        clear_.depth = clear_.depthKeep != 0 || (flags & D3DCLEAR_ZBUFFER);
    }
    if (!clear_.colour && !clear_.depth) return D3D_OK;
    // A count of 0 clears the whole viewport once. Given rectangles are clipped to the viewport,
    // and empty ones are skipped.
    for (u32 i = 0; i < std::max(count, 1u); ++i) {
        Rect c = count ? rects[i] : whole;
        c.left = std::max(c.left, whole.left), c.top = std::max(c.top, whole.top);
        c.right = std::min(c.right, whole.right), c.bottom = std::min(c.bottom, whole.bottom);
        if (c.Empty()) continue;
        clear_.rect = c;
        const int rows = c.bottom - c.top;
        // Example: 100 rows give bands of 13 rows and 8 items; 17 rows give bands of 3 rows and 6
        // items, the last band being 2 rows.
        if (threads_ == 2 && (long long)c.Width() * rows >= kParallelArea && rows >= 2 * kBandCount) {
            bandRowMin_ = c.top, bandRowMax_ = c.bottom;
            bandRows_ = (rows + kBandCount - 1) / kBandCount;
            RunPhase(Phase::ClearBands, (rows + bandRows_ - 1) / bandRows_);
        } else {
            ClearRows(c.top, c.bottom);
        }
    }
    return D3D_OK;
}

void SoftwareDevice3D::ClearRows(int y0, int y1) const {
    const Rect& c = clear_.rect;
    const size_t width = size_t(c.Width());
    for (int y = y0; y < y1; ++y) {
        if (clear_.colour) {
            u8* row = target_->Memory() + size_t(y) * size_t(target_->Pitch());
            FillRow(reinterpret_cast<u16*>(row) + c.left, width, clear_.pixel);
        }
        if (!clear_.depth) continue;
        u8* row = zBuffer_->Memory() + size_t(y) * size_t(zBuffer_->Pitch());
        if (zBuffer_->Format() == SurfaceFormat::Z16) {
            FillRow(reinterpret_cast<u16*>(row) + c.left, width, u16(clear_.depthWord));
        } else if (clear_.depthKeep) {
            u32* words = reinterpret_cast<u32*>(row) + c.left;
            for (size_t x = 0; x < width; ++x) words[x] = (words[x] & clear_.depthKeep) | clear_.depthWord;
        } else {
            FillRow(reinterpret_cast<u32*>(row) + c.left, width, clear_.depthWord);
        }
    }
}

// Chunk k covers slots first_ + k*chunkSize_ onward. Chunks past the end of the queue run no loop
// and leave an empty extent, with rowMin above rowMax.
void SoftwareDevice3D::SetupChunk(int chunk) {
    const size_t begin = first_ + size_t(chunk) * size_t(chunkSize_), end = std::min(begin + size_t(chunkSize_), queued_);
    ChunkExtent extent{INT_MAX, INT_MIN, 0};
    for (size_t i = begin; i < end; ++i) {
        Primitive& p = queue_[i];
        if (const Corners& c = corners_[i]; c.state) {
            if (!SetupTriangle(c.state, c.a, c.b, c.c, &p)) p.rowBegin = p.rowEnd = 0;  // nothing to draw
            else
                extent.area += (long long)(p.rowEnd - p.rowBegin) *
                               ((std::max({p.x[0], p.x[1], p.x[2]}) >> 4) - (std::min({p.x[0], p.x[1], p.x[2]}) >> 4) + 1);
        }
        rows_[i] = {p.rowBegin, p.rowEnd};
        if (p.rowBegin < p.rowEnd)
            extent.rowMin = std::min(extent.rowMin, p.rowBegin), extent.rowMax = std::max(extent.rowMax, p.rowEnd);
    }
    chunkExtents_[chunk] = extent;
}

// Each band walks the whole remaining queue in order, so pixels within a band are written in
// submission order. Bands do not overlap, so the two threads never write the same pixel.
void SoftwareDevice3D::DrawBand(int y0, int y1) const {
    for (size_t i = first_; i < queued_; ++i)
        if (rows_[i].begin < y1 && rows_[i].end > y0) DrawPrimitiveRows(queue_[i], y0, y1);
}

void SoftwareDevice3D::RunItem(Phase phase, int item) {
    if (phase == Phase::SetupChunks) {
        SetupChunk(item);
        return;
    }
    // Band item i covers bandRows_ rows from bandRowMin_; the last band is cut at bandRowMax_.
    const int y0 = bandRowMin_ + item * bandRows_, y1 = std::min(y0 + bandRows_, bandRowMax_);
    if (phase == Phase::DrawBands)
        DrawBand(y0, y1);
    else
        ClearRows(y0, y1);
}

bool SoftwareDevice3D::ClaimItem(unsigned job, Phase* phase, int* item) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A worker still carrying an older job number gets nothing, so it cannot take items of a phase
    // it did not see start.
    if (job_ != job || nextItem_ >= itemCount_) return false;
    *phase = phase_;
    *item = nextItem_++;
    // Counted under the same lock as the claim, so RunPhase's wait for zero also covers items the
    // worker has claimed but not yet finished.
    ++itemsInFlight_;
    return true;
}

void SoftwareDevice3D::ItemDone() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --itemsInFlight_;
    }
    done_.notify_one();
}

void SoftwareDevice3D::RunClaimedItems(unsigned job) {
    Phase phase;
    int item;
    while (ClaimItem(job, &phase, &item)) {
        RunItem(phase, item);
        ItemDone();
    }
}

void SoftwareDevice3D::WorkerLoop() {
    unsigned seen = 0;
    // A new job takes priority over streaming, and quit takes priority over both.
    auto ready = [&] { return quit_.load(std::memory_order_relaxed) || job_.load(std::memory_order_relaxed) != seen || StreamWaiting(); };
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        SpinThenWait(lock, wake_, ready);
        if (quit_) return;
        if (job_ != seen) {
            seen = job_;
            lock.unlock();
            RunClaimedItems(seen);
            lock.lock();
        } else {
            // Set under the mutex so StopStream, which sets stopStream_ under that mutex, cannot
            // miss a stream that is just starting.
            workerStreaming_ = true;
            lock.unlock();
            StreamPrimitives();
            lock.lock();
            workerStreaming_ = false;
            done_.notify_one();
        }
    }
}

void SoftwareDevice3D::Publish() {
    if (!worker_.joinable()) worker_ = std::thread(&SoftwareDevice3D::WorkerLoop, this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored under the mutex so the worker cannot miss the notify between checking its
        // predicate and waiting. The release store makes the slots written before it visible to
        // the worker's acquire load.
        published_.store(queued_, std::memory_order_release);
    }
    wake_.notify_one();
}

bool SoftwareDevice3D::StreamWaiting() const {
    return !stopStream_.load(std::memory_order_relaxed) &&
           published_.load(std::memory_order_relaxed) > streamed_.load(std::memory_order_relaxed);
}

// The worker's part while the queue fills: whole primitives in queue order, until it catches
// up or is stopped. It reads the queue through its own copies of the vectors' addresses, as
// the main thread writes the counters beside them for every triangle it queues.
void SoftwareDevice3D::StreamPrimitives() {
    Primitive* const queue = queue_.data();
    const Corners* const corners = corners_.data();
    size_t slot = streamed_.load(std::memory_order_relaxed);
    while (!stopStream_.load(std::memory_order_acquire) && slot < published_.load(std::memory_order_acquire)) {
        Primitive& p = queue[slot];
        const Corners& c = corners[slot];
        // A triangle whose setup fails is skipped, but it still counts as streamed.
        if (!c.state || SetupTriangle(c.state, c.a, c.b, c.c, &p))
            DrawPrimitiveRows(p, p.rowBegin, p.rowEnd);
        // Advanced only after the primitive is drawn, so StopStream's first_ never skips a
        // half-drawn slot.
        streamed_.store(++slot, std::memory_order_release);
    }
}

// Waits for the worker to finish the primitive it is drawing; the queue's rest starts after
// the last one it drew.
void SoftwareDevice3D::StopStream() {
    // With nothing published this flush, the worker is not streaming and there is nothing to stop.
    if (published_.load(std::memory_order_relaxed) == 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    stopStream_.store(true, std::memory_order_release);
    SpinThenWait(lock, done_, [&] { return !workerStreaming_.load(std::memory_order_relaxed); });
    // The main thread draws the queue from first_; everything before it is already on the target.
    first_ = streamed_.load(std::memory_order_relaxed);
    published_.store(0, std::memory_order_relaxed);
    streamed_.store(0, std::memory_order_relaxed);
    // Cleared only after published_ is 0, so StreamWaiting stays false until the next Publish.
    stopStream_.store(false, std::memory_order_relaxed);
}

// Both threads take items in turn until none is left, so a busy or late worker only means
// the main thread does more of them.
void SoftwareDevice3D::RunPhase(Phase phase, int items) {
    if (!worker_.joinable()) worker_ = std::thread(&SoftwareDevice3D::WorkerLoop, this);
    unsigned job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        phase_ = phase;
        itemCount_ = items;
        nextItem_ = 0;
        // The job number changes with each phase, which wakes the worker and invalidates claims
        // made against an older phase.
        job = ++job_;
    }
    wake_.notify_one();
    RunClaimedItems(job);
    std::unique_lock<std::mutex> lock(mutex_);
    // When the main thread runs out of items, only the worker's in-flight items remain, so this
    // wait ends once those are done.
    SpinThenWait(lock, done_, [&] { return itemsInFlight_.load(std::memory_order_relaxed) == 0; });
}

void SoftwareDevice3D::FinishWork() {
    // The stream is stopped first because it sets first_, which DrawQueue needs.
    StopStream();
    if (queued_ > first_) DrawQueue();
    queued_ = first_ = 0;
    slotLimit_ = 0;
    queuedTriangles_ = 0;
    // Resetting the count lets the next flush reuse the snapshots, and stateDirty_ forces a fresh
    // one for the first primitive queued after this.
    snapshotCount_ = 0;
    stateDirty_ = true;
}

// The slots from first_ on: set up, then drawn band by band.
void SoftwareDevice3D::DrawQueue() {
    // The remaining slots are split into 16 equal chunks, rounded up: 1000 slots give chunks of
    // 63, with a last chunk of 55.
    chunkSize_ = int((queued_ - first_ + kSetupChunks - 1) / kSetupChunks);
    if (threads_ == 2 && queuedTriangles_ >= kParallelSetup && queued_ - first_ >= kParallelSetup) {
        RunPhase(Phase::SetupChunks, kSetupChunks);
    } else {
        for (int chunk = 0; chunk < kSetupChunks; ++chunk) SetupChunk(chunk);
    }
    int rowMin = INT_MAX, rowMax = INT_MIN;
    long long area = 0;
    for (const ChunkExtent& e : chunkExtents_)
        rowMin = std::min(rowMin, e.rowMin), rowMax = std::max(rowMax, e.rowMax), area += e.area;
    // If every chunk is empty, rowMin stays above rowMax and nothing is drawn.
    if (threads_ == 2 && area >= kParallelArea && rowMax - rowMin >= 2 * kBandCount) {
        bandRowMin_ = rowMin, bandRowMax_ = rowMax;
        bandRows_ = (rowMax - rowMin + kBandCount - 1) / kBandCount;
        RunPhase(Phase::DrawBands, (rowMax - rowMin + bandRows_ - 1) / bandRows_);
    } else if (rowMin < rowMax) {
        DrawBand(rowMin, rowMax);
    }
}

void SoftwareDevice3D::SurfaceGone(const Surface* surface) {
    FinishWork();
    if (target_ == surface) {
        // Losing the target also drops the z-buffer. A distinct z-buffer is detached here because
        // the device stops pointing at it.
        if (zBuffer_ && zBuffer_ != surface) zBuffer_->DetachUser(this);
        target_ = nullptr, zBuffer_ = nullptr;
    }
    if (zBuffer_ == surface) zBuffer_ = nullptr;
    if (texture_ == surface) texture_ = nullptr;
    // Removed from the list so the destructor does not detach from a surface that is gone.
    texturesInUse_.erase(std::remove(texturesInUse_.begin(), texturesInUse_.end(), surface), texturesInUse_.end());
}

}  // namespace render
