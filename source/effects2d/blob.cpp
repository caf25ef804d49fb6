/*
 * Reads a blob body: file names a square screen texture, sub gives the threshold, and each blob
 * block gives a position and a strength factor. Each frame, Work evaluates the threshold, and
 * Place turns the blobs into centres and strengths for the texture's width. Every texel of the
 * locked memory surface then gets the grey that Value picks, and the texture is uploaded.
 */
#include "effects2d/blob.h"

#include <algorithm>
#include <iterator>

#include "base/logbook.h"
#include "base/numeric.h"
#include "base/strutil.h"
#include "effects2d/draw2d.h"
#include "effects2d/factories.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "textures/picture.h"
#include "textures/texture.h"
#include "timeline/texturecollector.h"

// One table serves all instances; each constructor refills it.
u16 cZELTblob::grey[256];

std::unique_ptr<cZELTcommand> NewZELTblob(cZELTdemo* demo) { return std::make_unique<cZELTblob>(demo); }

cZELTblob::cZELTblob(cZELTdemo* owner) : cZELTcommand(owner) {
    for (u32 i = 0; i < 256; i++) grey[i] = u16(ScreenColor(i, i, i));
}

int cZELTblob::Load(float entryStart, float entryLength, cScanner& s) {
    enum : i32 { kFile, kSub, kBlob };
    static const _tSymbol kEntries[] = {
        {kFile, kTokFile, nullptr}, {kSub, kTokIdentifier, "sub"}, {kBlob, kTokIdentifier, "blob"}};
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    while (BodyGoesOn(s)) {
        switch (ReadStatement(s, kStatements)) {
        case kFile: {
            const std::string name = s.ReadString();
            texture = GetDemoTexture(demo, name.c_str());
            if (!texture) return 0;
            if (!texture->isScreenTexture) {
                s.Error(-1, "Texture \"%s\" is no screen texture!", name.c_str());
                return 0;
            }
            // Only a warning: Work takes the width as the field size and fills at most that many
            // rows.
            if (texture->width != texture->height)
                s.Warning("Screen texture \"%s\" used for blob command should be square!", name.c_str());
            break;
        }
        case kSub: threshold = ParseInterpolator(s, 1, length); break;
        case kBlob: {
            s.Expect(kTokLBrace);
            Blob blob;
            // Reads until the closing brace, skipping semicolons; any other token ends the load
            // with a syntax error.
            while (s.Token != kTokRBrace) {
                if (s.Token == kTokSemicolon) {
                    s.NextToken();
                } else if (s.Token == kTokPosition) {
                    s.NextToken();
                    blob.position = ParseInterpolator(s, 2, length);
                } else if (s.Token == kTokIdentifier && StrIEq(s.TokenText, "multiply")) {
                    s.NextToken();
                    blob.multiply = ParseInterpolator(s, 1, length);
                    // Keeps the strength factor from going below zero.
                    blob.multiply->clampMin = 1;
                    blob.multiply->minValue = 0;
                } else {
                    s.Error(201, "Syntax error!");
                    return 0;
                }
            }
            s.NextToken();
            blobs.push_back(std::move(blob));
            break;
        }
        default: return 0;
        }
    }
    s.NextToken();
    return 1;
}

void cZELTblob::Place(float rel, int n) {
    for (Blob& b : blobs) {
        float px = 0.5f, py = 0.5f, m = 1.0f;
        // A blob without a position sits at 0.5, 0.5, and one without multiply has factor 1.
        if (b.position) {
            b.position->Evaluate(rel);
            px = b.position->values[0];
            py = b.position->values[1];
        }
        if (b.multiply) {
            b.multiply->Evaluate(rel);
            m = b.multiply->values[0];
        }
        // Mirrored: with n 256 and x 0.25 the centre lies at 192, and the strength is 65536 times
        // the factor.
        b.cx = FloatToInt(float(n) * (1 - px));
        b.cy = FloatToInt(float(n) * (1 - py));
        b.strength = FloatToInt(float(n) * float(n) * m);
    }
}

int cZELTblob::Value(int n, int column, int row, int threshold) const {
    // The field runs from the bottom-right corner: r and c count down from n.
    const long long c = n - column, r = n - row;
    long long field = 0;
    for (const Blob& b : blobs) {
        long long d2 = (c - b.cx) * (c - b.cx) + (r - b.cy) * (r - b.cy);
        // A texel on the centre counts as distance 1 instead of dividing by zero.
        if (d2 == 0) d2 = 1;
        // Integer division: strength 65536 at 64 texels along one axis gives 65536 / 4096 = 16.
        field += b.strength / d2;
    }
    return int(std::clamp<long long>(field - threshold, 0, 255));
}

int cZELTblob::Work(float, float rel, float) {
    if (!texture) return 1;
    const int n = texture->width;
    // Without sub the threshold is 6.5, so limit is 1664. A lone blob of strength 65536 then shows
    // only where d² is at most 39, within about 6 texels.
    const int limit = FloatToInt(256 * (threshold ? (threshold->Evaluate(rel), threshold->values[0]) : 6.5f));
    Place(rel, n);
    // With no memory surface, the blobs are placed but nothing is drawn and 0 is returned.
    if (!texture->MemorySurface) return 0;
    {
        ScopedLock lock(texture->MemorySurface.get(), nullptr);
        if (!lock.Locked()) {
            LogWrite("Locking system memory texture surface failed!");
            // A failed lock releases the texture and fails the frame.
            ReleaseTexture(*texture);
            return 0;
        }
        const int rows = std::min(n, texture->height);
        for (int row = 0; row < rows; row++) {
            // Rows are stepped by the lock's pitch, not by the width.
            u16* out = reinterpret_cast<u16*>(lock.bits + size_t(row) * size_t(lock.pitch));
            for (int column = 0; column < n; column++) out[column] = grey[Value(n, column, row, limit)];
        }
    }
    return UploadTexture(*texture) ? 1 : 0;
}
