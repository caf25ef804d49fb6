/*
 * Loads a buffer and three 8-bit grey pictures, then each frame shades a bump-mapped scroller into
 * the buffer. Shade overlays the scroller on the height map in work and turns height differences
 * into offsets in bump. It then reuses work for the light map, looked up at the offset positions.
 * Work fades the brightness by rel, builds the 16-bit colour table, shades, and lets Draw scale
 * the result into the locked buffer area.
 */
#include "effects2d/bumpscroller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "base/logbook.h"
#include "base/numeric.h"
#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "molt/moltddrw.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "textures/picture.h"
#include "timeline/demo.h"
#include "timeline/graypicturecollector.h"

std::unique_ptr<cZELTcommand> NewZELTbumpscroller(cZELTdemo* demo) { return std::make_unique<cZELTbumpscroller>(demo); }

// Both buffers hold one byte per pixel of the kWidth by kHeight picture and start zeroed.
cZELTbumpscroller::cZELTbumpscroller(cZELTdemo* owner)
    : cZELTcommand(owner), bump(size_t(kWidth * kHeight)), work(size_t(kWidth * kHeight)) {}

int cZELTbumpscroller::Load(float entryStart, float entryLength, cScanner& s) {
    enum : i32 { kBuffer, kFile };
    static const _tSymbol kEntries[] = {{kBuffer, kTokBuffer, nullptr}, {kFile, kTokFile, nullptr}};
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    while (BodyGoesOn(s)) {
        switch (ReadStatement(s, kStatements)) {
        case kBuffer: buffer = ReadBufferParameter(s); break;
        case kFile: {
            // One file statement reads three names in this order: scroller, light map, height map.
            // Height 0 lets the scroller be of any height.
            struct Wanted {
                _tBitmap** picture;
                int width, height;  // 0: any
            } const wanted[3] = {{&scroller, kWidth, 0}, {&lightMap, 256, 256}, {&heightMap, kWidth, kHeight}};
            for (const Wanted& w : wanted) {
                const std::string name = s.ReadString();
                *w.picture = GetDemoGrayPicture(demo, name.c_str());
                if (!*w.picture) return 0;
                // The shading reads these sizes without further checks.
                if ((*w.picture)->width != w.width || (w.height && (*w.picture)->height != w.height) ||
                    (*w.picture)->bitsPerPixel != 8) {
                    s.Error(-1, "Picture \"%s\" must be %i pixels wide and %i high!", name.c_str(), w.width,
                            w.height ? w.height : (*w.picture)->height);
                    return 0;
                }
            }
            break;
        }
        default: return 0;
        }
    }
    s.NextToken();
    return 1;
}

// v = i × brightness lies in 0..65280, and its upper bits fill the colour fields, so brightness
// 128 halves every level.
void cZELTbumpscroller::ColorTable(int brightness, u16 table[256]) {
    for (int i = 0; i < 256; i++) {
        const u32 v = u32(i) * u32(brightness);
        table[i] = u16(v >> 12 | (v >> 11) << 11 | (v >> 10) << 5);
    }
}

// Fades in over the first unit of rel and out over the last unit of length. With length 10, rel
// 0.5 gives 128, rel 9.75 gives 64 and rel 5 gives 256. When both apply, the fade-out wins.
int cZELTbumpscroller::Brightness(float rel) const {
    int b = 256;
    if (rel < 1) b = FloatToInt(256 * rel);
    const float remaining = length - rel;
    if (remaining < 1) b = FloatToInt(256 * remaining);
    return std::clamp(b, 0, 256);
}

void cZELTbumpscroller::Shade(float phase) {
    // Work passes 75 × frac, so frac 0.5 gives phase 37.5 and a scroll of 600.
    const int scroll = FloatToInt(16 * phase);
    const int lx = FloatToInt(100 * std::sin(phase + 0.2f) + 125);
    const int ly = FloatToInt(50 * std::cos(1.862f * phase) + 100);

    // Height map: the background with the scroller's non-zero pixels over it.
    std::memcpy(work.data(), heightMap->data.data(), work.size());
    // The scroller's top starts at row 200 and rises 16 rows per phase unit; first and last clip
    // it to the picture rows. With scroll 600 and a scroller 1000 high, rows 0 up to kHeight show
    // the scroller from its row 400 on.
    const long long top = 200LL - scroll;
    const long long first = std::max(0LL, top), last = std::min<long long>(kHeight, top + scroller->height);
    for (long long y = first; y < last; y++) {
        const u8* in = scroller->data.data() + size_t(y - top) * size_t(scroller->width);
        u8* out = work.data() + size_t(y) * kWidth;
        // Zero pixels of the scroller let the background show through.
        for (int x = 0; x < kWidth; x++)
            if (in[x]) out[x] = in[x];
    }

    for (int y = 1; y <= 198; y++) {
        u8* b = bump.data() + size_t(y) * kWidth;
        const u8* h = work.data() + size_t(y) * kWidth;
        const u8* above = h - kWidth;
        // The height above-left less the height here lies in -255..255 and is halved into 0..255,
        // with 128 for flat: 100 above-left over 60 gives 148.
        for (int x = 1; x <= 318; x++) b[x] = u8((above[x - 1] - h[x] + 256) >> 1);
        b[0] = 0;
        b[319] = 255;
    }

    // Work is cleared and reused for the output, so rows outside 10..198 stay black.
    std::fill(work.begin(), work.end(), u8(0));
    const u8* light = lightMap->data.data();
    for (int y = 10; y <= 198; y++) {
        const u8* b = bump.data() + size_t(y) * kWidth;
        u8* out = work.data() + size_t(y) * kWidth;
        for (int x = 0; x < kWidth; x++) {
            // The same bump offset shifts both light-map coordinates; the unsigned test drops
            // negatives and values of 256 and up in one compare.
            const int u = x - lx + b[x], v = y - ly + b[x];
            if (unsigned(u) < 256 && unsigned(v) < 256) out[x] = light[v * 256 + u];
        }
    }
}

void cZELTbumpscroller::Draw(const u16 table[256], u8* bits, int pitch, int areaWidth, int areaHeight) const {
    // As large as fits with the 320:200 shape kept; 1:1 when that is 320 wide.
    const float scale = std::min(float(areaWidth) / kWidth, float(areaHeight) / kHeight);
    // An area of 640 by 480 gives scale 2, so a 640 by 400 picture is drawn at top 40.
    const int width = std::max(1, FloatToInt(kWidth * scale)), height = std::max(1, FloatToInt(kHeight * scale));
    const int left = (areaWidth - width) / 2, top = (areaHeight - height) / 2;
    if (width == kWidth) {
        for (int y = 0; y < std::min(height, kHeight); y++) {
            u16* out = reinterpret_cast<u16*>(bits + size_t(top + y) * size_t(pitch)) + left;
            const u8* in = work.data() + size_t(y) * kWidth;
            for (int x = 0; x < kWidth; x++) out[x] = table[in[x]];
        }
        return;
    }
    // 16.16 fixed-point steps: 320 source columns over 640 give 32768, half a pixel.
    const u32 stepX = (u32(kWidth) << 16) / u32(width), stepY = (u32(kHeight) << 16) / u32(height);
    u32 sy = 0;
    for (int y = 0; y < height; y++, sy += stepY) {
        u16* out = reinterpret_cast<u16*>(bits + size_t(top + y) * size_t(pitch)) + left;
        // Clamped so a rounding step never reads past the last source row.
        const u8* in = work.data() + size_t(std::min<u32>(sy >> 16, kHeight - 1)) * kWidth;
        u32 sx = 0;
        for (int x = 0; x < width; x++, sx += stepX) out[x] = table[in[std::min<u32>(sx >> 16, kWidth - 1)]];
    }
}

int cZELTbumpscroller::Work(float, float rel, float frac) {
    // Missing parts skip the frame but report success.
    if (!buffer || !scroller || !lightMap || !heightMap) return 1;
    ColorTable(Brightness(rel), colors);
    Shade(75 * frac);
    const render::Rect rect = BufferRect(*buffer);
    // Only the buffer's rectangle is locked.
    ScopedLock lock(buffer->surface, &rect);
    if (!lock.Locked()) {
        LogWrite("Lock() failed!");
        return 0;
    }
    Draw(colors, lock.bits, lock.pitch, vm_vwidth, vm_vheight);
    return 1;
}
