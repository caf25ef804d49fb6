/*
 * Shows its pictures in a random order, fading in from black at the start and out to black at the
 * end. Each picture is held still for one phase, with one transition phase between neighbouring
 * pictures. Load splits the command's length into 2n+1 equal phases. Schedule shuffles the order
 * and picks a random transition for each boundary. Work maps rel to a phase and a fraction, and
 * DrawPhase copies pictures into the locked secondary surface, laying a black alpha quad over it
 * for the fades.
 */
#include "effects2d/slideshow.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "base/logbook.h"
#include "base/numeric.h"
#include "base/random.h"
#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "molt/moltddrw.h"
#include "render/render3d.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "textures/blit2d.h"
#include "timeline/demo.h"
#include "timeline/picturecollector.h"

std::unique_ptr<cZELTcommand> NewZELTslideshow(cZELTdemo* demo) { return std::make_unique<cZELTslideshow>(demo); }

int cZELTslideshow::Load(float entryStart, float entryLength, cScanner& s) {
    static const _tSymbol kEntries[] = {{kTokFile, kTokFile, nullptr}};
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    while (BodyGoesOn(s)) {
        // Only file statements are allowed; anything else fails the load.
        if (ReadStatement(s, kStatements) != kTokFile) return 0;
        const std::string name = s.ReadString();
        _tBitmap* bitmap = GetDemoPicture(demo, name.c_str());
        if (!bitmap) return 0;
        pictures.push_back(bitmap);
    }
    if (pictures.empty()) {
        s.Error(271, "A slideshow requires at least one picture!");
        return 0;
    }
    s.NextToken();
    // Example: three pictures give 7 phases; with a length of 14, each phase lasts 2.
    phaseCount = 2 * int(pictures.size()) + 1;
    phaseLength = length / float(phaseCount);
    return 1;
}

void cZELTslideshow::Schedule() {
    const int n = int(pictures.size());
    order.resize(size_t(n));
    for (int i = 0; i < n; i++) order[size_t(i)] = i;
    // This is a Fisher–Yates shuffle: each step swaps slot i-1 with a slot j chosen by scaling
    // RandomNext() by i and shifting right by 15 bits.
    for (int i = n; i >= 2; i--) {
        const int j = int((long long)RandomNext() * i >> 15);
        std::swap(order[size_t(j)], order[size_t(i - 1)]);
    }
    // Phase 0 fades the first picture in and phase 2n fades the last one out. Odd phases hold
    // order[i] still, and the even phases between them move from one picture to the next. For n =
    // 3 the sequence is fade in, still, transition, still, transition, still, fade out.
    phases.assign(size_t(phaseCount), Phase{-1, -1, 0});
    phases[0] = {-1, order[0], 0};
    for (int i = 0; i < n; i++) phases[size_t(2 * i + 1)] = {order[size_t(i)], order[size_t(i)], kStill};
    // Transition numbers start at 1, leaving 0 for the fades at the two ends.
    for (int i = 1; i < n; i++)
        phases[size_t(2 * i)] = {order[size_t(i - 1)], order[size_t(i)], 1 + int((long long)RandomNext() * kTransitions >> 15)};
    phases[size_t(2 * n)] = {order[size_t(n - 1)], -1, 0};
}

namespace {

// Copies the rectangle (sx, sy, w, h) of the bitmap to (dx, dy), clipped to the bitmap and
// to the width x height area.
void CopyRect(u8* bits, int pitch, int width, int height, const _tBitmap& bitmap, int sx, int sy, int dx, int dy, int w,
              int h) {
    // Example: sx -3 with w 10 and dx 0 becomes sx 0, dx 3, w 7, so the part left of the bitmap is
    // dropped and the rest keeps its place.
    if (sx < 0) {
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    if (dx < 0) {
        w += dx;
        sx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        h += dy;
        sy -= dy;
        dy = 0;
    }
    // The width is then cut so that neither the bitmap's right edge nor the area's right edge is
    // passed.
    w = std::min({w, bitmap.width - sx, width - dx});
    h = std::min({h, bitmap.height - sy, height - dy});
    if (w <= 0 || h <= 0) return;
    // Both sides use two bytes per pixel; the bitmap's rows step by its own Pitch().
    for (int y = 0; y < h; y++)
        std::memcpy(bits + size_t(dy + y) * size_t(pitch) + size_t(dx) * 2,
                    bitmap.data.data() + size_t(sy + y) * size_t(bitmap.Pitch()) + size_t(sx) * 2, size_t(w) * 2);
}

void ClearRect(u8* bits, int pitch, int width, int height, int x, int y, int w, int h) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
    // The rows are filled with zero bytes; an empty clipped range writes nothing.
    for (int row = y0; row < y1 && x0 < x1; row++)
        std::memset(bits + size_t(row) * size_t(pitch) + size_t(x0) * 2, 0, size_t(x1 - x0) * 2);
}

}  // namespace

void DrawSlideTransition(u8* bits, int pitch, int width, int height, const _tBitmap& from, const _tBitmap& to,
                         int transition, float f) {
    const int W = width, H = height;
    // Column copies (2 to 5) and their quarter-turned row copies (6 to 9).
    auto columns = [&](const _tBitmap& b, int sx, int dx, int n) { CopyRect(bits, pitch, W, H, b, sx, 0, dx, 0, n, H); };
    auto rows = [&](const _tBitmap& b, int sy, int dy, int n) { CopyRect(bits, pitch, W, H, b, 0, sy, 0, dy, W, n); };
    switch (transition) {
    case 2: {  // `to` slides in from the right over a still `from`
        // Example: W 640 and f 0.25 give k 480, so from's left 480 columns stay in place and to's
        // first 160 columns fill the right side.
        const int k = FloatToInt(W * (1 - f));
        columns(from, 0, 0, k);
        columns(to, 0, k, W - k);
        break;
    }
    case 3: {  // push to the left
        const int k = FloatToInt(W * (1 - f));
        columns(from, W - k, 0, k);
        columns(to, 0, k, W - k);
        break;
    }
    case 4: {  // `to` slides in from the left over a still `from`
        const int k = FloatToInt(W * f);
        columns(from, k, k, W - k);
        columns(to, W - k, 0, k);
        break;
    }
    case 5: {  // push to the right
        const int k = FloatToInt(W * f);
        columns(from, 0, k, W - k);
        columns(to, W - k, 0, k);
        break;
    }
    // Cases 6 to 9 repeat cases 2 to 5 with rows in place of columns.
    case 6: {
        const int k = FloatToInt(H * (1 - f));
        rows(from, 0, 0, k);
        rows(to, 0, k, H - k);
        break;
    }
    case 7: {
        const int k = FloatToInt(H * (1 - f));
        rows(from, H - k, 0, k);
        rows(to, 0, k, H - k);
        break;
    }
    case 8: {
        const int k = FloatToInt(H * f);
        rows(from, k, k, H - k);
        rows(to, H - k, 0, k);
        break;
    }
    case 9: {
        const int k = FloatToInt(H * f);
        rows(from, 0, k, H - k);
        rows(to, H - k, 0, k);
        break;
    }
    case 10: {  // `from` slides out to the left leaving black, then `to` slides in from the right
        // Example: W 640 and f 0.25 give k 320, so from is shifted left by 320 and the right 320
        // columns are black.
        if (f < 0.5f) {
            const int k = FloatToInt(W * 2 * f);
            columns(from, k, 0, W - k);
            ClearRect(bits, pitch, W, H, W - k, 0, k, H);
        } else {
            const int k = FloatToInt(W * (2 * f - 1));
            ClearRect(bits, pitch, W, H, 0, 0, W - k, H);
            columns(to, 0, W - k, k);
        }
        break;
    }
    case 12: {  // `from` slides out downwards leaving black, then `to` slides in from the top
        if (f < 0.5f) {
            const int k = FloatToInt(H * 2 * f);
            rows(from, 0, k, H - k);
            ClearRect(bits, pitch, W, H, 0, 0, W, k);
        } else {
            const int k = FloatToInt(H * (2 * f - 1));
            rows(to, H - k, 0, k);
            ClearRect(bits, pitch, W, H, 0, k, W, H - k);
        }
        break;
    }
    case 11:    // `to` slides in diagonally from the top-left corner over a still `from`
    case 13: {  // the same from the bottom-right corner
        const int kx = FloatToInt(W * f), ky = FloatToInt(H * f);
        const bool topLeft = transition == 11;
        // (x, y) is where to's visible kx by ky part goes: the top-left corner or the bottom-right
        // corner.
        const int x = topLeft ? 0 : W - kx, y = topLeft ? 0 : H - ky;
        // `from` where `to` does not cover it: the columns beside and the rows beyond.
        if (topLeft) {
            CopyRect(bits, pitch, W, H, from, kx, 0, kx, 0, W - kx, H);
            CopyRect(bits, pitch, W, H, from, 0, ky, 0, ky, kx, H - ky);
        } else {
            CopyRect(bits, pitch, W, H, from, 0, 0, 0, 0, W - kx, H);
            CopyRect(bits, pitch, W, H, from, W - kx, 0, W - kx, 0, kx, H - ky);
        }
        CopyRect(bits, pitch, W, H, to, topLeft ? W - kx : 0, topLeft ? H - ky : 0, x, y, kx, ky);
        // A black edge of 4 pixels along the moving picture's inner sides.
        if (kx > 0 && ky > 0) {
            constexpr int kEdge = 4;
            if (topLeft) {
                ClearRect(bits, pitch, W, H, kx, 0, kEdge, ky + kEdge);
                ClearRect(bits, pitch, W, H, 0, ky, kx, kEdge);
            } else {
                ClearRect(bits, pitch, W, H, x - kEdge, y - kEdge, kEdge, ky + kEdge);
                ClearRect(bits, pitch, W, H, x, y - kEdge, kx, kEdge);
            }
        }
        break;
    }
    default: break;
    }
}

int cZELTslideshow::DrawPhase(const Phase& phase, float f) {
    const render::Rect window = DDOutputRect();
    // Still pictures and the fades draw one picture, then maybe a black quad over it.
    if (phase.transition <= 1) {
        int shown = phase.from, alpha = 0;
        if (phase.transition == 0) {
            // From black (fade in) or to black (fade out).
            shown = phase.from < 0 ? phase.to : phase.from;
            // A fade in starts fully black and ends clear; a fade out does the reverse.
            alpha = FloatToInt(phase.from < 0 ? 255 - 255 * f : 255 * f);
        } else if (phase.transition == 1) {
            shown = f < 0.5f ? phase.from : phase.to;
            // Example: f 0.2 shows from under alpha 102 and f 0.8 shows to under alpha 102; the
            // black is fully opaque at the midpoint, where the picture switches.
            alpha = FloatToInt(f < 0.5f ? 2 * 255 * f : 510 - 2 * 255 * f);
        }
        if (shown >= 0) {
            // The lock lives only inside this block, so the surface is released before the black
            // quad is drawn.
            ScopedLock lock(DDSsecondary, &window);
            if (!lock.Locked()) {
                LogWrite("Lock() failed!");
                return 0;
            }
            DrawBitmap(lock.bits, lock.pitch, vm_vwidth, vm_vheight, *pictures[size_t(shown)], 0, 0);
        }
        alpha = std::clamp(alpha, 0, 255);
        if (alpha > 0 && !DrawColorQuad(u32(alpha) << 24, render::D3DBLEND_SRCALPHA, render::D3DBLEND_INVSRCALPHA))
            return 0;
        return 1;
    }
    ScopedLock lock(DDSsecondary, &window);
    if (!lock.Locked()) {
        LogWrite("Lock() failed!");
        return 0;
    }
    DrawSlideTransition(lock.bits, lock.pitch, vm_vwidth, vm_vheight, *pictures[size_t(phase.from)],
                        *pictures[size_t(phase.to)], phase.transition, f);
    return 1;
}

int cZELTslideshow::Work(float, float rel, float) {
    // With no pictures or a zero length there is nothing to draw, which is not an error.
    if (pictures.empty() || phaseLength <= 0) return 1;
    // A new order is drawn on the first frame and whenever rel goes backwards, so a rerun of the
    // command gets a fresh order.
    if (!scheduled || rel < previousRel) {
        Schedule();
        scheduled = true;
    }
    previousRel = rel;
    const float position = rel / phaseLength;
    int k = FloatToInt(position);
    float f = position - float(k);
    // Before the start, the opening of the first phase is shown; at or after the end, the last
    // phase is shown at f 1. Example: rel 4.5 with phaseLength 2 gives position 2.25, so phase 2
    // is drawn at f 0.25.
    if (k < 0) {
        k = 0;
        f = 0;
    } else if (k >= phaseCount) {
        k = phaseCount - 1;
        f = 1;
    }
    return DrawPhase(phases[size_t(k)], f);
}
