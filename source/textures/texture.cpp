/*
 * Turns true-colour pictures into device textures and makes screen textures. The device's formats
 * come from render::TextureFormats, described as DirectDraw pixel formats; ChooseTextureFormat
 * scores them against the picture's channel depths, capped by the screen's, and CreateSurfaces
 * maps the choice back to a SurfaceFormat by exact match. Creation then locks MemorySurface,
 * writes converted pixels (or zeros, for a screen texture), unlocks it, and UploadTexture points
 * handle at surface, blitting from the memory surface when the two are separate. RestoreTexture
 * repeats that upload after a lost video surface is restored, and ReleaseTexture drops all three
 * surface references.
 */
#include "textures/texture.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/dxerrors.h"
#include "base/logbook.h"
#include "molt/moltddrw.h"
#include "textures/pcx.h"
#include "textures/tga.h"

using render::Surface;
using render::SurfaceFormat;

namespace {

// Every palette-index flag: a format with any of them is listed as paletted and never chosen.
constexpr u32 kPaletteFlags =
    DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 | DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXEDTO8;

// Only an 8-bit palettized format gets a palette flag, and DDPF_ALPHAPIXELS follows from a nonzero
// alpha mask, so the flags compared in FindSurfaceFormat are rebuilt the same way each time.
_tDDPixelFormat Describe(SurfaceFormat format) {
    const render::PixelFormat pf = render::DescribeFormat(format);
    _tDDPixelFormat out;
    out.bitCount = pf.bitCount;
    if (pf.palettized && pf.bitCount == 8) out.flags |= DDPF_PALETTEINDEXED8;
    if (pf.rgb) out.flags |= DDPF_RGB;
    if (pf.alphaMask) out.flags |= DDPF_ALPHAPIXELS;
    out.redMask = pf.redMask;
    out.greenMask = pf.greenMask;
    out.blueMask = pf.blueMask;
    out.alphaMask = pf.alphaMask;
    return out;
}

// The surface format of the device with exactly this pixel format.
bool FindSurfaceFormat(const _tDDPixelFormat& wanted, SurfaceFormat* found) {
    // The first format whose flags, depth and all four masks are equal wins; no near match is
    // accepted.
    for (SurfaceFormat format : render::TextureFormats()) {
        const _tDDPixelFormat f = Describe(format);
        if (f.flags == wanted.flags && f.bitCount == wanted.bitCount && f.redMask == wanted.redMask &&
            f.greenMask == wanted.greenMask && f.blueMask == wanted.blueMask && f.alphaMask == wanted.alphaMask) {
            *found = format;
            return true;
        }
    }
    return false;
}

// Shift (lowest set bit) and width (run of ones from there) of a channel mask.
void MaskShape(u32 mask, int& shift, int& width) {
    // Example: the green mask 0x07E0 gives shift 5 and width 6. A zero mask gives 0 and 0, and any
    // set bits above the first run of ones are ignored.
    shift = width = 0;
    if (!mask) return;
    while (!(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    while (mask & 1) {
        mask >>= 1;
        width++;
    }
}

int MaskWidth(u32 mask) {
    int shift, width;
    MaskShape(mask, shift, width);
    return width;
}

// One character per bit of the pixel, most significant first.
std::string ChannelString(const _tDDPixelFormat& f) {
    std::string all;
    for (int bit = 31; bit >= 0; bit--) {
        const u32 m = 1u << bit;
        char c = '0';
        if (f.alphaMask & m) c = 'A';
        if (f.redMask & m) c = 'R';
        if (f.greenMask & m) c = 'G';
        if (f.blueMask & m) c = 'B';
        all += c;
    }
    // The clamp keeps the substr start within 0..32 whatever bitCount the device reports.
    const int shown = std::clamp(int(f.bitCount), 0, 32);
    return all.substr(size_t(32 - shown));
}

const char* AlphaTag(const _tDDPixelFormat& f) { return (f.flags & DDPF_ALPHAPIXELS) ? "A" : ""; }
const char* RgbTag(const _tDDPixelFormat& f) { return (f.flags & DDPF_RGB) ? "RGB" : ""; }

// A channel the format lacks costs 255, even when none is wanted. Fewer bits than wanted cost the
// shortfall; extra bits cost half the excess, rounded down. For 5 wanted, a 4-bit mask costs 1 and
// an 8-bit mask costs 1.
int ChannelCost(u32 mask, int wanted) {
    if (!mask) return 255;
    const int n = MaskWidth(mask);
    return n <= wanted ? wanted - n : (n - wanted) / 2;
}

// Returns false so that callers can log and fail in one statement.
bool DirectDrawFailed(HRESULT result) {
    LogWrite("DirectDraw returned an error (0x%X): %s", unsigned(result), DDErrorName(result));
    return false;
}

// The surfaces of a texture: `surface` in the chosen placement and, with hardware textures,
// a separate system-memory MemorySurface; otherwise both are one.
bool CreateSurfaces(_tTexture& texture, const _tDDPixelFormat& chosen, bool hardwareTextures) {
    SurfaceFormat format;
    // No surface is taken before the format is known to exist on the device.
    if (!FindSurfaceFormat(chosen, &format)) return DirectDrawFailed(DDERR_INVALIDPIXELFORMAT);
    texture.surface = Surface::Create(texture.width, texture.height, format,
                                      hardwareTextures ? Surface::Placement::Video : Surface::Placement::System);
    if (!texture.surface) return DirectDrawFailed(DDERR_INVALIDPARAMS);
    // With hardware textures the program writes a second surface of the same size and format, and
    // UploadTexture blits it into the video surface.
    if (hardwareTextures)
        texture.MemorySurface = Surface::Create(texture.width, texture.height, format);
    else
        texture.MemorySurface = texture.surface;
    if (!texture.MemorySurface) {
        LogWrite("Creating system memory texture surface failed! (texture->MemorySurface == NULL)");
        // Frees the video surface already made, so a failure leaves nothing held.
        ReleaseTexture(texture);
        return false;
    }
    return true;
}

// Writes the picture's pixels converted into the format, `Bytes` bytes per pixel.
template <int Bytes>
void ConvertPixels(const _tPicture& picture, u8* bits, int pitch, const int shift[4], const int width[4]) {
    const u8* in = picture.pixels.data();
    for (int y = 0; y < picture.height; y++) {
        u8* out = bits + size_t(y) * size_t(pitch);
        for (int x = 0; x < picture.width; x++, in += 4, out += Bytes) {
            // Channels in the picture's byte order: alpha, red, green, blue.
            const u32 value = u32(in[0]) >> (8 - width[3]) << shift[3] | u32(in[1]) >> (8 - width[0]) << shift[0] |
                              u32(in[2]) >> (8 - width[1]) << shift[1] | u32(in[3]) >> (8 - width[2]) << shift[2];
            // Bytes are stored lowest first, whatever the width of the pixel.
            for (int b = 0; b < Bytes; b++) out[b] = u8(value >> (8 * b));
        }
    }
}

// The largest power of two not above limit, and 1 for a limit below 2. For 800 the loop doubles up
// to 512.
int LargestPowerOfTwo(int limit) {
    int p = 1;
    while (p <= limit / 2) p *= 2;
    return p;
}

}  // namespace

std::vector<_tDDPixelFormat> EnumTextureFormats(const render::Device3D* device) {
    std::vector<_tDDPixelFormat> formats;
    // The device is only tested for null; the list itself comes from render::TextureFormats.
    if (!device) return formats;
    for (SurfaceFormat format : render::TextureFormats()) formats.push_back(Describe(format));
    return formats;
}

void ListTextureFormats(const render::Device3D* device) { ListTextureFormats(EnumTextureFormats(device)); }

void ListTextureFormats(const std::vector<_tDDPixelFormat>& formats) {
    LogWrite("%s", "");
    LogWrite("Listing texture formats:");
    for (const _tDDPixelFormat& f : formats) {
        // Paletted formats are reported first; after them, a format without DDPF_RGB, or with YUV
        // or FOURCC, is called unsupported. Only the remaining formats show their bit layout.
        if (f.flags & kPaletteFlags) {
            if (f.flags & DDPF_PALETTEINDEXED1) LogWrite("  1 bit paletted format found");
            if (f.flags & DDPF_PALETTEINDEXED2) LogWrite("  2 bit paletted format found");
            if (f.flags & DDPF_PALETTEINDEXED4) LogWrite("  4 bit paletted format found");
            if (f.flags & DDPF_PALETTEINDEXED8) LogWrite("  8 bit paletted format found");
            if (f.flags & DDPF_PALETTEINDEXEDTO8) LogWrite("  8 bit paletted format found (DDPF_PALETTEINDEXEDTO8)");
        } else if (!(f.flags & DDPF_RGB) || (f.flags & (DDPF_YUV | DDPF_FOURCC))) {
            LogWrite("  unsupported non-RGB format found");
            if (f.flags & DDPF_YUV) LogWrite("   DDPF_YUV");
            if (f.flags & DDPF_FOURCC) LogWrite("   DDPF_FOURCC");
        } else {
            LogWrite("  Avaible format: %d bits in %s%s format: %s", f.bitCount, AlphaTag(f), RgbTag(f),
                     ChannelString(f).c_str());
        }
        // Compression and RGB-to-YUV are noted for every kind of entry.
        if (f.flags & DDPF_COMPRESSED) LogWrite("   DDPF_COMPRESSED");
        if (f.flags & DDPF_RGBTOYUV) LogWrite("   DDPF_RGBTOYUV");
    }
    LogWrite("%s", "");
}

_tDDPixelFormat ChooseTextureFormat(const render::Device3D* device, const _tPicture& picture) {
    return ChooseTextureFormat(EnumTextureFormats(device), picture);
}

_tDDPixelFormat ChooseTextureFormat(const std::vector<_tDDPixelFormat>& formats, const _tPicture& picture) {
    // The wanted depths are capped at the screen's channel widths, and alpha at the narrowest of
    // them: extra precision beyond what the screen shows is not paid for.
    const int wantRed = std::min(int(picture.redBits), vm_rlen);
    const int wantGreen = std::min(int(picture.greenBits), vm_glen);
    const int wantBlue = std::min(int(picture.blueBits), vm_blen);
    const int wantAlpha = std::min(int(picture.alphaBits), std::min({vm_rlen, vm_glen, vm_blen}));
    _tDDPixelFormat chosen;
    int best = 0x7FFFFFFF;
    for (const _tDDPixelFormat& f : formats) {
        // Only true RGB formats deeper than 8 bits are candidates. An alpha format is also skipped
        // for a picture without alpha.
        if (f.bitCount <= 8 || (f.flags & kPaletteFlags) || !(f.flags & DDPF_RGB)) continue;
        if ((f.flags & DDPF_ALPHAPIXELS) && wantAlpha == 0) continue;
        // Example for an 8888 picture on a 5-6-5 screen: red, green and blue are wanted at 5, 6
        // and 5, and alpha at 5. A 32-bit 8888 format scores 1+1+1+1 = 4. A 4444 format scores
        // 1+2+1+1 = 5, and plain 565 scores 255 for its missing alpha, so 8888 is chosen.
        int score = ChannelCost(f.redMask, wantRed) + ChannelCost(f.greenMask, wantGreen) +
                    ChannelCost(f.blueMask, wantBlue) + ChannelCost(f.alphaMask, wantAlpha);
        if (f.flags & DDPF_COMPRESSED) score -= 8;
        // The first candidate is taken whatever its score. After that only a strictly lower score
        // replaces it, so a tie keeps the earlier format.
        if (chosen.bitCount == 0 || score < best) {
            chosen = f;
            best = score;
        }
    }
    if (chosen.bitCount == 0)
        LogWrite("  No texture format found!");
    else
        LogWrite("  Choosen texture format: %d bits in %s%s format: %s", chosen.bitCount, AlphaTag(chosen),
                 RgbTag(chosen), ChannelString(chosen).c_str());
    return chosen;
}

_tDDPixelFormat ChooseScreenTextureFormat(const render::Device3D* device) {
    for (const _tDDPixelFormat& f : EnumTextureFormats(device)) {
        // The screen texture must store pixels exactly as the screen does: same depth and masks,
        // no alpha and no compression, so that screen bytes can be copied into it unchanged.
        if (f.bitCount == vm_bpp && !(f.flags & kPaletteFlags) && (f.flags & DDPF_RGB) &&
            !(f.flags & DDPF_ALPHAPIXELS) && !(f.flags & DDPF_COMPRESSED) && f.redMask == vm_rmask &&
            f.greenMask == vm_gmask && f.blueMask == vm_bmask)
            return f;
    }
    LogWrite("  No screen texture format found!");
    return {};
}

bool CreateTexture(_tTexture& texture, const _tPicture& picture, bool hardwareTextures) {
    // The old surfaces go first. The size is then set, because CreateSurfaces reads texture.width
    // and height.
    ReleaseTexture(texture);
    texture.isScreenTexture = 0;
    texture.width = picture.width;
    texture.height = picture.height;
    LogWrite("Loading a %i x %i %s%s%s%s texture...", texture.width, texture.height, picture.alphaBits >= 1 ? "A" : "",
             picture.redBits >= 1 ? "R" : "", picture.greenBits >= 1 ? "G" : "", picture.blueBits >= 1 ? "B" : "");
    // The pixel data must hold exactly 4 bytes per pixel, since ConvertPixels reads that many
    // without checking.
    if (picture.pixels.size() != size_t(picture.width) * size_t(picture.height) * 4 || picture.pixels.empty())
        return false;
    const _tDDPixelFormat chosen = ChooseTextureFormat(D3Ddevice, picture);
    if (chosen.bitCount == 0) return false;
    if (!CreateSurfaces(texture, chosen, hardwareTextures)) return false;

    void* bits = nullptr;
    int pitch = 0;
    if (texture.MemorySurface->Lock(nullptr, &bits, &pitch) != DD_OK) {
        LogWrite("Locking system memory texture surface failed!");
        ReleaseTexture(texture);
        return false;
    }
    // The texture's channel widths are those of the chosen format, not those of the picture.
    int shift[4], width[4];  // red, green, blue, alpha
    const u32 masks[4] = {chosen.redMask, chosen.greenMask, chosen.blueMask, chosen.alphaMask};
    for (int c = 0; c < 4; c++) MaskShape(masks[c], shift[c], width[c]);
    texture.redBits = width[0];
    texture.greenBits = width[1];
    texture.blueBits = width[2];
    texture.alphaBits = width[3];
    const int bytes = (chosen.bitCount + 7) / 8;
    // For each channel, the low byte is the right shift applied to the 8-bit value and the high
    // byte is the channel's position; 5-6-5 red prints 0B03. The first number is the row padding
    // beyond the pixels.
    LogWrite(" pitch: %d, by/p: %d, r:%04X, g:%04X, b:%04X, a:%04X", pitch - texture.width * bytes, bytes,
             (8 - width[0]) | shift[0] << 8, (8 - width[1]) | shift[1] << 8, (8 - width[2]) | shift[2] << 8,
             (8 - width[3]) | shift[3] << 8);
    switch (bytes) {
    case 1: ConvertPixels<1>(picture, static_cast<u8*>(bits), pitch, shift, width); break;
    case 2: ConvertPixels<2>(picture, static_cast<u8*>(bits), pitch, shift, width); break;
    case 3: ConvertPixels<3>(picture, static_cast<u8*>(bits), pitch, shift, width); break;
    default: ConvertPixels<4>(picture, static_cast<u8*>(bits), pitch, shift, width); break;
    }
    // The memory surface is unlocked before UploadTexture copies from it.
    texture.MemorySurface->Unlock();
    LogWrite(" uploading texture...");
    return UploadTexture(texture);
}

bool LoadTexture(_tTexture& texture, const char* name, bool hardwareTextures) {
    _tPicture picture;
    char path[512];
    // A null name counts as empty, and snprintf truncates a path longer than the buffer.
    std::snprintf(path, sizeof path, "textures\\%s.%s", name ? name : "", "PCX");
    LogWrite("Trying to load %s texture %s", "PCX", path);
    std::string pcxRefusal, tgaRefusal;
    bool read = ReadPicturePCX(path, picture, &pcxRefusal);
    if (!read) {
        std::snprintf(path, sizeof path, "textures\\%s.%s", name ? name : "", "TGA");
        LogWrite("Trying to load %s texture %s", "TGA", path);
        // TGA is tried only when the PCX read failed, and both refusals are kept for the failure
        // message.
        read = ReadPictureTGA(path, picture, &tgaRefusal);
    }
    if (!read) {
        LogWrite("Could not load texture!");
        for (const std::string& refusal : {pcxRefusal, tgaRefusal})
            if (!refusal.empty()) LogReason("%s", refusal.c_str());
        ReleaseTexture(texture);
        return false;
    }
    const bool created = CreateTexture(texture, picture, hardwareTextures);
    // The texture holds its own converted copy, so the picture can be freed whether or not
    // creation succeeded.
    picture.Free();
    return created;
}

bool CreateScreenTexture(_tTexture& texture, bool hardwareTextures, int width, int height) {
    ReleaseTexture(texture);
    // A device maximum of 0 or less means no limit; 65536 stands in for it.
    const int maxWidth = dd_maxTexWidth > 0 ? dd_maxTexWidth : 65536;
    const int maxHeight = dd_maxTexHeight > 0 ? dd_maxTexHeight : 65536;
    // Example: on a 640 x 480 window with no device limit, the default size is 512 x 256.
    int w = LargestPowerOfTwo(std::min(vm_vwidth, maxWidth));
    int h = LargestPowerOfTwo(std::min(vm_vheight, maxHeight));
    if (width > 0) w = width;
    if (height > 0) h = height;
    // Explicit sizes are still held to the device's maximum.
    if (dd_maxTexWidth > 0) w = std::min(w, dd_maxTexWidth);
    if (dd_maxTexHeight > 0) h = std::min(h, dd_maxTexHeight);
    LogWrite("Creating a %i x %i RGB screen texture...", w, h);
    texture.width = w;
    texture.height = h;
    const _tDDPixelFormat chosen = ChooseScreenTextureFormat(D3Ddevice);
    if (chosen.bitCount == 0) return false;
    if (!CreateSurfaces(texture, chosen, hardwareTextures)) return false;

    void* bits = nullptr;
    int pitch = 0;
    if (texture.MemorySurface->Lock(nullptr, &bits, &pitch) != DD_OK) {
        LogWrite("Locking system memory texture surface failed!");
        ReleaseTexture(texture);
        return false;
    }
    const int bytes = (chosen.bitCount + 7) / 8;
    // The texture's pixel size must match the screen's so that screen pixels can be copied into it
    // byte for byte. The surface is unlocked before it is released.
    if (bytes != vm_bypp) {
        LogWrite("Error! vm_bypp(%i) != bpp(%i)", vm_bypp, bytes);
        texture.MemorySurface->Unlock();
        ReleaseTexture(texture);
        return false;
    }
    // Only the w x bytes bytes of each row are cleared; any padding up to pitch is left as it was.
    for (int y = 0; y < h; y++) std::fill_n(static_cast<u8*>(bits) + size_t(y) * size_t(pitch), size_t(w * bytes), u8(0));
    texture.MemorySurface->Unlock();
    texture.isScreenTexture = 1;
    LogWrite(" uploading texture...");
    return UploadTexture(texture);
}

bool UploadTexture(_tTexture& texture) {
    // Without surfaces the upload counts as a success and leaves handle empty.
    texture.handle.reset();
    if (!texture.surface || !texture.MemorySurface) return true;
    texture.handle = texture.surface;
    // A shared surface already holds the pixels, so nothing is copied.
    if (texture.MemorySurface == texture.surface) return true;
    // The whole memory surface is blitted into the video surface. On failure, handle is still set.
    return texture.handle->Blt(nullptr, *texture.MemorySurface, nullptr) == DD_OK;
}

bool RestoreTexture(_tTexture* texture) {
    // A null texture counts as restored, and a texture missing a surface counts as failed.
    if (!texture) return true;
    if (!texture->surface || !texture->MemorySurface) return false;
    // A shared surface was made in system memory and is not restored here.
    if (texture->surface == texture->MemorySurface) return true;
    if (texture->surface->IsLost()) {
        if (texture->surface->Restore() != DD_OK) return false;
        // After a lost surface is restored, the pixels are copied in again from the memory
        // surface.
        return UploadTexture(*texture);
    }
    return true;
}

void ReleaseTexture(_tTexture& texture) {
    // Size and channel fields stay as they were; only the three surface references are dropped.
    texture.handle.reset();
    texture.surface.reset();
    texture.MemorySurface.reset();
}
