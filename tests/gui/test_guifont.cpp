// The GUI font: loading, scaling, the text colour table and additive, clipped drawing.
#include <gtest/gtest.h>

#include "gen/fonts.h"
#include "gen/imagewrite.h"
#include "guitest.h"

using guitest::BlockFont;
using guitest::Screen;

namespace {

// Each case builds a table for one colour and looks up one intensity, giving the expected entry
// for the 5-6-5 and the 5-5-5 layout.
struct TableCase {
    u8 r, g, b;
    int intensity;
    u16 rgb565, rgb555;
};

TEST(GuiTextColor, EntriesFollowTheChannelLayout) {
    const TableCase cases[] = {
        {255, 255, 255, 255, 0x7BEF, 0x3DEF},  // (255 x 255) >> 9 = 127 in every channel
        {255, 0, 0, 128, 0x3800, 0x1C00},      // 63 of red
        {0, 255, 0, 64, 0x00E0, 0x0060},       // 31 of green: 7 of 6 bits, 3 of 5
        {100, 200, 50, 255, 0x3303, 0x1983},   // 49, 99, 24
        {255, 255, 255, 1, 0, 0},              // below one step
        {255, 255, 255, 0, 0, 0},
    };
    // Each table is built while its Screen has set the video mode, so the same colour yields the
    // 5-6-5 entry in the first pass and the 5-5-5 entry in the second.
    for (bool rgb555 : {false, true}) {
        Screen screen(4, 4, rgb555);
        for (const TableCase& c : cases) {
            _tGUITextColor table;
            table.Build(c.r, c.g, c.b);
            EXPECT_EQ(table.entry[size_t(c.intensity)], rgb555 ? c.rgb555 : c.rgb565)
                << int(c.r) << "," << int(c.g) << "," << int(c.b) << " at " << c.intensity << (rgb555 ? " 5-5-5" : " 5-6-5");
        }
    }
}

// The block font is 3 wide and 4 high, so "A B" at (2, 1) lights columns 2..4 and 8..10 in rows
// 1..4. The space covers columns 5..7 and stays dark.
TEST(GuiText, AddsToTheTargetAndSaturatesPerChannel) {
    Screen screen(16, 8);
    auto font = BlockFont(4, 3);
    _tGUITextColor white;
    white.Build(255, 255, 255);
    const _tGUIRect all = screen.picture.Bounds();
    DrawGUIText(screen.picture, all, 2, 1, font.get(), "A B", white);
    EXPECT_EQ(screen.At(2, 1), 0x7BEF);
    EXPECT_EQ(screen.At(4, 4), 0x7BEF);
    EXPECT_EQ(screen.At(5, 1), 0);  // the space
    EXPECT_EQ(screen.At(8, 2), 0x7BEF);
    EXPECT_EQ(screen.At(11, 2), 0);
    EXPECT_EQ(screen.At(2, 5), 0);
    // Two texts add up; a third stops at each channel's maximum instead of carrying over.
    DrawGUIText(screen.picture, all, 2, 1, font.get(), "A", white);
    // Adding 0x7BEF to itself gives red 15 + 15 = 30, green 31 + 31 = 62 and blue 30, which packs
    // to 0xF7DE. A third add would give 45, 93 and 45, which clamp to 31, 63 and 31, that is
    // 0xFFFF.
    EXPECT_EQ(screen.At(3, 2), 0xF7DE);
    DrawGUIText(screen.picture, all, 2, 1, font.get(), "A", white);
    EXPECT_EQ(screen.At(3, 2), 0xFFFF);
    // Red on a full blue pixel leaves the blue alone.
    screen.picture.Row16(7)[0] = 0x001F;
    _tGUITextColor red;
    red.Build(255, 0, 0);
    DrawGUIText(screen.picture, all, 0, 4, font.get(), "A", red);
    // The glyph drawn at y 4 covers rows 4..7, so row 7 receives red 15 (0x7800) on top of the
    // existing 0x001F.
    EXPECT_EQ(screen.At(0, 7), 0x781F);
}

// This Screen only sets the video mode; drawing goes to a View into the guarded buffer, whose row
// pitch is given in bytes, hence pitch * 2.
TEST(GuiText, NeverWritesOutsideClipOrPicture) {
    Screen screen(1, 1);
    // A 20 x 10 picture inside a buffer with a guard band of 3 pixels all round.
    const int width = 20, height = 10, guard = 3, pitch = width + 2 * guard;
    std::vector<u16> buffer(size_t(pitch * (height + 2 * guard)), 0x1234);
    _tGUIPicture picture;
    picture.View(buffer.data() + guard * pitch + guard, width, height, 16, pitch * 2);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) picture.Row16(y)[x] = 0;
    auto font = BlockFont(6, 5);
    _tGUITextColor white;
    white.Build(255, 255, 255);
    const _tGUIRect all = picture.Bounds();
    // The ten glyphs, 5 wide and 6 high, start 7 columns left and 3 rows above the picture. They
    // span x -7..42 and y -3..2, so the clip keeps the full width of rows 0..2.
    DrawGUIText(picture, all, -7, -3, font.get(), "ABCDEFGHIJ", white);
    DrawGUIText(picture, all, 17, 7, font.get(), "ABCDEFGHIJ", white);
    // The text starts at (0, 0) but is clipped to x 4..8 and y 4..5. (4, 4) is lit, while (4, 6)
    // lies below both the clip and the glyph rows.
    DrawGUIText(picture, {4, 4, 8, 5}, 0, 0, font.get(), "ABCDEFGHIJ", white);
    int inside = 0;
    for (int y = 0; y < height + 2 * guard; y++)
        for (int x = 0; x < pitch; x++) {
            const bool inPicture = x >= guard && x < guard + width && y >= guard && y < guard + height;
            const u16 value = buffer[size_t(y * pitch + x)];
            if (!inPicture) {
                ASSERT_EQ(value, 0x1234) << x - guard << "," << y - guard;
            } else if (value) {
                inside++;
            }
        }
    // Rows 0..2 of the first text, 3 rows x 3 columns of the second, 2 x 5 of the clipped one.
    EXPECT_EQ(inside, width * 3 + 3 * 3 + 2 * 5);
    EXPECT_EQ(picture.Row16(4)[4], 0x7BEF);
    EXPECT_EQ(picture.Row16(6)[4], 0);
}

// BlockFont defines glyphs only for 0x20..0x7E, so '\x01' and '\xE4' add nothing. The space counts
// its 3 pixels, so "AB C" measures 4 x 3 = 12.
TEST(GuiText, WidthSkipsCharactersWithoutGlyph) {
    auto font = BlockFont(4, 3);
    EXPECT_EQ(GUITextWidth(font.get(), "AB C"), 12);
    EXPECT_EQ(GUITextWidth(font.get(), "A\x01\xE4" "B"), 6);
    EXPECT_EQ(GUITextWidth(nullptr, "AB"), 0);
}

// An 8-bit font picture: the first row separates the glyphs with 255.
std::string FontPcx(const std::vector<std::vector<u8>>& rows, int bitsPerPixel = 8, int planes = 1, int version = 5) {
    picturetest::PcxLayout layout;
    layout.version = version;
    layout.bitsPerPixel = bitsPerPixel;
    layout.planes = planes;
    // The width comes from the first row. Every row is cut to bytesPerLine bytes, so each row
    // needs at least that many entries.
    const int width = int(rows[0].size());
    layout.xmax = width - 1;
    layout.ymax = int(rows.size()) - 1;
    // Bits are rounded up to whole bytes: 8 pixels at 1 bit give 1 byte, and at 8 bits they give 8
    // bytes.
    layout.bytesPerLine = (width * bitsPerPixel + 7) / 8;
    std::string data;
    for (const auto& row : rows)
        for (int p = 0; p < planes; p++)
            data += picturetest::EncodePcxLine(std::vector<u8>(row.begin(), row.begin() + layout.bytesPerLine));
    return picturetest::MakePcx(layout, data, "");
}

// The separators sit in columns 3, 4 and 7. 'A' takes columns 0..2, 'X' gets the empty span
// between 3 and 4, 'B' takes 5..6, and 'C' finds no columns left. The glyph bitmaps keep all three
// rows, including the separator row.
TEST(GuiFontLoad, CutsGlyphsAtTheSeparators) {
    picturetest::MemoryFiles files;
    files.Add("Fonts\\Test.pcx", FontPcx({{0, 0, 0, 255, 255, 0, 0, 255},
                                          {10, 20, 30, 99, 99, 70, 80, 99},
                                          {40, 50, 60, 99, 99, 90, 100, 99}}));
    _tGUIFont font;
    ASSERT_TRUE(LoadGUIFont("Fonts\\Test.pcx", "AXBC", font));
    EXPECT_EQ(font.height, 3);
    ASSERT_NE(font.Glyph('A'), nullptr);
    EXPECT_EQ(font.Glyph('A')->width, 3);
    EXPECT_EQ(font.Glyph('A')->bitmap, (std::vector<u8>{0, 0, 0, 10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(font.Glyph('X'), nullptr);  // its separator follows the previous one
    ASSERT_NE(font.Glyph('B'), nullptr);
    EXPECT_EQ(font.Glyph('B')->bitmap, (std::vector<u8>{0, 0, 70, 80, 90, 100}));
    EXPECT_EQ(font.Glyph('C'), nullptr);  // past the end of the row
    EXPECT_EQ(GUITextWidth(&font, "ABC"), 5);
}

// The loader must reject 1-bit pixels, three planes, version 3, a file cut to 100 bytes and a
// missing file. Each failure must leave the height at 0, even after earlier failures, while the
// same rows saved properly load.
TEST(GuiFontLoad, RefusesOtherPictures) {
    picturetest::MemoryFiles files;
    const std::vector<std::vector<u8>> rows = {{0, 255, 0}, {1, 2, 3}};
    files.Add("onebit.pcx", FontPcx(rows, 1));
    files.Add("planes.pcx", FontPcx(rows, 8, 3));
    files.Add("old.pcx", FontPcx(rows, 8, 1, 3));
    files.Add("short.pcx", FontPcx(rows).substr(0, 100));
    files.Add("good.pcx", FontPcx(rows));
    _tGUIFont font;
    for (const char* name : {"onebit.pcx", "planes.pcx", "old.pcx", "short.pcx", "missing.pcx"}) {
        EXPECT_FALSE(LoadGUIFont(name, "A", font)) << name;
        EXPECT_EQ(font.height, 0) << name;
    }
    EXPECT_TRUE(LoadGUIFont("good.pcx", "A", font));
}

// Going from 3 to 2 pixels, each target pixel covers 1.5 source pixels each way. For (1, 1):
// (120/4 + 210/2 + 150/2 + 240) / 2.25 = 450 / 2.25 = 200.
TEST(GuiFontScale, BoxFilterAveragesTheCoveredArea) {
    _tGUIFont font;
    font.height = 3;
    auto glyph = std::make_unique<_tGUIGlyph>();
    glyph->width = 3;
    glyph->bitmap = {0, 90, 180, 30, 120, 210, 60, 150, 240};
    font.glyphs['A'] = std::move(glyph);
    _tGUIFont scaled;
    ASSERT_TRUE(ScaleGUIFont(font, 2, scaled));
    EXPECT_EQ(scaled.height, 2);
    ASSERT_NE(scaled.Glyph('A'), nullptr);
    EXPECT_EQ(scaled.Glyph('A')->width, 2);
    // (0,0) covers 1.5 x 1.5 source pixels: (0 + 90/2 + 30/2 + 120/4) / 2.25 = 40.
    EXPECT_EQ(scaled.Glyph('A')->bitmap, (std::vector<u8>{40, 160, 80, 200}));
    // Doubling makes each source pixel cover a 2 x 2 block. Index 6 * 5 + 5 is the bottom right,
    // from source 240, and 6 * 2 + 3 comes from source (1, 1), which holds 120.
    ASSERT_TRUE(ScaleGUIFont(font, 6, scaled));
    EXPECT_EQ(scaled.Glyph('A')->width, 6);
    EXPECT_EQ(scaled.Glyph('A')->bitmap[0], 0);
    EXPECT_EQ(scaled.Glyph('A')->bitmap[6 * 5 + 5], 240);
    EXPECT_EQ(scaled.Glyph('A')->bitmap[6 * 2 + 3], 120);
    // A target height of 0 is refused, and the output font is left with height 0.
    EXPECT_FALSE(ScaleGUIFont(font, 0, scaled));
    EXPECT_EQ(scaled.height, 0);
}

// (7 * height + 8) / 16 rounds 7 x height / 16 to the nearest whole number. Height 5 gives 43 / 16
// = 2 and height 90 gives 638 / 16 = 39. An even glyph must average back to its own value at every
// scale.
TEST(GuiFontScale, UniformGlyphsStayUniform) {
    auto font = BlockFont(16, 7, 200);
    for (int height : {5, 16, 20, 30, 40, 90}) {
        _tGUIFont scaled;
        ASSERT_TRUE(ScaleGUIFont(*font, height, scaled));
        const _tGUIGlyph* a = scaled.Glyph('A');
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->width, (7 * height + 8) / 16) << height;
        for (u8 v : a->bitmap) ASSERT_EQ(v, 200) << height;
        for (u8 v : scaled.Glyph(' ')->bitmap) ASSERT_EQ(v, 0) << height;
    }
}

// The 3 x 3 mask at (6, 6) is clipped by the 8 x 8 screen to 2 x 2. Zero bitmap pixels under the
// mask darken the white; the others are copied as they are.
TEST(GuiPointer, DarkensUnderTheMaskAndCopiesTheBitmap) {
    for (bool rgb555 : {false, true}) {
        Screen screen(8, 8, rgb555);
        GUIFillRect(screen.picture, screen.picture.Bounds(), screen.picture.Bounds(), 0xFFFF);
        _tGUIPicture bitmap, mask;
        bitmap.Create(2, 2, 16);
        bitmap.Row16(0)[0] = 0x1234;
        bitmap.Row16(1)[1] = 0x0042;
        mask.Create(3, 3, 8);
        for (int y = 0; y < 3; y++) mask.Row8(y)[0] = mask.Row8(y)[1] = 1;
        GUIDrawPointer(screen.picture, 6, 6, bitmap, &mask);
        // In 5-6-5, white is 31, 63, 31 and halving each channel gives 15, 31, 15 = 0x7BEF. In
        // 5-5-5 the same halving gives 0x3DEF.
        const u16 dark = rgb555 ? 0x3DEF : 0x7BEF;
        EXPECT_EQ(screen.At(6, 6), 0x1234);
        EXPECT_EQ(screen.At(7, 6), dark);  // transparent bitmap pixel over the mask
        EXPECT_EQ(screen.At(6, 7), dark);
        EXPECT_EQ(screen.At(7, 7), 0x0042);
        EXPECT_EQ(screen.At(5, 6), 0xFFFF);
    }
}

}  // namespace

namespace {

// The bundled sheet holds 105 glyphs separated by single columns, so the glyph widths add up to
// the sheet width minus 105.
TEST(GuiFontLoad, TheBundledFontHasEveryCharacterOfItsSet) {
    const gen::IndexImage sheet = gen::GuiFontSheet();
    const std::vector<uint8_t> bytes = gen::EncodePcx8(sheet, gen::GreyPalette());
    picturetest::MemoryFiles files;
    files.Add("Fonts\\Arial.pcx", std::string(bytes.begin(), bytes.end()));
    _tGUIFont font;
    ASSERT_TRUE(LoadGUIFont("Fonts\\Arial.pcx", gen::kGuiFontText, font));
    ASSERT_EQ(gen::kGuiFontText.size(), 105u);
    EXPECT_EQ(font.height, sheet.height);
    for (char c : gen::kGuiFontText) EXPECT_NE(font.Glyph(c), nullptr) << int(u8(c));
    EXPECT_EQ(GUITextWidth(&font, gen::kGuiFontText), sheet.width - 105);
    // The dialog's four sizes at a screen window 480 high.
    for (int height : {16, 20, 30, 40}) {
        _tGUIFont scaled;
        ASSERT_TRUE(ScaleGUIFont(font, height, scaled));
        // Every scaled bitmap must still hold exactly width x height bytes.
        EXPECT_EQ(scaled.Glyph('W')->bitmap.size(), size_t(scaled.Glyph('W')->width * height));
        EXPECT_GT(GUITextWidth(&scaled, "Configuration"), 0);
    }
}

}  // namespace
