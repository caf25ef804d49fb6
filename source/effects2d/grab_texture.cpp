/*
 * Reads a buffer and a named screen texture, and on each frame resamples the buffer's
 * screen-window area into the texture surface by nearest pixel. Load rejects a name the collector
 * does not return and any texture not marked as a screen texture. Work locks the texture, then the
 * source area, and both locks are released on return. Pixels are copied as raw 16-bit values.
 */
#include "effects2d/grab_texture.h"

#include <cstring>
#include <iterator>

#include "base/logbook.h"
#include "base/strutil.h"
#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "molt/moltddrw.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "textures/texture.h"
#include "timeline/demo.h"
#include "timeline/texturecollector.h"

std::unique_ptr<cZELTcommand> NewZELTgrab_texture(cZELTdemo* demo) { return std::make_unique<cZELTgrab_texture>(demo); }

int cZELTgrab_texture::Load(float entryStart, float entryLength, cScanner& s) {
    // These are local ids because "texture" is read as an identifier statement rather than its own
    // token.
    enum : i32 { kBuffer, kTexture };
    static const _tSymbol kEntries[] = {{kBuffer, kTokBuffer, nullptr}, {kTexture, kTokIdentifier, "texture"}};
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    while (BodyGoesOn(s)) {
        switch (ReadStatement(s, kStatements)) {
        case kBuffer: buffer = ReadBufferParameter(s); break;
        case kTexture: {
            const std::string name = s.ReadString();
            texture = GetDemoTexture(demo, name.c_str());
            if (!texture) return 0;
            if (!texture->isScreenTexture) {
                s.Error(-1, "Texture \"%s\" is no screen texture!", name.c_str());
                return 0;
            }
            break;
        }
        default: return 0;
        }
    }
    s.NextToken();
    return 1;
}

int cZELTgrab_texture::Work(float, float, float) {
    // With either statement missing there is nothing to do, and the frame still succeeds.
    if (!texture || !buffer) return 1;
    if (!texture->surface || texture->width < 1 || texture->height < 1) return 0;
    ScopedLock target(texture->surface.get(), nullptr);
    if (!target.Locked()) {
        LogWrite("Locking video memory texture surface failed!");
        // The texture is released before failing the frame.
        ReleaseTexture(*texture);
        return 0;
    }
    const render::Rect rect = BufferRect(*buffer);
    ScopedLock source(buffer->surface, &rect);
    if (!source.Locked()) {
        LogWrite("Lock() failed!");
        return 0;
    }
    // 16.16 steps through the screen window: whole pixels plus a 16-bit fraction.
    const u32 stepX = (u32(vm_vwidth) << 16) / u32(texture->width);
    const u32 stepY = (u32(vm_vheight) << 16) / u32(texture->height);
    u32 sourceY = 0;
    for (int y = 0; y < texture->height; y++, sourceY += stepY) {
        const u16* in = reinterpret_cast<const u16*>(source.bits + size_t(sourceY >> 16) * size_t(source.pitch));
        u16* out = reinterpret_cast<u16*>(target.bits + size_t(y) * size_t(target.pitch));
        u32 sourceX = 0;
        // Since width * stepX never exceeds vwidth << 16, every read falls inside the window row.
        for (int x = 0; x < texture->width; x++, sourceX += stepX) out[x] = in[sourceX >> 16];
    }
    return 1;
}
