// Texture formats, texture creation and upload, screen textures, and the collectors of
// pictures, textures and crossfade maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/backends.h"
#include "base/logbook.h"
#include "base/random.h"
#include "molt/moltddrw.h"
#include "render/render3d.h"
#include "textures/picture.h"
#include "textures/picturefiles.h"
#include "textures/texture.h"
#include "timeline/demo.h"
#include "timeline/picturecollector.h"
#include "timeline/texturecollector.h"
#include "timeline/xfadecollector.h"

using namespace picturetest;

namespace {

// Records every log line while the object lives, so the exact text the code writes can be
// compared. The destructor installs an empty observer, so capture ends with the object's scope.
class LogCapture {
public:
    LogCapture() {
        SetLogObserver([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { SetLogObserver({}); }
    // Exact match of a whole line, for when a message must be present but its position can vary.
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::vector<std::string> lines;
};

// Builds an RGB pixel format from masks. DDPF_ALPHAPIXELS is set only when the alpha mask is
// nonzero, and extra adds further flags: Rgb(16, ..., 0, DDPF_COMPRESSED) is a compressed format
// without alpha.
_tDDPixelFormat Rgb(int bits, u32 r, u32 g, u32 b, u32 a = 0, u32 extra = 0) {
    _tDDPixelFormat f;
    f.flags = DDPF_RGB | (a ? u32(DDPF_ALPHAPIXELS) : 0u) | extra;
    f.bitCount = bits;
    f.redMask = r;
    f.greenMask = g;
    f.blueMask = b;
    f.alphaMask = a;
    return f;
}

// Red sits in the top five bits of 5-6-5. 4-4-4-4 and 1-5-5-5 put alpha above red. k8888 is 32-bit
// ARGB.
const _tDDPixelFormat k565 = Rgb(16, 0xF800, 0x07E0, 0x001F);
const _tDDPixelFormat k555 = Rgb(16, 0x7C00, 0x03E0, 0x001F);
const _tDDPixelFormat k4444 = Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
const _tDDPixelFormat k1555 = Rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000);
const _tDDPixelFormat k8888 = Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);

// Only the channel depths are set; everything else keeps its default.
_tPicture Bits(int r, int g, int b, int a) {
    _tPicture p;
    p.redBits = r;
    p.greenBits = g;
    p.blueBits = b;
    p.alphaBits = a;
    return p;
}

// Compares the flags, the bit count and the four masks; formats that differ only in other fields
// count as the same.
bool Same(const _tDDPixelFormat& a, const _tDDPixelFormat& b) {
    return a.flags == b.flags && a.bitCount == b.bitCount && a.redMask == b.redMask && a.greenMask == b.greenMask &&
           a.blueMask == b.blueMask && a.alphaMask == b.alphaMask;
}

// The headless display at a screen size, with the log captured.
class Display : public ::testing::Test {
protected:
    // The dd_ globals are set before InitDD, so it opens a windowed screen at the requested size.
    // rgb555 asks for a 5-5-5 screen instead of 5-6-5. The ASSERT stops the test when no device
    // can be made.
    void Open(int width, int height, bool rgb555 = false) {
        dd_fullscreen = false;
        dd_rgb555 = rgb555;
        dd_requestedScreenWidth = width;
        dd_requestedScreenHeight = height;
        ASSERT_TRUE(InitDD(NewDevice3D));
    }
    // Releases every surface and resets dd_rgb555, since the dd_ globals outlive the fixture and
    // the next test would otherwise inherit a 5-5-5 screen.
    void TearDown() override {
        DDReleaseAll();
        dd_rgb555 = false;
    }
    LogCapture log;
};

// Locks the whole surface (null rectangle) and reads one 16-bit pixel. Row y starts y * pitch
// bytes in and each pixel takes 2 bytes, so (2, 1) is at pitch + 4. memcpy avoids reading a u16
// through a possibly unaligned pointer. Valid only for 16-bit surfaces.
u16 SurfacePixel(render::Surface& s, int x, int y) {
    void* bits;
    int pitch;
    EXPECT_EQ(s.Lock(nullptr, &bits, &pitch), DD_OK);
    u16 v;
    std::memcpy(&v, static_cast<u8*>(bits) + y * pitch + x * 2, 2);
    s.Unlock();
    return v;
}

}  // namespace

TEST(TextureFormats, ChoiceByScore) {
    // The screen's depth takes part in the choice, so a 5-6-5 screen is set first.
    SetScreen(640, 480);
    struct Case {
        const char* what;
        std::vector<_tDDPixelFormat> formats;
        _tPicture picture;
        _tDDPixelFormat want;
        const char* message;
    } cases[] = {
        {"8-8-8 wants 5-6-5-0: 5-6-5 costs 255, 5-5-5 256, alpha formats are skipped",
         {k555, k4444, k565, k1555}, Bits(8, 8, 8, 0), k565,
         "  Choosen texture format: 16 bits in RGB format: RRRRRGGGGGGBBBBB"},
        {"8-8-8-8 wants 5-6-5-5: 4-4-4-4 and 1-5-5-5 both cost 5, the first wins",
         {k565, k4444, k1555}, Bits(8, 8, 8, 8), k4444,
         "  Choosen texture format: 16 bits in ARGB format: AAAARRRRGGGGBBBB"},
        {"the same in the other order", {k1555, k4444}, Bits(8, 8, 8, 8), k1555,
         "  Choosen texture format: 16 bits in ARGB format: ARRRRRGGGGGBBBBB"},
        {"wider channels cost half their excess: 8-8-8-8 costs 1+1+1+1",
         {k8888, k4444}, Bits(8, 8, 8, 8), k8888,
         "  Choosen texture format: 32 bits in ARGB format: AAAAAAAARRRRRRRRGGGGGGGGBBBBBBBB"},
        {"a compressed format earns 8", {k565, Rgb(16, 0x7C00, 0x03E0, 0x001F, 0, DDPF_COMPRESSED)}, Bits(8, 8, 8, 0),
         Rgb(16, 0x7C00, 0x03E0, 0x001F, 0, DDPF_COMPRESSED),
         "  Choosen texture format: 16 bits in RGB format: 0RRRRRGGGGGBBBBB"},
        {"palettized, 8-bit and non-RGB formats never qualify",
         {_tDDPixelFormat{DDPF_PALETTEINDEXED8 | DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0},
          Rgb(8, 0xE0, 0x1C, 0x03), _tDDPixelFormat{DDPF_YUV, 16, 0, 0, 0, 0}},
         Bits(8, 8, 8, 0), _tDDPixelFormat{}, "  No texture format found!"},
        {"only alpha formats for a picture without alpha", {k4444, k1555}, Bits(8, 8, 8, 0), _tDDPixelFormat{},
         "  No texture format found!"},
    };
    // Each case gets its own LogCapture, so exactly one line (the choice or the failure) is
    // checked per case. SCOPED_TRACE names the case in any failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const _tDDPixelFormat got = ChooseTextureFormat(c.formats, c.picture);
        // On failure this prints the bit count and the red and alpha masks in hex, which is enough
        // to tell which candidate came back.
        EXPECT_TRUE(Same(got, c.want)) << got.bitCount << " " << std::hex << got.redMask << " " << got.alphaMask;
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], c.message);
    }
    // A 5-5-5 screen wants 5 green bits: 5-5-5 is exact, and 5-6-5's extra bit costs
    // (6 - 5) / 2 = 0, so the first of the two wins.
    SetScreen(640, 480, true);
    LogCapture log;
    EXPECT_TRUE(Same(ChooseTextureFormat({k565, k555}, Bits(8, 8, 8, 0)), k565));
    EXPECT_TRUE(Same(ChooseTextureFormat({k555, k565}, Bits(8, 8, 8, 0)), k555));
    // Restores the 5-6-5 screen so later tests do not inherit the 5-5-5 one.
    SetScreen(640, 480);
}

TEST(TextureFormats, Listing) {
    LogCapture log;
    // Paletted formats are listed by index depth, RGB formats by bit layout, and the rest as
    // unsupported. Each flag listed under a format gets its own indented line, and the listing is
    // framed by empty lines.
    ListTextureFormats({
        _tDDPixelFormat{DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0},
        _tDDPixelFormat{DDPF_PALETTEINDEXED4, 4, 0, 0, 0, 0},
        _tDDPixelFormat{DDPF_PALETTEINDEXEDTO8 | DDPF_PALETTEINDEXED1, 1, 0, 0, 0, 0},
        k565,
        k4444,
        _tDDPixelFormat{DDPF_YUV | DDPF_FOURCC, 16, 0, 0, 0, 0},
        Rgb(16, 0x7C00, 0x03E0, 0x001F, 0, DDPF_COMPRESSED | DDPF_RGBTOYUV),
    });
    // The third entry yields two lines, one for DDPF_PALETTEINDEXED1 and one for
    // DDPF_PALETTEINDEXEDTO8. The 5-5-5 format without alpha shows its unused top bit as 0.
    const std::vector<std::string> want = {
        "",
        "Listing texture formats:",
        "  8 bit paletted format found",
        "  4 bit paletted format found",
        "  1 bit paletted format found",
        "  8 bit paletted format found (DDPF_PALETTEINDEXEDTO8)",
        "  Avaible format: 16 bits in RGB format: RRRRRGGGGGGBBBBB",
        "  Avaible format: 16 bits in ARGB format: AAAARRRRGGGGBBBB",
        "  unsupported non-RGB format found",
        "   DDPF_YUV",
        "   DDPF_FOURCC",
        "  Avaible format: 16 bits in RGB format: 0RRRRRGGGGGBBBBB",
        "   DDPF_COMPRESSED",
        "   DDPF_RGBTOYUV",
        "",
    };
    EXPECT_EQ(log.lines, want);
}

TEST_F(Display, DeviceFormatsAndTextureCreation) {
    Open(320, 240);
    // Drops the lines InitDD logged, so only the device listing is compared.
    log.lines.clear();
    // The headless device offers one paletted and four 16-bit formats; these are the candidates
    // CreateTexture chooses from below.
    ListTextureFormats(D3Ddevice);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"", "Listing texture formats:", "  8 bit paletted format found",
                                                    "  Avaible format: 16 bits in RGB format: RRRRRGGGGGGBBBBB",
                                                    "  Avaible format: 16 bits in RGB format: 0RRRRRGGGGGBBBBB",
                                                    "  Avaible format: 16 bits in ARGB format: AAAARRRRGGGGBBBB",
                                                    "  Avaible format: 16 bits in ARGB format: ARRRRRGGGGGBBBBB", ""}));

    // A 3 x 2 true-colour picture becomes a 5-6-5 texture.
    _tPicture picture;
    ASSERT_TRUE(picture.Create(3, 2));
    picture.redBits = picture.greenBits = picture.blueBits = 8;
    // Some colours lose low bits in 5-6-5, such as {8, 4, 8} and {127, 128, 200}. The expected
    // values therefore come from the same Rgb565 conversion, not from the raw bytes.
    const u8 colours[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {8, 4, 8}, {127, 128, 200}};
    for (int i = 0; i < 6; i++) {
        // Each picture pixel takes 4 bytes. The first is set to 255 and the next three hold red,
        // green and blue, so pixel i starts at byte 4 * i.
        picture.pixels[size_t(4 * i)] = 255;
        std::memcpy(&picture.pixels[size_t(4 * i + 1)], colours[i], 3);
    }
    // The same picture goes into a video-memory (hardware) texture and a system-memory texture.
    // Both must log the same lines and hold the same pixels.
    for (bool hardware : {true, false}) {
        SCOPED_TRACE(hardware ? "hardware" : "software");
        log.lines.clear();
        _tTexture texture;
        ASSERT_TRUE(CreateTexture(texture, picture, hardware));
        EXPECT_EQ(log.lines, (std::vector<std::string>{
                                 "Loading a 3 x 2 RGB texture...",
                                 "  Choosen texture format: 16 bits in RGB format: RRRRRGGGGGGBBBBB",
                                 " pitch: 0, by/p: 2, r:0B03, g:0502, b:0003, a:0008",
                                 " uploading texture...",
                             }));
        EXPECT_EQ(texture.redBits, 5);
        EXPECT_EQ(texture.greenBits, 6);
        EXPECT_EQ(texture.alphaBits, 0);
        EXPECT_EQ(texture.isScreenTexture, 0);
        ASSERT_TRUE(texture.handle);
        EXPECT_EQ(texture.handle, texture.surface);
        // surface and MemorySurface are the same object only for the software texture.
        EXPECT_EQ(texture.surface == texture.MemorySurface, !hardware);
        // Pixel i sits at column i % 3 and row i / 3 of the 3 x 2 texture, the same order in which
        // the colours were written.
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(SurfacePixel(*texture.handle, i % 3, i / 3), Rgb565(colours[i][0], colours[i][1], colours[i][2]));

        // A lost video-memory surface is restored and filled again from the memory surface
        // (a system-memory texture is never lost).
        if (hardware) {
            texture.surface->MarkLost();
            ASSERT_TRUE(RestoreTexture(&texture));
            EXPECT_EQ(SurfacePixel(*texture.handle, 2, 1), Rgb565(127, 128, 200));
        }
        // Restoring a texture that is not lost still succeeds.
        EXPECT_TRUE(RestoreTexture(&texture));
        ReleaseTexture(texture);
        EXPECT_FALSE(texture.surface || texture.MemorySurface || texture.handle);
        // After release there is nothing left to restore, so RestoreTexture fails.
        EXPECT_FALSE(RestoreTexture(&texture));
    }
    // A null texture pointer, by contrast, reports success.
    EXPECT_TRUE(RestoreTexture(nullptr));

    // With alpha: 4-4-4-4, the first of the two formats that score 5.
    picture.alphaBits = 8;
    // The first byte of pixel 0 now acts as alpha. 4-4-4-4 keeps the top four bits of each
    // channel: alpha 0x80 gives 8 in bits 12 to 15, red 255 gives F in bits 8 to 11, and green and
    // blue are 0, hence 0x8F00 below.
    picture.pixels[0] = 0x80;
    log.lines.clear();
    _tTexture withAlpha;
    ASSERT_TRUE(CreateTexture(withAlpha, picture, true));
    EXPECT_EQ(log.lines[0], "Loading a 3 x 2 ARGB texture...");
    EXPECT_EQ(log.lines[2], " pitch: 0, by/p: 2, r:0804, g:0404, b:0004, a:0C04");
    EXPECT_EQ(withAlpha.alphaBits, 4);
    EXPECT_EQ(SurfacePixel(*withAlpha.handle, 0, 0), 0x8F00);

    // Drawn through the device: a quad mapping texel centres 1:1 shows the texels.
    render::Device3D& device = *D3Ddevice;
    const u32 white = 0xFFFFFFFF;
    // The quad is placed at vm_x0, vm_y0, the same origin used when DDSsecondary is read back.
    const float x0 = float(vm_x0), y0 = float(vm_y0);
    _tTexture plain;
    // Switches back to a 5-6-5 texture, so the drawn pixels compare against plain Rgb565 values.
    picture.alphaBits = 0;
    ASSERT_TRUE(CreateTexture(plain, picture, true));
    // Pre-transformed vertices span exactly 3 x 2 pixels with texture coordinates from 0 to 1, so
    // each screen pixel maps onto one texel.
    const render::TLVertex quad[4] = {{x0, y0, 0, 1, white, white, 0, 0, 0, 0},
                                        {x0 + 3, y0, 0, 1, white, white, 1, 0, 0, 0},
                                        {x0 + 3, y0 + 2, 0, 1, white, white, 1, 1, 0, 0},
                                        {x0, y0 + 2, 0, 1, white, white, 0, 1, 0, 0}};
    ASSERT_EQ(device.BeginScene(), D3D_OK);
    // Nearest filtering with no dithering, no depth test and no culling leaves each drawn pixel
    // equal to its texel, whatever the fan's winding.
    device.SetRenderState(render::D3DRENDERSTATE_TEXTUREMAG, render::D3DFILTER_NEAREST);
    device.SetRenderState(render::D3DRENDERSTATE_TEXTUREMIN, render::D3DFILTER_NEAREST);
    device.SetRenderState(render::D3DRENDERSTATE_DITHERENABLE, 0);
    device.SetRenderState(render::D3DRENDERSTATE_ZENABLE, render::D3DZB_FALSE);
    device.SetRenderState(render::D3DRENDERSTATE_CULLMODE, render::D3DCULL_NONE);
    ASSERT_EQ(device.SetTexture(plain.handle.get()), D3D_OK);
    ASSERT_EQ(device.DrawPrimitive(render::D3DPT_TRIANGLEFAN, render::kVertexFormatTL2, quad, 4), D3D_OK);
    ASSERT_EQ(device.EndScene(), D3D_OK);
    device.SetTexture(nullptr);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(SurfacePixel(*DDSsecondary, vm_x0 + i % 3, vm_y0 + i / 3),
                  Rgb565(colours[i][0], colours[i][1], colours[i][2]));
}

TEST_F(Display, ScreenTextureSizes) {
    Open(640, 480);
    struct Case {
        int maxWidth, maxHeight, width, height;
        int wantWidth, wantHeight;
    } cases[] = {
        {0, 0, 0, 0, 512, 256},       // the largest powers of two inside 640 x 480
        {256, 256, 0, 0, 256, 256},   // the device limit
        {0, 0, 100, 0, 100, 256},     // a requested width, default height
        {0, 0, -1, -1, 512, 256},
        {256, 128, 1000, 30, 256, 30},
    };
    // 0 means no device limit, and the size then falls back to the largest powers of two within
    // the screen: 512 and 256 for 640 x 480. A negative request acts like 0. The last case clamps
    // width 1000 to the limit 256 but keeps the requested height 30.
    for (const Case& c : cases) {
        dd_maxTexWidth = c.maxWidth;
        dd_maxTexHeight = c.maxHeight;
        log.lines.clear();
        _tTexture texture;
        ASSERT_TRUE(CreateScreenTexture(texture, true, c.width, c.height));
        EXPECT_EQ(texture.width, c.wantWidth);
        EXPECT_EQ(texture.height, c.wantHeight);
        EXPECT_EQ(texture.isScreenTexture, 1);
        // A 5-6-5 screen gives a 5-6-5 screen texture.
        EXPECT_EQ(texture.surface->Format(), render::SurfaceFormat::Rgb565);
        EXPECT_EQ(log.lines.front(),
                  "Creating a " + std::to_string(c.wantWidth) + " x " + std::to_string(c.wantHeight) + " RGB screen texture...");
        EXPECT_EQ(log.lines.back(), " uploading texture...");
    }
    // Releases the 640 x 480 display before opening the next one; TearDown then releases the
    // second.
    DDReleaseAll();
    // A 5-5-5 screen takes the X1-5-5-5 format.
    Open(320, 240, true);
    _tTexture texture;
    ASSERT_TRUE(CreateScreenTexture(texture, false, 0, 0));
    EXPECT_EQ(texture.surface->Format(), render::SurfaceFormat::Xrgb1555);
}

TEST_F(Display, LoadTextureTriesPcxThenTga) {
    Open(320, 240);
    MemoryFiles files;
    // Only a TGA file exists, under the textures folder with an upper-case extension.
    files.Add("textures\\alpha.TGA", TgaHeader(10, 2, 1, 32) + "\x81\x10\x20\x30\x40");
    log.lines.clear();
    _tTexture texture;
    // LoadTexture builds each path from the name and tries PCX before TGA, logging every attempt.
    ASSERT_TRUE(LoadTexture(texture, "alpha", true));
    EXPECT_EQ(log.lines[0], "Trying to load PCX texture textures\\alpha.PCX");
    EXPECT_EQ(log.lines[1], "Trying to load TGA texture textures\\alpha.TGA");
    EXPECT_EQ(log.lines[2], "Loading a 2 x 1 ARGB texture...");
    log.lines.clear();
    // Both attempts fail for an unknown name, and the texture is left without a surface.
    EXPECT_FALSE(LoadTexture(texture, "none", true));
    EXPECT_EQ(log.lines.back(), "Could not load texture!");
    EXPECT_FALSE(texture.surface);
}

TEST_F(Display, Collectors) {
    Open(320, 240);
    MemoryFiles files;
    // A 4 x 2 paletted picture, rescaled to the screen window.
    PcxLayout layout;
    // xmax and ymax are inclusive, so 3 and 1 give the 4 x 2 picture. Each line holds 4 bytes, one
    // palette index per pixel.
    layout.xmax = 3;
    layout.ymax = 1;
    layout.bytesPerLine = 4;
    files.Add("pictures\\small.PCX", MakePcx(layout, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), RampPalette()));
    files.Add("textures\\wall.TGA", TgaHeader(10, 2, 1, 32) + "\x81\x10\x20\x30\x40");
    cZELTdemo demo;

    log.lines.clear();
    // The picture comes back scaled to the whole 320 x 240 screen at 2 bytes per pixel.
    _tBitmap* picture = GetDemoPicture(&demo, "small");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 320);
    EXPECT_EQ(picture->height, 240);
    u16 corner;
    // Bottom-right pixel: row 239 of a 320-pixel-wide image plus column 319, times 2 bytes.
    std::memcpy(&corner, picture->data.data() + (239 * 320 + 319) * 2, 2);
    EXPECT_EQ(corner, Rgb565(8, 247, 4));
    EXPECT_EQ(GetDemoPicture(&demo, "SMALL"), picture);  // one item for both spellings
    EXPECT_EQ(demo.FindCollector("picture")->Count(), 1);
    // A missing picture yields null and logs the path that was tried.
    EXPECT_FALSE(GetDemoPicture(&demo, "missing"));
    EXPECT_TRUE(log.Has("Could not load pictures\\missing.PCX"));

    // The texture collector lists the formats when it is made.
    log.lines.clear();
    _tTexture* wall = GetDemoTexture(&demo, "wall");
    ASSERT_TRUE(wall);
    EXPECT_EQ(log.lines[1], "Listing texture formats:");
    EXPECT_FALSE(wall->isScreenTexture);
    EXPECT_FALSE(GetDemoTexture(&demo, "nothing"));
    EXPECT_TRUE(log.Has("Error on loading texture nothing"));

    // Screen textures: the key carries the size; the item is then found by its plain name.
    cZELTdatacollector* textures = demo.FindCollector("texture");
    _tCollectorItem* screen = textures->Get("\x08\x08" "01280064Screen");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->key, "Screen");
    EXPECT_EQ(screen->As<_tTexture>()->width, 128);
    EXPECT_EQ(screen->As<_tTexture>()->height, 64);
    EXPECT_EQ(GetDemoTexture(&demo, "screen"), screen->As<_tTexture>());
    log.lines.clear();
    // A second screen texture under the same name in another case is refused and logged rather
    // than shared.
    EXPECT_FALSE(textures->Get("\x08SCREEN"));
    EXPECT_TRUE(log.Has("Texture SCREEN already exists!"));
    // Without the size part, the screen texture takes 256 x 128.
    _tCollectorItem* full = textures->Get("\x08" "full");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->As<_tTexture>()->width, 256);
    EXPECT_EQ(full->As<_tTexture>()->height, 128);
    EXPECT_FALSE(textures->Get("\x08\x08" "12x4name"));
    // Restoring after a loss brings every texture back.
    wall->surface->MarkLost();
    // RestoreAll reports 1 here, and the lost wall surface comes back.
    EXPECT_EQ(textures->RestoreAll(), 1);
    EXPECT_FALSE(wall->surface->IsLost());

    // Crossfade maps: 8 bits unless the key is "16", with the generator's noise.
    RandomSeed(1);
    _tBitmap* narrow = GetDemoCrossfadeMap(&demo, "8");
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->bitsPerPixel, 8);
    RandomSeed(1);
    _tBitmap* wide = GetDemoCrossfadeMap(&demo, "16");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->bitsPerPixel, 16);
    EXPECT_EQ(wide->width, 320);
    // Pixel (0, 0): (0 + 1 + 1) x 10000 + 32767 = 52767, plus the first value r / 2 - 8192.
    RandomSeed(1);
    // Reseeding again replays the first value the 16-bit map drew for pixel (0, 0).
    const int first = RandomNext();
    u16 v;
    std::memcpy(&v, wide->data.data(), 2);
    EXPECT_EQ(v, 52767 + first / 2 - 8192);
    // The 8-bit map holds the top byte of the 16-bit value at the same pixel.
    EXPECT_EQ(narrow->data[0], v >> 8);
}

TEST(Random, TheLinearCongruentialSequence) {
    RandomSeed(1);
    // state = state * 1103515245 + 12345, value = bits 16..30.
    EXPECT_EQ(RandomNext(), 16838);
    EXPECT_EQ(RandomNext(), 5758);
    EXPECT_EQ(RandomNext(), 10113);
    // Resets the shared generator so later tests start from the same state.
    RandomSeed(1);
}
