/*
 * Maps each surface format to its DirectDraw pixel description and keeps each Surface as one byte
 * vector of pitch times height. Fill, Blt, SwapContents, Restore and the outermost Unlock bump
 * version_. TexelsArgb compares version_ with its cached version to decide whether to convert
 * again. Lock, Fill, Blt, SwapContents and Restore first ask the attached user to finish its
 * queued work. Video surfaces join a process-wide list while they live, and
 * LoseVideoMemorySurfaces flags each of them lost until Restore.
 */
#include "render/display.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace render {

// Fields a case does not set keep PixelFormat's zero defaults. For example, Argb4444 takes alpha
// from bits 12..15. A value outside the cases yields an all-zero format with 0 bytes per pixel.
PixelFormat DescribeFormat(SurfaceFormat format) {
    PixelFormat f;
    switch (format) {
    case SurfaceFormat::Rgb565:
        f.bitCount = 16, f.rgb = true, f.redMask = 0xF800, f.greenMask = 0x07E0, f.blueMask = 0x001F;
        break;
    case SurfaceFormat::Xrgb1555:
        f.bitCount = 16, f.rgb = true, f.redMask = 0x7C00, f.greenMask = 0x03E0, f.blueMask = 0x001F;
        break;
    case SurfaceFormat::Argb4444:
        f.bitCount = 16, f.rgb = true, f.redMask = 0x0F00, f.greenMask = 0x00F0, f.blueMask = 0x000F;
        f.alphaMask = 0xF000;
        break;
    case SurfaceFormat::Argb1555:
        f.bitCount = 16, f.rgb = true, f.redMask = 0x7C00, f.greenMask = 0x03E0, f.blueMask = 0x001F;
        f.alphaMask = 0x8000;
        break;
    case SurfaceFormat::Pal8: f.bitCount = 8, f.palettized = true; break;
    case SurfaceFormat::Z16: f.bitCount = 16, f.zBits = 16; break;
    case SurfaceFormat::Z24S8: f.bitCount = 32, f.zBits = 24, f.stencilBits = 8; break;
    case SurfaceFormat::Z32: f.bitCount = 32, f.zBits = 32; break;
    }
    return f;
}

// Integer division of the bit count: Pal8 gives 1, the 16-bit formats 2, Z24S8 and Z32 give 4.
int BytesPerPixel(SurfaceFormat format) { return DescribeFormat(format).bitCount / 8; }

bool IsDepthFormat(SurfaceFormat format) { return DescribeFormat(format).zBits != 0; }

// Built once on the first call; every call returns the same vector.
const std::vector<SurfaceFormat>& TextureFormats() {
    static const std::vector<SurfaceFormat> formats{SurfaceFormat::Pal8, SurfaceFormat::Rgb565,
                                                    SurfaceFormat::Xrgb1555, SurfaceFormat::Argb4444,
                                                    SurfaceFormat::Argb1555};
    return formats;
}

const std::vector<SurfaceFormat>& DepthFormats() {
    static const std::vector<SurfaceFormat> formats{SurfaceFormat::Z16, SurfaceFormat::Z24S8,
                                                    SurfaceFormat::Z32};
    return formats;
}

namespace {
// Every live surface in video memory, for LoseVideoMemorySurfaces. Never destroyed: surfaces
// held by other statics may go after it at exit.
std::vector<Surface*>& VideoMemorySurfaces() {
    static auto* surfaces = new std::vector<Surface*>;
    return *surfaces;
}
}  // namespace

// Both sides must be 1..8192. At 4 bytes per pixel that keeps the pitch at most 32768, well inside
// int.
std::unique_ptr<Surface> Surface::Create(int width, int height, SurfaceFormat format, Placement placement) {
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) return nullptr;
    return std::unique_ptr<Surface>(new Surface(width, height, format, placement));
}

// Rows are packed with no padding, so a 640-wide Rgb565 surface has a pitch of 1280. The vector
// starts zeroed, which is what makes Create's surface cleared.
Surface::Surface(int width, int height, SurfaceFormat format, Placement placement)
    : width_(width), height_(height), pitch_(width * BytesPerPixel(format)), format_(format),
      placement_(placement), memory_(size_t(pitch_) * size_t(height)) {
    if (placement_ == Placement::Video) VideoMemorySurfaces().push_back(this);
}

// Leaving the list keeps LoseVideoMemorySurfaces from reaching a destroyed surface.
Surface::~Surface() {
    if (placement_ == Placement::Video) std::erase(VideoMemorySurfaces(), this);
    if (user_) user_->SurfaceGone(this);
}

void LoseVideoMemorySurfaces() {
    for (Surface* surface : VideoMemorySurfaces()) surface->MarkLost();
}

void Surface::FinishUserWork() {
    if (user_) user_->FinishWork();
}

// Unlike Fill, the rectangle is not clipped: any part outside the surface, or an empty one, is
// refused. The lock count only rises on success. Example: rect left 2, top 3 on that 640-wide
// Rgb565 surface gives offset 3 * 1280 + 2 * 2 = 3844.
HRESULT Surface::Lock(const Rect* rect, void** bits, int* pitch) {
    if (!bits || !pitch) return DDERR_INVALIDPARAMS;
    *bits = nullptr;
    if (lost_) return DDERR_SURFACELOST;
    Rect r{0, 0, width_, height_};
    if (rect) {
        r = *rect;
        if (r.left < 0 || r.top < 0 || r.right > width_ || r.bottom > height_ || r.Empty())
            return DDERR_INVALIDRECT;
    }
    FinishUserWork();
    ++locks_;
    *bits = memory_.data() + size_t(r.top) * size_t(pitch_) + size_t(r.left) * size_t(BytesPerPixel(format_));
    *pitch = pitch_;
    return DD_OK;
}

HRESULT Surface::Unlock() {
    if (locks_ == 0) return DDERR_NOTLOCKED;
    // Two nested Locks and two Unlocks change the version once, when the count returns to 0.
    if (--locks_ == 0) ++version_;
    return DD_OK;
}

// Clamps to the surface; a null rect means the whole surface. An inverted or fully outside
// rectangle comes out empty and yields false.
bool Surface::ClipFill(const Rect* rect, Rect* out) const {
    Rect r = rect ? *rect : Rect{0, 0, width_, height_};
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width_);
    r.bottom = std::min(r.bottom, height_);
    *out = r;
    return !r.Empty();
}

HRESULT Surface::Fill(const Rect* rect, u32 value) {
    if (lost_) return DDERR_SURFACELOST;
    Rect r;
    // Nothing to fill: success without waiting on the user or changing the version.
    if (!ClipFill(rect, &r)) return DD_OK;
    FinishUserWork();
    const int bpp = BytesPerPixel(format_);
    for (int y = r.top; y < r.bottom; ++y) {
        u8* row = memory_.data() + size_t(y) * size_t(pitch_) + size_t(r.left) * size_t(bpp);
        const int n = r.Width();
        // One byte per pixel keeps only the value's low byte, two bytes its low 16 bits. Four-byte
        // formats take the whole word, stencil bits of Z24S8 included.
        if (bpp == 1) {
            std::memset(row, int(value & 0xFF), size_t(n));
        } else if (bpp == 2) {
            std::fill_n(reinterpret_cast<u16*>(row), n, u16(value));
        } else {
            std::fill_n(reinterpret_cast<u32*>(row), n, value);
        }
    }
    ++version_;
    return DD_OK;
}

HRESULT Surface::Blt(const Rect* dest, const Surface& src, const Rect* srcRect) {
    // Format is checked before loss, and empty rectangles are errors here, unlike in Fill.
    if (src.format_ != format_) return DDERR_INVALIDPIXELFORMAT;
    if (lost_ || src.lost_) return DDERR_SURFACELOST;
    Rect d = dest ? *dest : Rect{0, 0, width_, height_};
    Rect s = srcRect ? *srcRect : Rect{0, 0, src.width_, src.height_};
    if (d.Empty() || s.Empty()) return DDERR_INVALIDRECT;
    FinishUserWork();
    // The source's queued work must finish too; src is const, hence the cast.
    const_cast<Surface&>(src).FinishUserWork();
    const int bpp = BytesPerPixel(format_);
    if (d.Width() == s.Width() && d.Height() == s.Height()) {
        // 1:1: clip against both surfaces, moving the other rectangle along.
        int dx0 = std::max({d.left, 0, d.left + (0 - s.left)});
        int dy0 = std::max({d.top, 0, d.top + (0 - s.top)});
        int dx1 = std::min({d.right, width_, d.left + (src.width_ - s.left)});
        int dy1 = std::min({d.bottom, height_, d.top + (src.height_ - s.top)});
        // Nothing overlaps: returns before the version bump.
        if (dx1 <= dx0 || dy1 <= dy0) return DD_OK;
        const int sx0 = s.left + (dx0 - d.left), sy0 = s.top + (dy0 - d.top);
        const size_t bytes = size_t(dx1 - dx0) * size_t(bpp);
        const int rows = dy1 - dy0;
        // Copy bottom-up when the source lies below the destination in the same memory.
        const bool backwards = &src == this && sy0 < dy0;
        for (int i = 0; i < rows; ++i) {
            const int k = backwards ? rows - 1 - i : i;
            // memmove also covers overlap inside one row.
            std::memmove(memory_.data() + size_t(dy0 + k) * size_t(pitch_) + size_t(dx0) * size_t(bpp),
                         src.memory_.data() + size_t(sy0 + k) * size_t(src.pitch_) + size_t(sx0) * size_t(bpp),
                         bytes);
        }
    } else {
        // Stretch: each destination pixel takes the source pixel under its centre.
        std::vector<u8> copy;
        const u8* srcMem = src.memory_.data();
        // Stretching within one surface reads a snapshot, so pixels already written are not read
        // again.
        if (&src == this) {
            copy = memory_;
            srcMem = copy.data();
        }
        for (int y = std::max(d.top, 0); y < std::min(d.bottom, height_); ++y) {
            // Takes the source row under the centre of each destination row. For destination
            // height 4 and source height 2, rows 0..3 map to (1*2)/8, (3*2)/8, (5*2)/8 and
            // (7*2)/8, which is 0, 0, 1, 1. 64-bit products keep large sizes from overflowing.
            const int sy = s.top + int((std::int64_t(y - d.top) * 2 + 1) * s.Height() / (std::int64_t(d.Height()) * 2));
            // Source rows outside the source surface leave the destination pixel unchanged.
            if (sy < 0 || sy >= src.height_) continue;
            for (int x = std::max(d.left, 0); x < std::min(d.right, width_); ++x) {
                const int sx = s.left + int((std::int64_t(x - d.left) * 2 + 1) * s.Width() / (std::int64_t(d.Width()) * 2));
                if (sx < 0 || sx >= src.width_) continue;
                std::memcpy(memory_.data() + size_t(y) * size_t(pitch_) + size_t(x) * size_t(bpp),
                            srcMem + size_t(sy) * size_t(src.pitch_) + size_t(sx) * size_t(bpp), size_t(bpp));
            }
        }
    }
    ++version_;
    return DD_OK;
}

void Surface::MarkLost() { lost_ = true; }

HRESULT Surface::SwapContents(Surface& other) {
    if (other.width_ != width_ || other.height_ != height_ || other.format_ != format_ || other.pitch_ != pitch_)
        return DDERR_INVALIDPARAMS;
    if (lost_ || other.lost_) return DDERR_SURFACELOST;
    if (locks_ > 0 || other.locks_ > 0) return DDERR_SURFACEBUSY;
    FinishUserWork();
    other.FinishUserWork();
    // Exchanges the buffers; each surface keeps its own user and placement.
    memory_.swap(other.memory_);
    ++version_;
    ++other.version_;
    return DD_OK;
}

// Zeroes the memory even when the surface was not lost; the lock count is left as it is.
HRESULT Surface::Restore() {
    FinishUserWork();
    std::fill(memory_.begin(), memory_.end(), u8(0));
    lost_ = false;
    ++version_;
    return DD_OK;
}

const std::vector<u32>& Surface::TexelsArgb() const {
    // version_ starts at 1 and texelsVersion_ at 0, so the first call always converts.
    if (texelsVersion_ == version_) return texels_;
    texelsVersion_ = version_;
    const PixelFormat f = Pixels();
    // Pal8 and depth formats: the empty result is cached as well.
    if (!f.rgb) {
        texels_.clear();
        return texels_;
    }
    struct Channel {
        int shift, bits;
    };
    // Shift and width of a contiguous mask: 0x07E0 gives shift 5, width 6. A zero mask gives width
    // 0.
    auto channel = [](u32 mask) {
        Channel c{0, 0};
        if (!mask) return c;
        while (!(mask & 1)) mask >>= 1, ++c.shift;
        while (mask & 1) mask >>= 1, ++c.bits;
        return c;
    };
    const Channel a = channel(f.alphaMask), r = channel(f.redMask), g = channel(f.greenMask),
                  b = channel(f.blueMask);
    // 16-bit formats only: a table of all 65536 values would cost more than the loop.
    texels_.resize(size_t(width_) * size_t(height_));
    for (int y = 0; y < height_; ++y) {
        const u16* row = reinterpret_cast<const u16*>(memory_.data() + size_t(y) * size_t(pitch_));
        u32* out = texels_.data() + size_t(y) * size_t(width_);
        for (int x = 0; x < width_; ++x) {
            const u32 p = row[x];
            // Without an alpha mask every texel is opaque. For example, Rgb565 0xF800 has red
            // field 31, zero green and blue, and alpha 255.
            const u32 av = a.bits ? ExpandChannel(p >> a.shift & ((1u << a.bits) - 1), a.bits) : 255;
            out[x] = av << 24 | ExpandChannel(p >> r.shift & ((1u << r.bits) - 1), r.bits) << 16 |
                     ExpandChannel(p >> g.shift & ((1u << g.bits) - 1), g.bits) << 8 |
                     ExpandChannel(p >> b.shift & ((1u << b.bits) - 1), b.bits);
        }
    }
    return texels_;
}

platform::FrameView FrameOf(const Surface& surface) {
    platform::FrameView frame;
    frame.memory = surface.Memory();
    frame.width = surface.Width();
    frame.height = surface.Height();
    frame.pitch = surface.Pitch();
    // Any format other than Xrgb1555 is reported as Rgb565. The memory field points at the
    // surface's buffer and is not a copy.
    frame.format = surface.Format() == SurfaceFormat::Xrgb1555 ? platform::FrameFormat::Xrgb1555
                                                                 : platform::FrameFormat::Rgb565;
    return frame;
}

}  // namespace render
