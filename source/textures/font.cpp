/*
 * Loads bitmap fonts. A description file names the picture and its character string, and the
 * picture is read as PCX or TGA. Each character's glyph is cut out of the picture's first row, and
 * its background pixels are made transparent. The glyphs are packed first-fit into rows and the
 * rows into power-of-two textures, where each glyph records its pixel rectangle and texture
 * coordinates. Finally, alias codes copy their characters' glyphs. On any failure the font is left
 * freed.
 */
#include "textures/font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/logbook.h"
#include "base/strutil.h"
#include "molt/moltddrw.h"
#include "script/scanner.h"
#include "textures/pcx.h"
#include "textures/tga.h"

const char* const kDefaultFontText =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!\"$%&/:()[]{}?\xDF\\\xC4\xD6\xDC#'*+~.,;-_<>| ";
// Pairs with kDefaultFontText position by position. It is shorter, so the characters after its end
// have no alias.
const char* const kDefaultFontAlias = "abcdefghijklmnopqrstuvwxyz0123456789!\"$%&/:()[]{}?\xDF\\\xE4\xF6\xFC";

void _tFont::Free() {
    height = 0;
    // Width 0 marks a code as having no glyph, so this leaves every code without one.
    for (_tGlyph& g : glyphs) g = _tGlyph();
    textureCount = 0;
    textures.clear();
}

namespace {

void Defaults(_tFontDescription& d) {
    d = _tFontDescription();
    d.text = kDefaultFontText;
    d.alias = kDefaultFontAlias;
}

// Reads statements of the form font NAME; text TEXT ALIAS; background N; or separation N; into the
// description. Extra semicolons are skipped. Any other word, or a token that is not an identifier,
// raises error 201.
void ParseDescription(cScanner& s, void* user) {
    auto& d = *static_cast<_tFontDescription*>(user);
    while (s.Token != kTokEnd) {
        if (s.Token == kTokSemicolon) {
            s.NextToken();
            continue;
        }
        const std::string word = s.Token == kTokIdentifier ? s.TokenText : "";
        if (StrIEq(word, "font")) {
            s.NextToken();
            d.font = s.ReadString();
        } else if (StrIEq(word, "text")) {
            s.NextToken();
            d.text = s.ReadString();
            d.alias = s.ReadString();
        } else if (StrIEq(word, "background")) {
            s.NextToken();
            d.background = u32(s.ReadInt());
        } else if (StrIEq(word, "separation")) {
            s.NextToken();
            d.separation = u32(s.ReadInt());
        } else {
            s.Error(201, "Syntax error!");
        }
        // Every statement must end in a semicolon.
        s.Expect(kTokSemicolon);
    }
}

// The pixel as the 32-bit value its bytes alpha, red, green, blue make in memory.
u32 PixelValue(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

// Gives 1 for any n up to 1, 128 for 100 and 256 for 256.
int PowerOfTwoAtLeast(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// One row of glyphs inside a texture. Its width is the sum of the glyph widths plus a one-pixel
// gap between neighbours, and codes lists them from left to right.
struct Line {
    int count = 0;
    int width = 0;
    unsigned char codes[248] = {};
};

constexpr int kMaxLineCharacters = 248;

}  // namespace

bool ReadFontDescription(const char* name, _tFontDescription& description) {
    Defaults(description);
    char path[512];
    std::snprintf(path, sizeof path, "fonts\\%s.dsc", name ? name : "");
    cScanner scanner;
    if (!scanner.ParseFile(path, ParseDescription, &description)) {
        // Defaults are set again so that a file that fails partway through leaves nothing of its
        // own behind.
        Defaults(description);
        return false;
    }
    return true;
}

bool LoadFontTexture(_tFont& font, const char* pictureName, const char* text, u32 background, u32 separation,
                     const char* alias) {
    font.Free();
    _tPicture picture;
    char path[512];
    // PCX is tried first and TGA only when the PCX cannot be read.
    std::snprintf(path, sizeof path, "Fonts\\%s.%s", pictureName ? pictureName : "", "PCX");
    LogWrite("Trying to load font texture %s", path);
    bool read = ReadPicturePCX(path, picture);
    if (!read) {
        std::snprintf(path, sizeof path, "Fonts\\%s.%s", pictureName ? pictureName : "", "TGA");
        LogWrite("Trying to load font texture %s", path);
        read = ReadPictureTGA(path, picture);
    }
    if (!read) return false;
    return BuildFontTexture(font, picture, text, background, separation, alias);
}

bool BuildFontTexture(_tFont& font, const _tPicture& picture, const char* text, u32 background, u32 separation,
                      const char* alias) {
    font.Free();
    if (!text) text = "";
    LogWrite(" starting scanner...");
    font.height = picture.height;
    const int H0 = picture.height;

    // Cut the glyphs along the first row.
    std::vector<_tPicture> glyphPictures(256);
    // Each glyph starts at this column and runs until a separation pixel in row 0. For text "AB"
    // over a row AAA|BB, A takes columns 0 to 2 and B columns 4 and 5.
    int column = 0;
    for (const char* c = text; *c; c++) {
        const unsigned code = (unsigned char)*c;
        int w = 0;
        while (column + w < picture.width && PixelValue(&picture.pixels[size_t(column + w) * 4]) != separation) w++;
        LogWrite("character #%i (\"%c\"): %i x %i pels", int(code), *c, w, H0);
        // Two separators side by side give width 0, and that character gets no glyph. A character
        // listed twice keeps its last cut.
        if (w > 0) {
            _tPicture& g = glyphPictures[code];
            g.Create(w, H0);
            g.redBits = g.greenBits = g.blueBits = g.alphaBits = 8;
            for (int y = 0; y < H0; y++) {
                const u8* in = &picture.pixels[(size_t(y) * size_t(picture.width) + size_t(column)) * 4];
                u8* out = &g.pixels[size_t(y) * size_t(w) * 4];
                std::memcpy(out, in, size_t(w) * 4);
                for (int x = 0; x < w; x++)
                    if (PixelValue(out + x * 4) == background) out[x * 4] = 0;
            }
            // Background pixels had their alpha byte set to 0 above, which makes them transparent.
            font.glyphs[code].width = w;
        }
        // The extra 1 skips the separator column.
        column += w + 1;
    }

    // Textures are at most 256 x 256, or smaller when the device allows less.
    const int W = dd_maxTexWidth > 0 ? std::min(dd_maxTexWidth, 256) : 256;
    const int H = dd_maxTexHeight > 0 ? std::min(dd_maxTexHeight, 256) : 256;
    // L is the number of glyph rows that fit in one texture: a height of 256 and a font 20 high
    // give 12 rows.
    const int L = H0 > 0 ? H / H0 : 0;

    std::vector<Line> lines;
    for (int code = 0; code < 256; code++) {
        const int w = font.glyphs[code].width;
        if (!w) continue;
        // A glyph wider than a texture or a font taller than one cannot be packed.
        if (w > W || L < 1) {
            font.Free();
            return false;
        }
        // A glyph fits when the row plus a one-pixel gap plus the glyph stays within W. A row 250
        // wide in a W of 256 takes a 5-wide glyph, since 5 < 6, and is then exactly 256 wide.
        auto fits = [&](const Line& line) { return w < W - line.width && line.count < kMaxLineCharacters; };
        auto line = std::find_if(lines.begin(), lines.end(), fits);
        if (line == lines.end()) {
            lines.emplace_back();
            line = lines.end() - 1;
            // A new row starts at the glyph's width with no gap in front of it.
            line->width = w;
        } else {
            line->width += w + 1;
        }
        line->codes[line->count++] = (unsigned char)code;
    }
    LogWrite("Character set placed in %i \"lines\" of a maximum length of %i pels", int(lines.size()), W);

    // Rows are shared out L per texture, rounding up: 30 rows with L = 12 need 3 textures.
    font.textureCount = L > 0 ? int((lines.size() + size_t(L) - 1) / size_t(L)) : 0;
    font.textures.resize(size_t(font.textureCount));
    for (int k = 0; k < font.textureCount; k++) {
        LogWrite(" texture #%i", k + 1);
        const int first = k * L, last = std::min(int(lines.size()), (k + 1) * L);
        int widest = 0;
        for (int j = first; j < last; j++) {
            const Line& line = lines[size_t(j)];
            LogWrite("  line %i: (%i pels) \"%s\"", j - first, line.width,
                     std::string(reinterpret_cast<const char*>(line.codes), size_t(line.count)).c_str());
            widest = std::max(widest, line.width);
        }
        // Each texture is only as large as its content, rounded up to powers of two. Rows 200
        // pixels wide, with 3 rows of height 20, give a 256 x 64 sheet.
        const int tw = std::min(PowerOfTwoAtLeast(widest), W), th = PowerOfTwoAtLeast(H0 * (last - first));
        _tPicture sheet;
        sheet.Create(tw, th);
        sheet.redBits = sheet.greenBits = sheet.blueBits = sheet.alphaBits = 8;
        for (int j = first; j < last; j++) {
            const Line& line = lines[size_t(j)];
            int x = 0;
            for (int i = 0; i < line.count; i++) {
                const int code = line.codes[i];
                _tGlyph& g = font.glyphs[code];
                const _tPicture& gp = glyphPictures[size_t(code)];
                g.x0 = x;
                g.y0 = (j - first) * H0;
                g.x1 = g.x0 + g.width - 1;
                g.y1 = g.y0 + H0 - 1;
                g.texture = k;
                // A texture one texel wide or high has no span; its coordinates stay at 0.
                const float du = float(std::max(tw - 1, 1)), dv = float(std::max(th - 1, 1));
                g.uLeft = float(g.x0) / du;
                g.vTop = float(g.y0) / dv;
                g.uRight = float(g.x1) / du;
                g.vBottom = float(g.y1) / dv;
                for (int y = 0; y < H0; y++)
                    std::memcpy(&sheet.pixels[(size_t(g.y0 + y) * size_t(tw) + size_t(g.x0)) * 4],
                                &gp.pixels[size_t(y) * size_t(g.width) * 4], size_t(g.width) * 4);
                // The one-pixel gap matches the one counted while packing.
                x += g.width + 1;
            }
        }
        // The sheet's pixels are copied into the texture. A failure on any texture discards the
        // whole font.
        if (!CreateTexture(font.textures[size_t(k)], sheet, dd_hardware)) {
            font.Free();
            return false;
        }
    }

    // The aliases show their characters' glyphs.
    for (size_t i = 0; alias && alias[i] && text[i]; i++)
        if (alias[i] != text[i]) font.glyphs[(unsigned char)alias[i]] = font.glyphs[(unsigned char)text[i]];
    return true;
}
