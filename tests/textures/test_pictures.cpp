// Picture readers (PCX, TGA), bitmaps and their scaled copy.
#include <gtest/gtest.h>

#include <cstring>
#include <array>
#include <set>

#include "textures/blit2d.h"
#include "textures/pcx.h"
#include "textures/picture.h"
#include "textures/picturefiles.h"
#include "textures/tga.h"

using namespace picturetest;
namespace fs = std::filesystem;

namespace {

// A 16-bit bitmap holds width times 2 bytes per row with no padding; memcpy reads the pixel in
// native byte order without assuming alignment.
u16 BitmapPixel(const _tBitmap& b, int x, int y) {
    u16 v;
    std::memcpy(&v, b.data.data() + (size_t(y) * size_t(b.width) + size_t(x)) * 2, 2);
    return v;
}

// Alpha, red, green, blue of a picture pixel.
std::array<int, 4> Argb(const _tPicture& p, int x, int y) {
    // Pictures hold 4 bytes per pixel, in rows of width times 4 with no padding.
    const u8* q = p.pixels.data() + (size_t(y) * size_t(p.width) + size_t(x)) * 4;
    return {q[0], q[1], q[2], q[3]};
}

// The test pattern: 37 x 23 (odd sizes), at most 64 colours so that a palette holds it
// exactly; with alpha a fifth of the pixels are half transparent.
struct Rgba {
    int r, g, b, a;
};
Rgba Pattern(int x, int y) {
    // Red and green take 8 values each from x % 8 and y % 8, and blue 4 values from (x + y) % 4,
    // so the colours number at most 64. Pattern(1, 2) is (37, 73, 240, 128), since 1 + 4 is a
    // multiple of 5.
    return {(x % 8) * 32 + 5, (y % 8) * 32 + 9, ((x + y) % 4) * 80, (x + 2 * y) % 5 == 0 ? 128 : 255};
}
constexpr int kW = 37, kH = 23;

void WritePattern(const fs::path& dir) {
    // PPM carries the colours only, PAM the colours with alpha; both headers spell out 37 by 23,
    // which must stay equal to kW and kH.
    std::string ppm = "P6\n37 23\n255\n", pam = "P7\nWIDTH 37\nHEIGHT 23\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            const Rgba c = Pattern(x, y);
            ppm += {char(c.r), char(c.g), char(c.b)};
            pam += {char(c.r), char(c.g), char(c.b), char(c.a)};
        }
    testutil::WriteFile(dir / "pattern.ppm", ppm);
    testutil::WriteFile(dir / "pattern.pam", pam);
}

// Byte 65 of a PCX header is the plane count, as MakePcx writes it.
int Planes(const fs::path& pcx) { return u8(testutil::ReadFile(pcx)[65]); }

class Pictures : public ::testing::Test {
protected:
    // Expected bitmap pixels are built with Rgb565, which matches this 5-6-5 screen description.
    void SetUp() override { SetScreen(320, 240); }
};

}  // namespace

TEST_F(Pictures, ImageMagickFilesReadPixelExactly) {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick convert is not installed";
    testutil::TempDir dir;
    WritePattern(dir.path());
    // Paletted (through an exact 8-bit PNG), true colour, and a 32-bit run-length TGA.
    ASSERT_TRUE(Convert(dir.path(), {"pattern.ppm", "PNG8:pattern.png"}));
    ASSERT_TRUE(Convert(dir.path(), {"pattern.png", "paletted.pcx"}));
    ASSERT_TRUE(Convert(dir.path(), {"pattern.ppm", "-type", "TrueColor", "truecolour.pcx"}));
    // TGA rows stored top first (origin bit set) and bottom first.
    ASSERT_TRUE(Convert(dir.path(), {"pattern.pam", "-orient", "TopLeft", "-compress", "RLE", "alpha.tga"}));
    // The second TGA stores its rows bottom first; the reader must honour the origin and give the
    // same top-first pattern as for alpha.tga.
    ASSERT_TRUE(Convert(dir.path(), {"pattern.pam", "-flip", "-orient", "BottomLeft", "-compress", "RLE", "bottom.tga"}));
    // These asserts make sure the writer produced the intended kinds of file before the reader is
    // judged.
    ASSERT_EQ(Planes(dir.path() / "paletted.pcx"), 1);
    ASSERT_EQ(Planes(dir.path() / "truecolour.pcx"), 3);

    // DiskFiles serves the reader's plain names from the scratch directory for the rest of the
    // test.
    DiskFiles files(dir.path());
    for (const char* name : {"paletted.pcx", "truecolour.pcx"}) {
        SCOPED_TRACE(name);
        _tBitmap bitmap;
        ASSERT_TRUE(ReadBitmapPCX(name, bitmap));
        ASSERT_EQ(bitmap.width, kW);
        ASSERT_EQ(bitmap.height, kH);
        EXPECT_EQ(bitmap.bitsPerPixel, 16);
        _tPicture picture;
        ASSERT_TRUE(ReadPicturePCX(name, picture));
        EXPECT_EQ(picture.redBits, 8);
        EXPECT_EQ(picture.alphaBits, 0);
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                const Rgba c = Pattern(x, y);
                // The bitmap keeps the 5-6-5 reduction of each colour, the picture the full 8-bit
                // values with alpha 255, as these PCX files carry no alpha.
                ASSERT_EQ(BitmapPixel(bitmap, x, y), Rgb565(c.r, c.g, c.b)) << x << "," << y;
                ASSERT_EQ(Argb(picture, x, y), (std::array<int, 4>{255, c.r, c.g, c.b})) << x << "," << y;
            }
    }
    for (const char* name : {"alpha.tga", "bottom.tga"}) {
        SCOPED_TRACE(name);
        const std::string file = testutil::ReadFile(dir.path() / name);
        // Byte 2 is image type 10, run-length true colour, and byte 16 is the depth, as in
        // TgaHeader.
        ASSERT_EQ(file[2], 10);
        ASSERT_EQ(file[16], 32);
        _tPicture picture;
        ASSERT_TRUE(ReadPictureTGA(name, picture));
        EXPECT_EQ(picture.alphaBits, 8);
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                const Rgba c = Pattern(x, y);
                // The alpha is kept too, 128 for the half-transparent fifth of the pixels.
                ASSERT_EQ(Argb(picture, x, y), (std::array<int, 4>{c.a, c.r, c.g, c.b})) << x << "," << y;
            }
    }

    // An index picture: 8-bit indices as stored, and a 1-bit picture (5 bytes per line for
    // 37 pixels) as 0 and 1.
    _tBitmap indices;
    ASSERT_TRUE(ReadIndexPCX("paletted.pcx", indices));
    EXPECT_EQ(indices.bitsPerPixel, 8);
    EXPECT_EQ(indices.width, kW);
    std::string pbm = "P1\n37 23\n";
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) pbm += (x * y + x) % 3 == 0 ? "1 " : "0 ";
    testutil::WriteFile(dir.path() / "bits.pbm", pbm);
    // The route through GIF is checked below to have yielded a 1-bit PCX: byte 3 is 1 bit per
    // pixel, and byte 66 gives 5 bytes per line, 37 bits rounded up to 40.
    ASSERT_TRUE(Convert(dir.path(), {"bits.pbm", "GIF:bits.gif"}));
    ASSERT_TRUE(Convert(dir.path(), {"bits.gif", "bits.pcx"}));
    const std::string bits = testutil::ReadFile(dir.path() / "bits.pcx");
    ASSERT_EQ(bits[3], 1);
    ASSERT_EQ(u8(bits[66]), 5);
    _tBitmap mask;
    ASSERT_TRUE(ReadIndexPCX("bits.pcx", mask));
    // Which index is black depends on the writer's palette: compare as two classes.
    const u8 black = mask.data[0];
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
            ASSERT_EQ(mask.data[size_t(y * kW + x)] == black, (x * y + x) % 3 == 0) << x << "," << y;
    for (u8 v : mask.data) ASSERT_LE(v, 1);
    // A 1-bit picture is for index bitmaps only.
    _tBitmap screen;
    // Both readers for drawing refuse the 1-bit file that ReadIndexPCX accepted.
    EXPECT_FALSE(ReadBitmapPCX("bits.pcx", screen));
    _tPicture texture;
    EXPECT_FALSE(ReadPicturePCX("bits.pcx", texture));
}

TEST_F(Pictures, CorpusPictures) {
    REQUIRE_CORPUS();
    const fs::path dir = testutil::CorpusDir() / "pictures";
    DiskFiles files(dir);
    struct Case {
        const char* name;
        int width, height;
    };
    // Paletted, odd width with a padding byte per line, true colour without a palette.
    for (const Case& c : {Case{"mysha.pcx", 320, 200}, Case{"planet.pcx", 49, 49}, Case{"mask.pcx", 420, 300}}) {
        SCOPED_TRACE(c.name);
        _tPicture picture;
        ASSERT_TRUE(ReadPicturePCX(c.name, picture));
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        _tBitmap bitmap;
        ASSERT_TRUE(ReadBitmapPCX(c.name, bitmap));
        // Without convert, only sizes and successful reads are checked.
        if (!HaveConvert()) continue;
        const std::string rgb = DecodeWithConvert(dir / c.name, "rgb");
        // ImageMagick must decode exactly width times height RGB triples, 7203 bytes for the 49 by
        // 49 planet.pcx.
        ASSERT_EQ(rgb.size(), size_t(c.width * c.height * 3));
        for (int i = 0; i < c.width * c.height; i++) {
            const int r = u8(rgb[size_t(3 * i)]), g = u8(rgb[size_t(3 * i + 1)]), b = u8(rgb[size_t(3 * i + 2)]);
            ASSERT_EQ(Argb(picture, i % c.width, i / c.width), (std::array<int, 4>{255, r, g, b})) << i;
            ASSERT_EQ(BitmapPixel(bitmap, i % c.width, i / c.width), Rgb565(r, g, b)) << i;
        }
    }
    // 32-bit run-length TGAs, turned top to bottom, with their alpha.
    struct TgaCase {
        const char* name;
        int width, height;
        size_t transparent, alphaValues;
    };
    // Each file's count of fully transparent pixels and of distinct alpha values is fixed; a
    // transparent count of 0 is left unchecked.
    for (const TgaCase& c : {TgaCase{"mysha.tga", 320, 200, 5340, 2}, TgaCase{"cursor.tga", 16, 16, 0, 2},
                             TgaCase{"level002.hlv.tga", 180, 200, 0, 74}}) {
        SCOPED_TRACE(c.name);
        _tPicture picture;
        ASSERT_TRUE(ReadPictureTGA(c.name, picture));
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        std::set<int> alphas;
        size_t transparent = 0;
        for (size_t i = 0; i < picture.pixels.size(); i += 4) {
            // Alpha is byte 0 of each 4-byte pixel.
            alphas.insert(picture.pixels[i]);
            transparent += picture.pixels[i] == 0;
        }
        EXPECT_EQ(alphas.size(), c.alphaValues);
        if (c.transparent) {
            EXPECT_EQ(transparent, c.transparent);
        }
        if (!HaveConvert()) continue;
        const std::string rgba = DecodeWithConvert(dir / c.name, "rgba");
        ASSERT_EQ(rgba.size(), picture.pixels.size());
        for (size_t i = 0; i < rgba.size(); i += 4) {
            // ImageMagick's bytes are red, green, blue, alpha; they are reordered into the
            // picture's alpha-first layout.
            const std::array<int, 4> want{u8(rgba[i + 3]), u8(rgba[i]), u8(rgba[i + 1]), u8(rgba[i + 2])};
            ASSERT_EQ(Argb(picture, int(i / 4) % c.width, int(i / 4) / c.width), want) << i / 4;
        }
    }
    // A 24-bit TGA is not a texture source; neither is a TGA read as a PCX.
    _tPicture picture;
    EXPECT_FALSE(ReadPictureTGA("texture.tga", picture));
    // A failed read leaves the picture empty.
    EXPECT_TRUE(picture.pixels.empty());
    EXPECT_FALSE(ReadPicturePCX("mysha.tga", picture));
}

TEST(DecodePcxLine, RunsLiteralsAndInterleaving) {
    // 0xC3 0x11: three times 0x11; 0x22 literal; 0xC0 0x99: a count of 0 writes nothing.
    const u8 source[] = {0xC3, 0x11, 0x22, 0xC0, 0x99, 0xC1, 0xC5, 0x33};
    u8 line[10] = {};
    int position = 0;
    // The third argument 2 sends the five values to even bytes only: three 0x11, one 0x22, none
    // from 0xC0 0x99, and 0xC5 from the run of one 0xC1. The position stops at 7 once the line is
    // full, leaving 0x33 unread.
    ASSERT_TRUE(DecodePcxLine(5, line, 2, source, int(sizeof source), position));
    EXPECT_EQ(position, 7);
    const u8 want[10] = {0x11, 0, 0x11, 0, 0x11, 0, 0x22, 0, 0xC5, 0};
    EXPECT_EQ(std::memcmp(line, want, sizeof want), 0);

    // A run longer than the line is cut at its end.
    const u8 longRun[] = {0xFF, 0x44, 0x55};
    u8 four[6] = {};
    position = 0;
    // The count 0xFF asks for 63 copies, but only 4 are written with step 1; both bytes are
    // consumed and four[4] stays 0.
    ASSERT_TRUE(DecodePcxLine(4, four, 1, longRun, 3, position));
    EXPECT_EQ(position, 2);
    EXPECT_EQ(four[3], 0x44);
    EXPECT_EQ(four[4], 0);

    // Running out of data fails, also between a count and its value.
    position = 0;
    // Eight values are asked of two bytes that give only three.
    EXPECT_FALSE(DecodePcxLine(8, four, 0, source, 2, position));
    position = 0;
    // Only the count byte 0xFF is available, not its value.
    EXPECT_FALSE(DecodePcxLine(4, four, 1, longRun, 1, position));
}

TEST_F(Pictures, DamagedFilesFailCleanly) {
    MemoryFiles files;
    const std::string palette = RampPalette();
    // A good 2 x 2 paletted file first, to show that each damage alone makes the failure.
    PcxLayout good;
    good.xmax = 1;
    good.ymax = 1;
    good.bytesPerLine = 2;
    // The data codes 1 and 2 as literals and 0xC2 0x03 as two 3s, giving rows (1, 2) and (3, 3).
    // With the ramp, index 2 is (2, 253, 1) and index 3 is (3, 252, 1).
    files.Add("good.pcx", MakePcx(good, "\x01\x02\xC2\x03", palette));
    _tBitmap bitmap;
    ASSERT_TRUE(ReadBitmapPCX("good.pcx", bitmap));
    EXPECT_EQ(BitmapPixel(bitmap, 1, 0), Rgb565(2, 253, 1));
    EXPECT_EQ(BitmapPixel(bitmap, 1, 1), Rgb565(3, 252, 1));

    struct Case {
        const char* what;
        std::string file;
    };
    // Each case copies the good layout and changes one thing, keeping the good data and palette
    // unless told otherwise.
    auto with = [&](auto change, std::string data = "\x01\x02\xC2\x03", bool withPalette = true) {
        PcxLayout layout = good;
        change(layout);
        return MakePcx(layout, data, withPalette ? palette : "");
    };
    const Case cases[] = {
        {"version 3", with([](PcxLayout& s) { s.version = 3; })},
        {"not run-length", with([](PcxLayout& s) { s.encoding = 0; })},
        {"4 bits per pixel", with([](PcxLayout& s) { s.bitsPerPixel = 4; })},
        {"2 planes", with([](PcxLayout& s) { s.planes = 2; })},
        {"empty window", with([](PcxLayout& s) { s.xmax = -1; })},
        {"negative window", with([](PcxLayout& s) { s.xmin = 100; s.xmax = 10; })},
        {"window wider than the limit", with([](PcxLayout& s) { s.xmin = -32768; s.xmax = 32767; s.bytesPerLine = 65535; })},
        {"huge picture from a tiny file", with([](PcxLayout& s) { s.xmax = 8000; s.ymax = 8000; s.bytesPerLine = 8002; })},
        {"lines shorter than the width", with([](PcxLayout& s) { s.bytesPerLine = 1; })},
        {"truncated run", with([](PcxLayout& s) { s.planes = 3; }, "\x01\x02\xC2\x03\x04\x05\x06\x07\x08\x09\xC2", false)},
        {"palette missing", with([](PcxLayout&) {}, "\x01\x02\xC2\x03", false)},
        {"header only", MakePcx(good, "", "").substr(0, 100)},
        {"not a PCX", std::string("\x0B") + with([](PcxLayout&) {}).substr(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.Add("bad.pcx", c.file);
        _tBitmap b;
        _tPicture p;
        EXPECT_FALSE(ReadBitmapPCX("bad.pcx", b));
        // On failure both readers leave their output empty.
        EXPECT_TRUE(b.data.empty());
        EXPECT_FALSE(ReadPicturePCX("bad.pcx", p));
        EXPECT_TRUE(p.pixels.empty());
    }
    _tBitmap missing;
    EXPECT_FALSE(ReadBitmapPCX("nothere.pcx", missing));

    // TGA: only type 10 at 32 bits, and only as much picture as the file holds.
    const std::string pixel = "\x81\x10\x20\x30\x40";  // two pixels of one run
    // The raw packet 0x01 announces two pixels, 8 bytes, and gets 5. With too few packets, the
    // third of 3 pixels stays unfilled. An image ID length of 255 points past the file's end.
    const Case tgas[] = {
        {"uncompressed", TgaHeader(2, 2, 1, 32) + std::string(8, 'x')},
        {"24 bits", TgaHeader(10, 2, 1, 24) + "\x81\x10\x20\x30"},
        {"zero width", TgaHeader(10, 0, 1, 32) + pixel},
        {"huge picture from a tiny file", TgaHeader(10, 65535, 65535, 32) + pixel},
        {"truncated run", TgaHeader(10, 2, 1, 32) + "\x81\x10\x20"},
        {"truncated raw packet", TgaHeader(10, 2, 1, 32) + "\x01\x10\x20\x30\x40\x50"},
        {"too few packets", TgaHeader(10, 3, 1, 32) + pixel},
        {"image ID beyond the end", "\xFF" + TgaHeader(10, 2, 1, 32).substr(1) + pixel},
    };
    for (const Case& c : tgas) {
        SCOPED_TRACE(c.what);
        files.Add("bad.tga", c.file);
        _tPicture p;
        EXPECT_FALSE(ReadPictureTGA("bad.tga", p));
        EXPECT_TRUE(p.pixels.empty());
    }
    files.Add("good.tga", TgaHeader(10, 2, 1, 32) + pixel);
    _tPicture p;
    ASSERT_TRUE(ReadPictureTGA("good.tga", p));
    // The stored bytes 0x10 0x20 0x30 0x40 come back as alpha 0x40, red 0x30, green 0x20, blue
    // 0x10.
    EXPECT_EQ(Argb(p, 1, 0), (std::array<int, 4>{0x40, 0x30, 0x20, 0x10}));
}

TEST(Bitmaps, CreateCopyAndScale) {
    _tBitmap a;
    EXPECT_FALSE(a.Create(0, 5, 16));
    EXPECT_FALSE(a.Create(5, kMaxPictureSide + 1, 16));
    EXPECT_FALSE(a.Create(5, 5, 0));
    ASSERT_TRUE(a.Create(4, 2, 16));
    // 4 by 2 pixels at 2 bytes each give 16 bytes.
    EXPECT_EQ(a.byteSize, 16);
    for (int i = 0; i < 8; i++) {
        const u16 v = u16(0x100 + i);
        std::memcpy(a.data.data() + 2 * i, &v, 2);
    }
    _tBitmap same;
    ASSERT_TRUE(same.Create(4, 2, 16));
    ASSERT_TRUE(CopyBitmap(same, a));
    EXPECT_EQ(same.data, a.data);
    // Twice the size: every pixel doubled in both directions.
    _tBitmap big;
    ASSERT_TRUE(big.Create(8, 4, 16));
    ASSERT_TRUE(CopyBitmap(big, a));
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(BitmapPixel(big, x, y), 0x100 + (y / 2) * 4 + x / 2);
    _tBitmap bytes;
    ASSERT_TRUE(bytes.Create(4, 2, 8));
    // Copying between 8-bit and 16-bit bitmaps fails.
    EXPECT_FALSE(CopyBitmap(bytes, a));
    a.Free();
    EXPECT_EQ(a.width, 0);
    EXPECT_TRUE(a.data.empty());
    // A freed bitmap cannot be a source.
    EXPECT_FALSE(CopyBitmap(big, a));

    _tPicture picture;
    EXPECT_FALSE(picture.Create(-1, 1));
    ASSERT_TRUE(picture.Create(3, 2));
    // 3 by 2 pixels at 4 bytes each.
    EXPECT_EQ(picture.pixels.size(), 24u);
}

TEST(Bitmaps, BlitterClipsToTheArea) {
    _tBitmap b;
    ASSERT_TRUE(b.Create(3, 3, 16));
    for (int i = 0; i < 9; i++) {
        const u16 v = u16(i + 1);
        std::memcpy(b.data.data() + 2 * i, &v, 2);
    }
    // At (2, 1) only the bitmap's top-left 2 by 2 fits, and at (-2, -2) only its last pixel 9
    // lands at (0, 0). Positions at the ends of int range draw nothing.
    struct Case {
        int x, y;
        std::vector<u16> want;  // the 4 x 3 area after drawing
    } cases[] = {
        {0, 0, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}},
        {2, 1, {0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 4, 5}},
        {-2, -2, {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {4, 0, std::vector<u16>(12, 0)},
        {-2147483647, 2147483647, std::vector<u16>(12, 0)},
    };
    for (const Case& c : cases) {
        // Rows of 6 pixels, the area being the first 4 of each.
        std::vector<u16> memory(18, 0);
        // 12 matches the 6-pixel rows at 2 bytes each, and 4 by 3 is the area drawn into.
        DrawBitmap(memory.data(), 12, 4, 3, b, c.x, c.y);
        std::vector<u16> area;
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 6; x++) {
                // Columns 4 and 5 must stay 0, so clipping is to the area, not the row.
                if (x < 4) area.push_back(memory[size_t(y * 6 + x)]);
                else EXPECT_EQ(memory[size_t(y * 6 + x)], 0) << "outside the area";
            }
        EXPECT_EQ(area, c.want) << c.x << "," << c.y;
    }
}
