/*
 * Scrolls a row of text items from right to left across the screen window. Load takes the text
 * either by name from the scroll-text collection or built from an inline text and a font. For a
 * given rel, Layout computes the screen quad and texture coordinates of every visible glyph,
 * including each item's fly-off path and the sine wave. Work sets the render states and draws
 * those quads, switching texture only when a glyph's font texture differs from the previous
 * glyph's.
 */
#include "effects2d/scrolly.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "effects2d/texquad.h"
#include "molt/moltddrw.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "textures/font.h"
#include "timeline/scrollycollector.h"

using namespace render;

std::unique_ptr<cZELTcommand> NewZELTscrolly(cZELTdemo* demo) { return std::make_unique<cZELTscrolly>(demo); }

int cZELTscrolly::Load(float entryStart, float entryLength, cScanner& s) {
    enum : i32 { kFile, kTint, kFont, kText, kSpeed, kY, kWave, kFilter, kTransparency };
    static const _tSymbol kEntries[] = {
        {kFile, kTokFile, nullptr},        {kTint, kTokTint, nullptr},         {kFont, kTokIdentifier, "font"},
        {kText, kTokIdentifier, "text"},   {kSpeed, kTokIdentifier, "speed"}, {kY, kTokIdentifier, "y"},
        {kWave, kTokIdentifier, "wave"},   {kFilter, kTokIdentifier, "filter"},
        {kTransparency, kTokIdentifier, "transparency"},
    };
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    std::string fontName, inlineText;
    bool haveText = false;
    while (BodyGoesOn(s)) {
        switch (ReadStatement(s, kStatements)) {
        case kFile: {
            const std::string name = s.ReadString();
            text = GetDemoScrollText(demo, name);
            if (!text) return 0;
            break;
        }
        case kTint: tint = ParseTint(s, length); break;
        case kFont: fontName = s.ReadString(); break;
        case kText:
            // Inline text is resolved after the loop, so it replaces any file statement, and the
            // font statement may come anywhere in the body.
            inlineText = s.ReadString();
            haveText = true;
            break;
        case kSpeed: speed = ParseInterpolator(s, 1, length); break;
        case kY: y = ParseInterpolator(s, 1, length); break;
        case kWave: wave = ParseInterpolator(s, 3, length); break;
        case kFilter: filter = ParseEnumInterpolator(s, &kFilterTable, length); break;
        case kTransparency: transparency = ParseEnumInterpolator(s, &kTransparencyTable, length); break;
        default: return 0;
        }
    }
    if (haveText) {
        if (fontName.empty()) {
            s.Error(-1, "\"font\" expected before the scroller's text!");
            return 0;
        }
        // The font name and the text are joined with '\x08' separators into one key for the
        // collector.
        text = GetDemoScrollText(demo, '\x08' + fontName + '\x08' + inlineText);
        if (!text) return 0;
    }
    s.NextToken();
    return 1;
}

void cZELTscrolly::Layout(float rel, std::vector<Glyph>& out) {
    out.clear();
    if (!text) return;
    // The defaults are 100 pixels per second and a line halfway down the window.
    const float pixelsPerSecond = ValueAt(speed.get(), rel, 100.0f);
    const float lineY = float(vm_y0) + ValueAt(y.get(), rel, 0.5f * float(vm_vheight));
    float amplitude = 0, period = 1, waveSpeed = 0;
    if (wave) {
        wave->Evaluate(rel);
        amplitude = wave->values[0];
        // A period within 1e-3 of zero becomes 1e-3, keeping the division in the wave's phase
        // finite.
        period = std::fabs(wave->values[1]) > 1e-3f ? wave->values[1] : 1e-3f;
        waveSpeed = wave->values[2];
    }
    float lineHeight = 0;
    // Alignment uses the tallest item's height, scaled by that item's size.
    for (const _tScrollItem& item : text->items) lineHeight = std::max(lineHeight, float(item.font->height) * item.size);

    // The ribbon's left end: at the right edge when rel is 0.
    const float left = float(vm_x1) - pixelsPerSecond * rel;
    // Example: with vm_x1 at 640 and speed 100, the ribbon's left end is at 440 at rel 2.
    float offset = 0;
    for (const _tScrollItem& item : text->items) {
        const _tFont& font = *item.font;
        const float glyphHeight = float(font.height) * item.size;
        // Seconds since the item's first column entered the screen window.
        const float since = pixelsPerSecond > 0 ? rel - offset / pixelsPerSecond : rel;
        float flyX = 0, flyY = 0;
        if (since > 0) {
            flyX = item.velocityX * since + 0.5f * item.accelX * since * since;
            flyY = item.velocityY * since + 0.5f * item.accelY * since * since;
        }
        // By default an item is centred on the line; top and bottom alignment match the item's top
        // or bottom edge to the tallest item's.
        float top = lineY - 0.5f * glyphHeight;
        if (item.align == kAlignTop) top = lineY - 0.5f * lineHeight;
        if (item.align == kAlignBottom) top = lineY + 0.5f * lineHeight - glyphHeight;
        for (unsigned char c : item.text) {
            const _tGlyph& g = font.glyphs[c];
            // Characters without a glyph leave a gap of half the font's height.
            const float advance = g.width ? float(g.width + 1) * item.size : 0.5f * glyphHeight;
            const float x = left + offset + flyX;
            // The advance is added before any skip, so hidden or missing glyphs still take their
            // space in the ribbon.
            offset += advance;
            if (!g.width || g.texture < 0 || g.texture >= font.textureCount) continue;
            const float w = float(g.width) * item.size;
            // Glyphs lying wholly left or right of the window are left out.
            if (x + w < float(vm_x0) || x > float(vm_x1)) continue;
            const float centre = x + 0.5f * w - float(vm_x0);
            // The wave phase counts one cycle per period pixels from the window's left edge and
            // shifts by waveSpeed cycles per unit of rel.
            const float gy =
                top + flyY + amplitude * std::sin(2.0f * float(M_PI) * (centre / period + waveSpeed * rel));
            const _tTexture& t = font.textures[size_t(g.texture)];
            // Glyph rectangles are inclusive, hence the +1 on the far edges.
            const float u0 = float(g.x0) / float(t.width), u1 = float(g.x1 + 1) / float(t.width);
            const float v0 = float(g.y0) / float(t.height), v1 = float(g.y1 + 1) / float(t.height);
            Glyph glyph{&font, g.texture, {}};
            // Vertex colours are left at zero here; Work fills them with the tint.
            glyph.quad[0] = {x, gy, 0, 1, 0, 0, u0, v0, 0, 0};
            glyph.quad[1] = {x + w, gy, 0, 1, 0, 0, u1, v0, 0, 0};
            glyph.quad[2] = {x + w, gy + glyphHeight, 0, 1, 0, 0, u1, v1, 0, 0};
            glyph.quad[3] = {x, gy + glyphHeight, 0, 1, 0, 0, u0, v1, 0, 0};
            out.push_back(glyph);
        }
    }
}

int cZELTscrolly::Work(float, float rel, float) {
    if (!text) return 1;
    Device3D* device = D3Ddevice;
    if (!device || device->BeginScene() != D3D_OK) return 0;
    bool visible = true;
    // Clamp addressing keeps filtered samples at a glyph's edge from wrapping to the texture's
    // opposite side.
    bool ok = SetTexturedStates(nullptr) && SetTransparency(EnumAt(transparency.get(), rel, kTransMixing), visible) &&
              SetFilter(u32(EnumAt(filter.get(), rel, i32(DefaultFilter())))) &&
              device->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP) == D3D_OK;
    if (ok && visible) {
        u32 colour = 0xFFFFFFFF;
        if (tint) {
            tint->Evaluate(rel);
            colour = PackTint(*tint);
        }
        // The glyphs member is reused on each frame; Layout clears it first.
        Layout(rel, glyphs);
        const Surface* current = nullptr;
        for (Glyph& g : glyphs) {
            const Surface* handle = g.font->textures[size_t(g.texture)].handle.get();
            if (handle != current) {
                ok = ok && device->SetTexture(handle) == D3D_OK;
                current = handle;
            }
            for (TLVertex& v : g.quad) v.diffuse = v.specular = colour;
            ok = ok && device->DrawPrimitive(D3DPT_TRIANGLEFAN, kVertexFormatTL2, g.quad, 4) == D3D_OK;
        }
    }
    ok = RestoreTexturedDefaults() && ok;
    // The defaults are restored even after a failed draw, and EndScene follows every successful
    // BeginScene.
    return device->EndScene() == D3D_OK && ok ? 1 : 0;
}
