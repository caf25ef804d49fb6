// Textures: the choice of a texture pixel format among those the 3D device offers, texture
// creation from a picture with conversion into that format, screen textures that effects
// render or grab the screen into, upload into the device's texture surface and restoring
// after a display loss.
//
// A texture has two surfaces: MemorySurface, which the program writes, and surface, which
// the device draws with. With hardware textures they are separate and UploadTexture copies
// the first into the second; otherwise they are one surface held twice.
#pragma once
#include <memory>
#include <vector>

#include "base/types.h"
#include "render/display.h"
#include "textures/picture.h"

namespace render {
class Device3D;
}

// DirectDraw pixel-format flags (DDPF_*).
enum : u32 {
    DDPF_ALPHAPIXELS = 0x1,
    DDPF_FOURCC = 0x4,
    DDPF_PALETTEINDEXED4 = 0x8,
    DDPF_PALETTEINDEXEDTO8 = 0x10,
    DDPF_PALETTEINDEXED8 = 0x20,
    DDPF_RGB = 0x40,
    DDPF_COMPRESSED = 0x80,
    DDPF_RGBTOYUV = 0x100,
    DDPF_YUV = 0x200,
    DDPF_PALETTEINDEXED1 = 0x800,
    DDPF_PALETTEINDEXED2 = 0x1000,
};

// A texture pixel format as the device enumerates it; bitCount 0 means none.
struct _tDDPixelFormat {
    u32 flags = 0;
    i32 bitCount = 0;
    u32 redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};

struct _tTexture {
    i32 width = 0;
    i32 height = 0;
    std::shared_ptr<render::Surface> MemorySurface;  // written by the program
    std::shared_ptr<render::Surface> surface;        // drawn by the device
    std::shared_ptr<render::Surface> handle;         // what the device draws with, set by upload
    i32 redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0;  // of the chosen format
    i32 isScreenTexture = 0;
};

// The device's texture formats in enumeration order; none without a device.
std::vector<_tDDPixelFormat> EnumTextureFormats(const render::Device3D* device);

void ListTextureFormats(const render::Device3D* device);
void ListTextureFormats(const std::vector<_tDDPixelFormat>& formats);

// The best-scoring format for the picture on the current screen; bitCount 0 when none.
_tDDPixelFormat ChooseTextureFormat(const render::Device3D* device, const _tPicture& picture);
_tDDPixelFormat ChooseTextureFormat(const std::vector<_tDDPixelFormat>& formats, const _tPicture& picture);
// The first format equal to the screen's 16-bit format; bitCount 0 when none.
_tDDPixelFormat ChooseScreenTextureFormat(const render::Device3D* device);

// Each of these first releases the texture's old surfaces, and leaves it released when it
// fails (after the logbook line saying why).
bool CreateTexture(_tTexture& texture, const _tPicture& picture, bool hardwareTextures);
// "textures\NAME.PCX", else "textures\NAME.TGA".
bool LoadTexture(_tTexture& texture, const char* name, bool hardwareTextures);
// width or height <= 0: the largest power of two that fits the screen window (and the
// device's maximum texture size).
bool CreateScreenTexture(_tTexture& texture, bool hardwareTextures, int width, int height);
bool UploadTexture(_tTexture& texture);
bool RestoreTexture(_tTexture* texture);
void ReleaseTexture(_tTexture& texture);
