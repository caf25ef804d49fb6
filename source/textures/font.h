// Bitmap fonts painted as one picture: all characters side by side in its first row,
// separated by single columns of a separation colour, on a background colour that becomes
// transparent. Loading cuts the picture into glyphs and packs them into as few power-of-two
// textures as the device allows.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "textures/picture.h"
#include "textures/texture.h"

// What "fonts\NAME.dsc" says. Colours are compared with whole picture pixels: bytes alpha,
// red, green, blue in memory, read as a little-endian 32-bit value (0x000000FF is opaque
// black, 0xFF00FFFF opaque magenta).
struct _tFontDescription {
    std::string font;  // picture name
    std::string text;  // the characters of the picture, left to right
    std::string alias;  // per character of text, a further code showing the same glyph
    u32 background = 0x000000FF;
    u32 separation = 0xFF00FFFF;
};

// The default character set and its aliases (small letters show the capitals' glyphs).
extern const char* const kDefaultFontText;
extern const char* const kDefaultFontAlias;

struct _tGlyph {
    i32 width = 0;  // 0: no glyph
    i32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive pixel rectangle in its texture
    i32 texture = 0;
    float uLeft = 0, vTop = 0, uRight = 0, vBottom = 0;
};

struct _tFont {
    i32 height = 0;
    _tGlyph glyphs[256];
    i32 textureCount = 0;
    std::vector<_tTexture> textures;

    void Free();
};

// Defaults, then "fonts\NAME.dsc"; the defaults again when the file is missing or wrong.
bool ReadFontDescription(const char* name, _tFontDescription& description);

// Cuts "Fonts\PICTURE.PCX" (else .TGA) into the glyphs of text, packs them into textures and
// gives the alias codes their characters' glyphs. False (font empty) when the picture cannot
// be read, a glyph does not fit the device's textures, or a texture cannot be made.
bool LoadFontTexture(_tFont& font, const char* pictureName, const char* text, u32 background, u32 separation,
                     const char* alias);
// The same from a picture already read (Fonts\... step skipped).
bool BuildFontTexture(_tFont& font, const _tPicture& picture, const char* text, u32 background, u32 separation,
                      const char* alias);
