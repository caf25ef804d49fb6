// The software 3D device: the Device3D of render3d.h drawn by the rasterizer of this
// folder (rasterizer.h). Only the device's factory, its tests and its benchmark see this
// header; drawing code uses render3d.h.
//
// Threads: with two (the default) a persistent worker draws queued primitives in order while
// the calling thread goes on queueing more; when the queue is drawn, what the worker has not
// reached is cut into bands of rows that both threads take in turn. Every pixel is computed
// the same way whichever band or thread draws it, so the output is identical to one thread.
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
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "render/display.h"
#include "render/render3d.h"

namespace render {

struct RasterState;
struct Primitive;

class SoftwareDevice3D final : public Device3D, public SurfaceUser {
public:
    // 1 or 2 drawing threads.
    explicit SoftwareDevice3D(int threads = 2);
    ~SoftwareDevice3D() override;

    // Device3D
    HRESULT SetRenderTarget(Surface* target, Surface* zBuffer) override;
    HRESULT SetViewport(const Viewport& viewport) override;
    const Viewport& GetViewport() const override { return viewport_; }
    HRESULT SetRenderState(RenderState state, u32 value) override;
    HRESULT GetRenderState(RenderState state, u32* value) const override;
    HRESULT SetTexture(const Surface* texture) override;
    void SetWFar(float wFar) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT DrawPrimitive(PrimitiveType type, u32 vertexFormat, const void* vertices, u32 count, u32 flags) override;
    HRESULT DrawIndexedPrimitive(PrimitiveType type, u32 vertexFormat, const void* vertices, u32 vertexCount,
                                 const u16* indices, u32 indexCount, u32 flags) override;
    HRESULT Clear2(u32 count, const Rect* rects, u32 flags, u32 colour, float z, u32 stencil) override;

    // SurfaceUser
    void FinishWork() override;
    void SurfaceGone(const Surface* surface) override;

private:
    bool Usable() const;
    // The snapshot of the current state, taken anew after a change.
    const RasterState* CurrentState() {
        return stateDirty_ || snapshotCount_ == 0 ? NewSnapshot() : snapshots_[snapshotCount_ - 1].get();
    }
    const RasterState* NewSnapshot();
    void QueueTriangle(const TLVertex& a, const TLVertex& b, const TLVertex& c);
    // Makes room for one more slot and returns its index. Inlined: below the slot limit no
    // triangle needs more than one check.
    size_t NextSlot() {
        if (queued_ >= slotLimit_) MakeRoom();
        return queued_;
    }
    // Draws a full queue, hands the worker a batch and grows the slots, as due, and sets the
    // slot limit anew.
    void MakeRoom();
    void QueueLine(const TLVertex& a, const TLVertex& b);
    void QueuePoint(const TLVertex& a);
    template <typename Fetch>
    void Assemble(PrimitiveType type, u32 count, Fetch vertex);
    // A flush's work comes in two phases of items both threads take in turn: chunks of the
    // queue whose triangles are set up, then bands of rows drawn.
    // Clears are cut into bands of rows too.
    enum class Phase { SetupChunks, DrawBands, ClearBands };
    void DrawQueue();
    void SetupChunk(int chunk);
    void DrawBand(int y0, int y1) const;
    void ClearRows(int y0, int y1) const;
    void RunItem(Phase phase, int item);
    void RunPhase(Phase phase, int items);
    bool ClaimItem(unsigned job, Phase* phase, int* item);
    void ItemDone();
    void RunClaimedItems(unsigned job);
    void WorkerLoop();
    // The worker's drawing of queued primitives while more are queued.
    void Publish();
    bool StreamWaiting() const;
    void StreamPrimitives();
    void StopStream();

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
    size_t first_ = 0;              // slots before it were drawn by the worker as they came
    // Below this many slots in use, queueing one more needs no drawing, no batch for the
    // worker and no new slot; 0 after anything that may lower it.
    size_t slotLimit_ = 0;
    // Triangles by slot, set up when drawn (by either thread): their state and corners. The
    // main thread writes only these while queueing, never the primitives the worker sets up.
    // A null state marks a line or point, set up as it was queued.
    struct Corners {
        const RasterState* state;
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
    // The rectangle Clear2 is clearing: what goes into the target and the depth words (the
    // bits of depthKeep are kept).
    struct ClearJob {
        Rect rect;
        bool colour = false, depth = false;
        u16 pixel = 0;
        u32 depthWord = 0, depthKeep = 0;
    };
    ClearJob clear_;

    // Second drawing thread: shares the items of each phase of a flush with the main thread.
    const int threads_;
    std::thread worker_;
    std::mutex mutex_;  // guards the job fields below
    std::condition_variable wake_, done_;
    std::atomic<unsigned> job_{0};  // written under the mutex, read by the worker's spin too
    Phase phase_ = Phase::SetupChunks;
    int itemCount_ = 0, nextItem_ = 0;
    // Written under the mutex; atomic for the waits' spin.
    std::atomic<int> itemsInFlight_{0};
    int bandRowMin_ = 0, bandRowMax_ = 0, bandRows_ = 0, chunkSize_ = 0;
    std::atomic<bool> quit_{false};
    // Slots handed to the worker to draw as they come, and those it has drawn. The queue's
    // vectors keep their capacity meanwhile, so the worker's slots never move. Each thread
    // writes its own cache line: the main thread's per-triangle reads must not miss.
    alignas(64) std::atomic<size_t> published_{0};
    std::atomic<bool> stopStream_{false};
    alignas(64) std::atomic<size_t> streamed_{0};
    std::atomic<bool> workerStreaming_{false};  // written under the mutex
};

}  // namespace render
