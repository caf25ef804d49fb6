// Display surfaces: the DirectDraw-like stand-in the display layer and the effects draw on.
//
// A Surface is plain system memory: width x height pixels of one fixed format, rows `pitch`
// bytes apart. Colour surfaces (render targets, temporary buffers, bitmaps) are 16-bit 5-6-5
// or X1-5-5-5; texture surfaces use one of the texture formats below; depth surfaces hold the
// z-buffer of the 3D device (render3d.h).
//
// Results follow DirectDraw: DD_OK (0) on success, otherwise one of the DDERR_* values with
// DirectX's own numbers, so the display layer can log their symbolic names.
//
// Lost surfaces: MarkLost() makes Lock, Fill and Blt fail with DDERR_SURFACELOST (as a lost
// fullscreen focus or a mode change does); Restore() clears the memory to 0 and makes the
// surface usable again. Content is therefore gone after a loss, as with video memory.
//
// Flipping: there is no flipping chain here. The display layer keeps the primary surface and
// the back buffer as two surfaces and shows a frame by presenting one of them (or blitting
// the back buffer to the primary surface), then draws the next frame into the back buffer.
//
// Threads: a surface is used from one thread. The 3D device may still hold queued drawing
// that reads or writes a surface; Lock, Fill, Blt and Restore finish that drawing first.
#pragma once
#include <memory>
#include <vector>

#include "base/dxerrors.h"
#include "base/numeric.h"
#include "base/types.h"
#include "platform/frame.h"

namespace render {


// The surface formats the stand-in knows. Texture formats are listed in the order the 3D
// device enumerates them (TextureFormats()).
enum class SurfaceFormat {
    Rgb565,    // 16 bits: RRRRRGGGGGGBBBBB (screen and texture)
    Xrgb1555,  // 16 bits: 0RRRRRGGGGGBBBBB (screen and texture; "5-5-5")
    Argb4444,  // 16 bits: AAAARRRRGGGGBBBB (texture)
    Argb1555,  // 16 bits: ARRRRRGGGGGBBBBB (texture)
    Pal8,      // 8 bits of palette index: enumerated for texture choice, never drawn with
    Z16,       // depth: 16 bits of z
    Z24S8,     // depth: 32 bits, z in bits 8..31, stencil in bits 0..7
    Z32,       // depth: 32 bits of z
};

// DirectDraw's view of a format (DDPIXELFORMAT reduced to what the program reads).
struct PixelFormat {
    int bitCount = 0;     // bits per pixel
    bool palettized = false;
    bool rgb = false;     // colour channels present (false for depth and palette formats)
    u32 redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    int zBits = 0, stencilBits = 0;  // depth formats only
};

PixelFormat DescribeFormat(SurfaceFormat format);
int BytesPerPixel(SurfaceFormat format);
bool IsDepthFormat(SurfaceFormat format);

// Texture formats in enumeration order: Pal8, Rgb565, Xrgb1555, Argb4444, Argb1555.
const std::vector<SurfaceFormat>& TextureFormats();
// Depth formats the device offers: Z16, Z24S8, Z32.
const std::vector<SurfaceFormat>& DepthFormats();

// Rectangle in pixels, right and bottom exclusive (Win32 RECT).
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
};

class Surface;

// Something that may hold queued work on a surface (the 3D device). The surface asks it to
// finish that work before its memory is touched, and tells it when the surface goes away.
class SurfaceUser {
public:
    virtual void FinishWork() = 0;
    virtual void SurfaceGone(const Surface* surface) = 0;

protected:
    ~SurfaceUser() = default;
};

class Surface {
public:
    // Largest width or height accepted.
    static constexpr int kMaxSize = 8192;

    // Where a surface lies: video memory is lost with the display (LoseVideoMemorySurfaces),
    // system memory never is.
    enum class Placement { System, Video };

    // A cleared surface, or null for a size out of 1..kMaxSize.
    static std::unique_ptr<Surface> Create(int width, int height, SurfaceFormat format,
                                           Placement placement = Placement::System);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Pitch() const { return pitch_; }  // bytes from one row to the next
    SurfaceFormat Format() const { return format_; }
    PixelFormat Pixels() const { return DescribeFormat(format_); }

    // Lock: the address of the rectangle's top-left pixel (whole surface for null) and the
    // pitch. Locks nest; every Lock needs its Unlock. A lock counts as a write: textures
    // are converted again for the 3D device after the last Unlock.
    HRESULT Lock(const Rect* rect, void** bits, int* pitch);
    HRESULT Unlock();
    bool IsLocked() const { return locks_ > 0; }

    // Colour-fill blit: fills the rectangle (null: whole surface), clipped to the surface,
    // with the raw pixel value (for depth surfaces the raw depth word).
    HRESULT Fill(const Rect* rect, u32 value);

    // Fast blit from a surface of the same format. dest and src rectangles (null: whole
    // surface). Equal sizes copy 1:1, clipped to both surfaces; different sizes stretch by
    // nearest pixel, skipping destination pixels outside the destination surface.
    // Overlapping copies inside one surface are handled.
    HRESULT Blt(const Rect* dest, const Surface& src, const Rect* srcRect);

    bool IsLost() const { return lost_; }
    void MarkLost();
    bool InVideoMemory() const { return placement_ == Placement::Video; }
    HRESULT Restore();  // clears to 0; DD_OK also when it was not lost

    // Flip of a chain: exchanges the contents with a surface of the same size and format,
    // as a flipping chain's front and back buffer trade places.
    HRESULT SwapContents(Surface& other);

    // For the 3D device: its queued work reads or writes this surface.
    void AttachUser(SurfaceUser* user) { user_ = user; }
    void DetachUser(const SurfaceUser* user) {
        if (user_ == user) user_ = nullptr;
    }
    // Raw memory without a lock, for the 3D device.
    u8* Memory() { return memory_.data(); }
    const u8* Memory() const { return memory_.data(); }
    // Texel content as 8-bit ARGB, converted again whenever the surface changed. Only
    // for texture formats (empty for others). Used by the 3D device's sampler.
    const std::vector<u32>& TexelsArgb() const;
    // Whether the format carries alpha.
    bool HasAlpha() const { return Pixels().alphaMask != 0; }

private:
    Surface(int width, int height, SurfaceFormat format, Placement placement);
    void FinishUserWork();
    bool ClipFill(const Rect* rect, Rect* out) const;

    int width_, height_, pitch_;
    SurfaceFormat format_;
    Placement placement_;
    std::vector<u8> memory_;
    int locks_ = 0;
    bool lost_ = false;
    u32 version_ = 1;  // changes with every write
    SurfaceUser* user_ = nullptr;
    mutable std::vector<u32> texels_;
    mutable u32 texelsVersion_ = 0;
};

// Marks every surface in video memory lost, as a lost fullscreen focus or a mode change
// does; their owners restore them. Main thread only, like the creation of surfaces.
void LoseVideoMemorySurfaces();

// A colour surface as the outputs and captures of the platform take a finished frame.
platform::FrameView FrameOf(const Surface& surface);


}  // namespace render
