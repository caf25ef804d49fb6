// Fonts: descriptions, glyph cutting along the first row, packing into textures with its
// log lines, aliases; the crazyfont and scrolly collectors with the scroll text's items and
// their messages; the scroller's layout.
#include <gmock/gmock.h>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

#include "effects2d/scrolly.h"
#include "fxtest.h"
#include "textures/font.h"
#include "timeline/crazyfontcollector.h"
#include "timeline/scrollycollector.h"

using namespace fxtest;
using ::testing::ElementsAre;

namespace {

// Palette: 0 black (background), 1 magenta (separation), 2 white, 3 red.
std::vector<u8> FontPalette() {
    // Three bytes per palette entry; the resize pads the four given colours out to 256 entries, so
    // every index from 4 up is black.
    std::vector<u8> p = {0, 0, 0, 255, 0, 255, 255, 255, 255, 255, 0, 0};
    p.resize(768, 0);
    return p;
}

// A font picture: glyphs of the given widths side by side, each followed by a separation
// column; glyph pixels alternate white and black (background) by column, the first row is
// red where it is not a separator.
std::string FontPicture(const std::vector<int>& widths, int height) {
    // Each glyph takes its own columns plus one separator column. For example, widths {4, 2} give
    // 5 + 3 = 8 columns.
    int width = 0;
    for (int w : widths) width += w + 1;
    std::vector<u8> pixels(size_t(width) * size_t(height), 0);
    int x = 0;
    for (int w : widths) {
        for (int y = 0; y < height; y++)
            for (int i = 0; i < w; i++) pixels[size_t(y * width + x + i)] = y == 0 ? 3 : (i % 2 ? 0 : 2);
        // The separator goes in the column right after the glyph's w columns and runs down every
        // row, row 0 included, so the cutter finds it on the first row.
        for (int y = 0; y < height; y++) pixels[size_t(y * width + x + w)] = 1;
        x += w + 1;
    }
    return Pcx8(width, height, pixels, FontPalette());
}

class Fonts : public FxTest {
protected:
    // Each entry is copied and its trailing newlines are dropped, so tests can compare whole log
    // lines exactly; mem.log itself is left as it is.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (std::string line : mem.log) {
            while (!line.empty() && line.back() == '\n') line.pop_back();
            out.push_back(line);
        }
        return out;
    }
    // The demo is made on first use and then reused, so repeated loads go through the same font
    // collector. The result is nullptr when the collector has no item for the name.
    _tFont* LoadFont(const char* name) {
        if (!demo) demo = std::make_unique<cZELTdemo>();
        _tCollectorItem* item = ObtainFontCollector(demo.get())->Get(name);
        return item ? item->As<_tFont>() : nullptr;
    }
    // Held by the fixture so the returned font items stay valid for the whole test.
    std::unique_ptr<cZELTdemo> demo;
};

TEST_F(Fonts, TwoGlyphsCutPackedAndAliased) {
    mem.files["fonts\\ab.dsc"] = "font \"abpic\";\ntext \"AB\" \"ab\";\n";
    mem.files["Fonts\\abpic.PCX"] = FontPicture({4, 2}, 3);
    _tFont* font = LoadFont("ab");
    ASSERT_TRUE(font) << Log();
    const std::vector<std::string> lines = Lines();
    // The search starts at the texture load's first line, so anything the collector logged before
    // it doesn't matter; the nine lines from there are then checked in order.
    const auto first = std::find(lines.begin(), lines.end(), "Trying to load font texture Fonts\\abpic.PCX");
    ASSERT_NE(first, lines.end()) << Log();
    // The 8-column picture becomes one packed line of 7 pels: A's 4, one gap and B's 2. With the
    // 3-row height this ends in an 8 x 4 texture.
    EXPECT_THAT(std::vector<std::string>(first, first + 9),
                ElementsAre("Trying to load font texture Fonts\\abpic.PCX", " starting scanner...",
                            "character #65 (\"A\"): 4 x 3 pels", "character #66 (\"B\"): 2 x 3 pels",
                            "Character set placed in 1 \"lines\" of a maximum length of 256 pels", " texture #1",
                            "  line 0: (7 pels) \"AB\"", "Loading a 8 x 4 ARGB texture...",
                            "  Choosen texture format: 16 bits in ARGB format: AAAARRRRGGGGBBBB"));
    EXPECT_EQ(font->height, 3);
    EXPECT_EQ(font->textureCount, 1);
    const _tGlyph& a = font->glyphs['A'];
    const _tGlyph& b = font->glyphs['B'];
    EXPECT_EQ(a.width, 4);
    EXPECT_EQ(b.width, 2);
    EXPECT_EQ(font->glyphs['C'].width, 0);
    EXPECT_EQ(a.x0, 0);
    // x1 is inclusive: A covers columns 0 to 3, so x1 = x0 + width - 1.
    EXPECT_EQ(a.x1, 3);
    EXPECT_EQ(a.y1, 2);
    EXPECT_EQ(b.x0, 5) << "one pixel gap";
    EXPECT_EQ(b.x1, 6);
    // u divides by the packed line's 7 pels, giving A's right edge 3/7. v divides y1 = 2 by the
    // font height 3.
    EXPECT_FLOAT_EQ(a.uRight, 3.0f / 7);
    EXPECT_FLOAT_EQ(a.vBottom, 2.0f / 3);
    EXPECT_FLOAT_EQ(b.uLeft, 5.0f / 7);
    // The alias text "ab" maps each small letter onto the capital at the same position, so both
    // share one glyph.
    EXPECT_EQ(font->glyphs['a'].x0, a.x0) << "the small letters show the capitals' glyphs";
    EXPECT_EQ(font->glyphs['b'].width, 2);

    // Background pixels are transparent, the others opaque (4-4-4-4 texels).
    _tTexture& texture = font->textures[0];
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_EQ(texture.MemorySurface->Lock(nullptr, &bits, &pitch), DD_OK);
    // pitch is in bytes, so the row offset is added to a byte pointer before it is read as 16-bit
    // texels.
    auto texel = [&](int x, int y) { return reinterpret_cast<const u16*>(static_cast<u8*>(bits) + y * pitch)[x]; };
    // Row 0 of the picture is red (index 3): alpha F, red F, green and blue 0 give 0xFF00 in
    // AAAARRRRGGGGBBBB.
    EXPECT_EQ(texel(0, 0), 0xFF00) << "red";
    EXPECT_EQ(texel(0, 1), 0xFFFF) << "white";
    // Odd glyph columns hold index 0, the background, so only the alpha nibble is checked, and it
    // must be zero.
    EXPECT_EQ(texel(1, 1) >> 12, 0) << "background";
    EXPECT_EQ(texel(4, 1), 0) << "the gap stays empty";
    // Column 5 is B's first column (i = 0), so row 2 there is white.
    EXPECT_EQ(texel(5, 2), 0xFFFF);
    texture.MemorySurface->Unlock();
}

TEST_F(Fonts, DefaultCharacterSet) {
    // The default text is 69 characters and its alias string 55. The byte runs at offset 50 are
    // compared exactly as they stand.
    EXPECT_EQ(std::strlen(kDefaultFontText), 69u);
    EXPECT_EQ(std::strlen(kDefaultFontAlias), 55u);
    EXPECT_EQ(std::string(kDefaultFontText).substr(50, 5), "\xDF\\\xC4\xD6\xDC");
    EXPECT_EQ(std::string(kDefaultFontAlias).substr(50), "\xDF\\\xE4\xF6\xFC");
    // Index 68 is the last of the 69 characters.
    EXPECT_EQ(kDefaultFontText[68], ' ');
}

TEST_F(Fonts, PackingAtADeviceMaximumOf128) {
    dd_maxTexWidth = 128;
    _tPicture picture;
    mem.files["Fonts\\p.PCX"] = FontPicture({100, 30, 30}, 2);
    _tFont font;
    ASSERT_TRUE(LoadFontTexture(font, "p", "ABC", 0x000000FF, 0xFF00FFFF, nullptr));
    // The width limit is a global; it is set back to 2048 so later tests start from the usual
    // value.
    dd_maxTexWidth = 2048;
    const std::vector<std::string> lines = Lines();
    EXPECT_THAT(lines, ::testing::Contains("Character set placed in 2 \"lines\" of a maximum length of 128 pels"));
    EXPECT_THAT(lines, ::testing::Contains("  line 0: (100 pels) \"A\""));
    EXPECT_THAT(lines, ::testing::Contains("  line 1: (61 pels) \"BC\""));
    EXPECT_THAT(lines, ::testing::Contains("Loading a 128 x 4 ARGB texture..."));
    // C follows B's 30 pels and one gap column on the second line.
    EXPECT_EQ(font.glyphs['C'].x0, 31);
    EXPECT_EQ(font.glyphs['C'].y0, 2);
    EXPECT_EQ(font.glyphs['B'].y0, 2);
    EXPECT_EQ(font.glyphs['A'].y0, 0);
}

TEST_F(Fonts, FortyLinesOfHeight32NeedFiveTextures) {
    std::string text;
    for (int i = 0; i < 40; i++) text += char('0' + i);
    mem.files["Fonts\\tall.PCX"] = FontPicture(std::vector<int>(40, 200), 32);
    _tFont font;
    ASSERT_TRUE(LoadFontTexture(font, "tall", text.c_str(), 0x000000FF, 0xFF00FFFF, nullptr));
    EXPECT_EQ(font.textureCount, 5);
    ASSERT_EQ(font.textures.size(), 5u);
    EXPECT_THAT(Lines(), ::testing::Contains(" texture #5"));
    EXPECT_EQ(font.glyphs['0' + 8].texture, 1);
    EXPECT_EQ(font.glyphs['0' + 8].y0, 0);
    EXPECT_EQ(font.glyphs['0' + 39].texture, 4);
    EXPECT_EQ(font.glyphs['0' + 39].y0, 7 * 32);
    for (const _tTexture& t : font.textures) {
        EXPECT_EQ(t.width, 256);
        EXPECT_EQ(t.height, 256);
    }
}

TEST_F(Fonts, WhatCannotBePackedFails) {
    mem.files["Fonts\\wide.PCX"] = FontPicture({300}, 4);
    mem.files["Fonts\\high.PCX"] = FontPicture({4}, 300);
    _tFont font;
    // A glyph 300 pels wide and a font 300 rows high both fail to load, and textureCount stays 0
    // after each.
    EXPECT_FALSE(LoadFontTexture(font, "wide", "A", 0x000000FF, 0xFF00FFFF, nullptr));
    EXPECT_FALSE(LoadFontTexture(font, "high", "A", 0x000000FF, 0xFF00FFFF, nullptr));
    EXPECT_EQ(font.textureCount, 0);
    // The log is cleared so only the missing picture's attempts remain: first .PCX, then .TGA.
    mem.log.clear();
    EXPECT_FALSE(LoadFontTexture(font, "none", "A", 0x000000FF, 0xFF00FFFF, nullptr));
    EXPECT_THAT(Lines(), ElementsAre("Trying to load font texture Fonts\\none.PCX",
                                     "Trying to load font texture Fonts\\none.TGA"));
    // A row without separators: the first character takes it all, the rest get nothing.
    mem.files["Fonts\\plain.PCX"] = Pcx8(5, 2, std::vector<u8>(10, 2), FontPalette());
    // With no magenta column the cutter never finds an end, so X gets all 5 columns.
    ASSERT_TRUE(LoadFontTexture(font, "plain", "XY", 0x000000FF, 0xFF00FFFF, nullptr));
    EXPECT_EQ(font.glyphs['X'].width, 5);
    EXPECT_EQ(font.glyphs['Y'].width, 0);
}

TEST_F(Fonts, DescriptionFiles) {
    _tFontDescription d;
    // Even when the file is missing, d is filled with the defaults: the default text, background
    // 0x000000FF and separation 0xFF00FFFF.
    EXPECT_FALSE(ReadFontDescription("missing", d));
    EXPECT_EQ(d.text, kDefaultFontText);
    EXPECT_EQ(d.background, 0x000000FFu);
    EXPECT_EQ(d.separation, 0xFF00FFFFu);
    // Keywords are read in any letter case. 4278255615 is 0xFF00FFFF written in decimal.
    mem.files["fonts\\full.dsc"] = "FONT \"pic\"; Text \"XY\" \"xy\";\nbackground 255; separation 4278255615;\n";
    EXPECT_TRUE(ReadFontDescription("full", d));
    EXPECT_EQ(d.font, "pic");
    EXPECT_EQ(d.text, "XY");
    EXPECT_EQ(d.alias, "xy");
    EXPECT_EQ(d.background, 255u);
    EXPECT_EQ(d.separation, 0xFF00FFFFu);
    // "colour" is no keyword of the description, so parsing fails at it.
    mem.files["fonts\\bad.dsc"] = "font \"pic\"; colour 3;\n";
    mem.log.clear();
    EXPECT_FALSE(ReadFontDescription("bad", d));
    // A failed read puts the defaults back, wiping the font name "pic" set by the previous read.
    EXPECT_EQ(d.font, "") << "defaults restored";
    EXPECT_EQ(d.text, kDefaultFontText);
    EXPECT_THAT(Lines(), ElementsAre("fonts\\bad.dsc(1,19) Error 201 occured: Syntax error!"));
}

TEST_F(Fonts, CollectorFailureAndFontWithoutDescription) {
    // Neither a description nor a picture named "nothing" exists, so the collector logs the
    // failure and returns no item.
    EXPECT_FALSE(LoadFont("nothing"));
    EXPECT_THAT(Lines(), ::testing::Contains("could not load font nothing"));
    // Without a description: the default set and the picture of the font's name.
    std::vector<int> widths(69, 3);
    mem.files["Fonts\\plainfont.PCX"] = FontPicture(widths, 5);
    _tFont* font = LoadFont("plainfont");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->glyphs['Z'].width, 3);
    // Lower-case z gets a width of 3 through the default alias string.
    EXPECT_EQ(font->glyphs['z'].width, 3);
    EXPECT_EQ(font->glyphs[' '].width, 3);
    // The collector looks names up in any letter case and returns the same item pointer.
    EXPECT_EQ(LoadFont("PLAINFONT"), font) << "one item in any letter case";
}

TEST_F(Fonts, LostFontTexturesAreUploadedAgain) {
    mem.files["fonts\\ab.dsc"] = "font \"abpic\";\ntext \"AB\" \"ab\";\n";
    mem.files["Fonts\\abpic.PCX"] = FontPicture({4, 2}, 3);
    _tFont* font = LoadFont("ab");
    ASSERT_TRUE(font);
    _tTexture& texture = font->textures[0];
    // The memory surface keeps the texels, and the hardware surface is filled again from it.
    ASSERT_NE(texture.surface, texture.MemorySurface) << "hardware textures: two surfaces";
    texture.surface->MarkLost();
    // The mark is made on the hardware surface only; Restore returns 1 here and re-uploads the
    // glyphs from the memory copy.
    ASSERT_EQ(demo->Restore(), 1);
    EXPECT_FALSE(texture.surface->IsLost());
    EXPECT_EQ(texture.surface->TexelsArgb(), texture.MemorySurface->TexelsArgb()) << "the glyphs are back";
}

// Font f has glyphs for A, B and space at widths 4, 2 and 3 and is 3 rows high; the aliases map a
// and b onto the capitals.
class Scroller : public FxTest {
protected:
    void SetUp() override {
        FxTest::SetUp();
        mem.files["fonts\\f.dsc"] = "font \"fpic\"; text \"AB \" \"ab\";";
        mem.files["Fonts\\fpic.PCX"] = FontPicture({4, 2, 3}, 3);
    }
};

// The first item takes the defaults, the second sets every option, and the third only its
// alignment.
TEST_F(Scroller, ScrollTextItemsAndTheirMessages) {
    mem.files["texts\\crazy.txt"] =
        "text \"f\" \"AB\";\n"
        "text \"f\" \"BA\" { size 2; align bottom; velocity (10, -20); accel (0, 40); }\n"
        "text \"f\" \"a\" { align top; }\n";
    auto demo = Load(OneCommand("scrolly { file \"crazy\"; }"));
    ASSERT_TRUE(demo) << Log();
    // The scrolly is the first command of pipeline 1.
    const _tScrollText* text = static_cast<cZELTscrolly*>(demo->pipelines[1]->commands[0].get())->text;
    ASSERT_TRUE(text);
    ASSERT_EQ(text->items.size(), 3u);
    EXPECT_EQ(text->items[1].text, "BA");
    EXPECT_FLOAT_EQ(text->items[1].size, 2);
    EXPECT_EQ(text->items[1].align, kAlignBottom);
    EXPECT_FLOAT_EQ(text->items[1].velocityY, -20);
    EXPECT_FLOAT_EQ(text->items[1].accelY, 40);
    EXPECT_EQ(text->items[2].align, kAlignTop);
    // Both items name font "f", so the collector hands out one shared item.
    EXPECT_EQ(text->items[0].font, text->items[1].font) << "one font item";

    // Each case loads a one-line texts\bad.txt. Its message carries the file with (line,column),
    // and the failing file also logs "Could not load bad".
    struct Case {
        const char* text;
        const char* message;
    } const cases[] = {
        {"text \"f\" \"A\" { size 0; }", "texts\\bad.txt(1,16) Size must be positive float greater than zero!"},
        {"text \"f\" \"A\" { size -1.5; }", "texts\\bad.txt(1,16) Size must be positive float greater than zero!"},
        {"text \"nofont\" \"A\";", "texts\\bad.txt(1,1) Crazy font \"nofont\" coult not be loaded!"},
        {"text \"f\" \"A\" { speed 3; }", "texts\\bad.txt(1,21) Error 201 occured: Syntax error!"},
        {"words \"f\";", "texts\\bad.txt(1,6) Error 201 occured: Syntax error!"},
    };
    for (const Case& c : cases) {
        mem.files["texts\\bad.txt"] = c.text;
        mem.log.clear();
        EXPECT_FALSE(Load(OneCommand("scrolly { file \"bad\"; }"))) << c.text;
        EXPECT_TRUE(Logged(c.message)) << c.text << "\n" << Log();
        EXPECT_TRUE(Logged("Could not load bad")) << Log();
    }
    mem.log.clear();
    // Inline text needs a font named before it, and that font must load.
    EXPECT_FALSE(Load(OneCommand("scrolly { text \"AB\"; }")));
    EXPECT_NE(Log().find("\"font\" expected before the scroller's text!"), std::string::npos) << Log();
    EXPECT_FALSE(Load(OneCommand("scrolly { font \"gone\"; text \"AB\"; }")));
    EXPECT_TRUE(Logged("Crazy font \"gone\" coult not be loaded!")) << Log();
}

TEST_F(Scroller, LayoutRunsLeftAndItemsFlyOff) {
    mem.files["texts\\two.txt"] =
        "text \"f\" \"AB\";\n"
        "text \"f\" \"A\" { size 2; align bottom; velocity (0, -20); accel (0, 40); }\n";
    // The ribbon moves left at 100 pixels per second, and its middle line sits at y 50.
    auto demo = Load(OneCommand("scrolly { file \"two\"; speed 100; y 50; }"));
    ASSERT_TRUE(demo) << Log();
    auto& scrolly = *static_cast<cZELTscrolly*>(demo->pipelines[1]->commands[0].get());
    std::vector<cZELTscrolly::Glyph> glyphs;
    scrolly.Layout(0.5f, glyphs);
    EXPECT_TRUE(glyphs.empty() == false);
    // At 0.5 s the ribbon starts 50 pixels in from the right edge (320).
    ASSERT_EQ(glyphs.size(), 3u);
    // A starts at 320 - 50 = 270 and ends 4 later. One pixel separates glyphs: B starts at 275,
    // and the big A at 275 + 2 + 1 = 278, running 4 x 2 = 8 pixels to 286.
    EXPECT_FLOAT_EQ(glyphs[0].quad[0].sx, 270);
    EXPECT_FLOAT_EQ(glyphs[0].quad[1].sx, 274);
    EXPECT_FLOAT_EQ(glyphs[1].quad[0].sx, 275);
    // Line height 6 (the doubled item); "AB" centred on y 50, the big A sitting on the line's bottom.
    EXPECT_FLOAT_EQ(glyphs[0].quad[0].sy, 48.5f);
    EXPECT_FLOAT_EQ(glyphs[0].quad[2].sy, 51.5f);
    EXPECT_FLOAT_EQ(glyphs[2].quad[0].sx, 278);
    EXPECT_FLOAT_EQ(glyphs[2].quad[2].sx, 286);
    // The big A entered 0.08 s ago: 8 pixels into the ribbon at 100 pixels per second.
    const float since = 0.5f - 8.0f / 100;
    // The top is 6 above the bottom, 53, and both move by velocity times time plus half the
    // acceleration times time squared: -20t + 20t² at t = 0.42.
    EXPECT_FLOAT_EQ(glyphs[2].quad[0].sy, 53 - 6 - 20 * since + 20 * since * since);
    EXPECT_FLOAT_EQ(glyphs[2].quad[2].sy, 53 - 20 * since + 20 * since * since);
    // Texture coordinates cover the glyph's texels exactly; the space comes first in code order.
    EXPECT_FLOAT_EQ(glyphs[0].quad[0].tu, 4.0f / 16);
    EXPECT_FLOAT_EQ(glyphs[0].quad[1].tu, 8.0f / 16);

    scrolly.Layout(0, glyphs);
    // At time 0 the ribbon's start is still at the right edge, so at most the first glyph can
    // appear.
    EXPECT_TRUE(glyphs.size() <= 1u) << "nothing has entered yet";
    scrolly.Layout(10, glyphs);
    // After 10 s the ribbon has moved 1000 pixels, well past the left edge.
    EXPECT_TRUE(glyphs.empty()) << "everything has left";
}

}  // namespace
