// The procedural effects where the arithmetic is fixed: the bumpscroller's colour table,
// light and shading, the blob field, the morph's particle set and its plotting; and the
// load errors of these commands.
#include <gtest/gtest.h>

#include <cmath>

#include "effects2d/blob.h"
#include "effects2d/bumpscroller.h"
#include "effects2d/morph.h"
#include "fxtest.h"
#include "textures/picture.h"
#include "textures/texture.h"
#include "timeline/morphcollector.h"

using namespace fxtest;

namespace {

class Procedural : public FxTest {
protected:
    // dynamic_cast returns nullptr if the first command is not a T; callers dereference the result
    // directly.
    template <class T>
    T* Command(cZELTdemo& demo, size_t pipeline = 1) {
        return dynamic_cast<T*>(demo.pipelines[pipeline]->commands[0].get());
    }
    // One 16-bit pixel of the primary surface is read, with the surface locked just for that read;
    // pitch is in bytes.
    u16 Back(int x, int y) {
        void* bits = nullptr;
        int pitch = 0;
        EXPECT_EQ(DDSprimary->Lock(nullptr, &bits, &pitch), DD_OK);
        const u16 value = reinterpret_cast<const u16*>(static_cast<u8*>(bits) + size_t(y) * size_t(pitch))[x];
        DDSprimary->Unlock();
        return value;
    }
    // The surfaces and the ZELT state are released before opening again, so tests can check values
    // that depend on the screen size.
    void Reopen(int width, int height) {
        DDReleaseAll();
        ZELTfree();
        Open(width, height);
    }
};

// Bumpscroller pictures: a flat background, a light map whose pixel (u, v) is (u + 2v) & 255
// (never 0 except at the origin), and a scroller picture with one mark.
void AddBumpPictures(MemFiles& mem, int flat = 40) {
    std::vector<u8> light(256 * 256);
    for (int v = 0; v < 256; v++)
        for (int u = 0; u < 256; u++) light[size_t(v * 256 + u)] = u8((u + 2 * v) & 255);
    mem.files["pictures\\light.PCX"] = Pcx8(256, 256, light, GreyPalette());
    mem.files["pictures\\ground.PCX"] = Pcx8(320, 200, std::vector<u8>(320 * 200, u8(flat)), GreyPalette());
    std::vector<u8> scroll(320 * 40, 0);
    // The single mark, value 200, is what the shading tests look for once the scroller has moved
    // up.
    scroll[size_t(0 * 320 + 50)] = 200;  // row 0, column 50
    mem.files["pictures\\scroll.PCX"] = Pcx8(320, 40, scroll, GreyPalette());
}

TEST_F(Procedural, BumpscrollerColourTableFadesInAndOut) {
    u16 table[256];
    // The expected values agree with 255 x 128 = 32640 shifted right by 11, 10 and 12 for red,
    // green and blue. The same reading gives 31, 63, 15 at weight 256, and 2, 4, 1 for 16 x 256 =
    // 4096.
    cZELTbumpscroller::ColorTable(128, table);
    // 255 x 128 = 32640: red 15, green 31, blue 7.
    EXPECT_EQ(table[255], u16(15 << 11 | 31 << 5 | 7));
    EXPECT_EQ(table[0], 0);
    cZELTbumpscroller::ColorTable(256, table);
    EXPECT_EQ(table[255], u16(31 << 11 | 63 << 5 | 15)) << "blue at half weight";
    EXPECT_EQ(table[16], u16(2 << 11 | 4 << 5 | 1));

    cZELTbumpscroller bump(nullptr);
    bump.length = 10;
    // For length 10 the values rise to 256 over the first second and fall over the last: 0.5 x 256
    // = 128, and (10 - 9.75) x 256 = 64.
    EXPECT_EQ(bump.Brightness(0), 0);
    EXPECT_EQ(bump.Brightness(0.5f), 128);
    EXPECT_EQ(bump.Brightness(5), 256);
    EXPECT_EQ(bump.Brightness(9.75f), 64);
    EXPECT_EQ(bump.Brightness(10), 0);
}

TEST_F(Procedural, BumpscrollerShadesTheHeightFieldWithTheMovingLight) {
    AddBumpPictures(mem);
    auto demo = Load(OneCommand("bumpscroller { buffer DDSsecondary; file \"scroll\" \"light\" \"ground\"; }", 10));
    ASSERT_TRUE(demo) << Log();
    cZELTbumpscroller& bump = *Command<cZELTbumpscroller>(*demo);

    // T = 0: the scroller lies below the picture; the flat field gives bump 128 inside,
    // 0 and 255 at the edge columns. Light at (144, 150).
    bump.Shade(0);
    // The ground is flat 40, so inside columns get (40 - 40 + 256) >> 1 = 128, while the edge
    // columns take 0 and 255.
    EXPECT_EQ(bump.bump[size_t(100 * 320 + 1)], 128);
    EXPECT_EQ(bump.bump[size_t(100 * 320 + 0)], 0);
    EXPECT_EQ(bump.bump[size_t(100 * 320 + 319)], 255);
    auto out = [&](int x, int y) { return int(bump.work[size_t(y * 320 + x)]); };
    auto light = [](int u, int v) { return (u + 2 * v) & 255; };
    // For (16, 23): u = 16 - 144 + 128 = 0 and v = 23 - 150 + 128 = 1. For (200, 150): u = 184 and
    // v = 128.
    EXPECT_EQ(out(16, 23), light(0, 1));    // u = x - 144 + 128, v = y - 150 + 128
    EXPECT_EQ(out(200, 150), light(184, 128));
    // x = 5 gives u = -11; x = 300 gives u = 284. Both are outside the 256-wide light map.
    EXPECT_EQ(out(5, 100), 0) << "u below 0 leaves black";
    EXPECT_EQ(out(300, 100), 0) << "u beyond 255 leaves black";
    EXPECT_EQ(out(100, 9), 0) << "rows above 10 stay black";
    EXPECT_EQ(out(100, 199), 0) << "the last row stays black";
    EXPECT_EQ(out(0, 100), 0) << "column 0: u = -144";

    // T = 4: the scroller's top row at 200 - 64 = 136; its mark at (50, 136) raises the bump
    // below and right of it and lowers it at the mark itself.
    const float phase = 4;
    bump.Shade(phase);
    // The mark's value 200 against the ground's 40 gives (200 - 40 + 256) >> 1 = 208 below right
    // of it, and (40 - 200 + 256) >> 1 = 48 at the mark itself.
    EXPECT_EQ(bump.bump[size_t(137 * 320 + 51)], (200 - 40 + 256) >> 1);
    EXPECT_EQ(bump.bump[size_t(136 * 320 + 50)], (40 - 200 + 256) >> 1);
    // sin(4.2) is about -0.872, so lx = int(37.8) = 37. cos(7.448) is about 0.395, so ly =
    // int(119.8) = 119.
    const int lx = int(100 * std::sin(phase + 0.2f) + 125), ly = int(50 * std::cos(1.862f * phase) + 100);
    EXPECT_EQ(lx, 37);
    EXPECT_EQ(ly, 119);
    const int d = (200 - 40 + 256) >> 1;
    // The bump 208 shifts the lookup: u = 51 - 37 + 208 = 222 and v = 137 - 119 + 208 = 226,
    // giving (222 + 452) & 255 = 162.
    EXPECT_EQ(out(51, 137), light(51 - lx + d, 137 - ly + d));

    // Whole frames: 1:1 at 320 wide, centred (20 rows down at 240 high), through the table.
    demo->Start();
    for (int i = 0; i < 3; i++) {  // rel 0.5 at the third frame
        ASSERT_EQ(demo->Work(), 1);
        ticks.NextFrame();
    }
    u16 table[256];
    cZELTbumpscroller::ColorTable(128, table);
    // Shading again at 3.75 makes work hold the phase the frame checks below assume.
    bump.Shade(75 * 0.05f);
    for (int x : {16, 100, 200, 250})
        for (int y : {12, 50, 150}) EXPECT_EQ(Back(x, y + 20), table[out(x, y)]) << x << "," << y;
    EXPECT_EQ(Back(100, 5), 0) << "above the picture";
}

TEST_F(Procedural, BumpscrollerPlacesTheRowsOfATallScroller) {
    AddBumpPictures(mem);
    std::vector<u8> tall(320 * 400, 0);
    tall[size_t(300 * 320 + 10)] = 90;
    tall[size_t(0 * 320 + 20)] = 90;
    mem.files["pictures\\tall.PCX"] = Pcx8(320, 400, tall, GreyPalette());
    auto demo = Load(OneCommand("bumpscroller { buffer DDSsecondary; file \"tall\" \"light\" \"ground\"; }", 10));
    ASSERT_TRUE(demo) << Log();
    cZELTbumpscroller& bump = *Command<cZELTbumpscroller>(*demo);
    // T = 25: s = 400, the top row at -200: picture row 300 lands on row 100, row 0 is gone.
    bump.Shade(25);
    // Picture row 300 at offset -200 lands on screen row 100, so its mark raises the bump at (101,
    // 11) to (90 - 40 + 256) >> 1 = 153.
    EXPECT_EQ(bump.bump[size_t(101 * 320 + 11)], (90 - 40 + 256) >> 1);
    // Row 0 lies at -200, above the screen, so column 21 stays flat at 128.
    for (int y = 1; y < 199; y++) EXPECT_EQ(bump.bump[size_t(y * 320 + 21)], 128) << "row 0's mark is above, at " << y;
}

TEST_F(Procedural, BumpscrollerPicturesOfTheWrongSizeAreRefused) {
    AddBumpPictures(mem);
    mem.files["pictures\\small.PCX"] = Pcx8(100, 100, std::vector<u8>(100 * 100, 1), GreyPalette());
    // The light map is the second picture and must be 256 x 256.
    EXPECT_FALSE(Load(OneCommand("bumpscroller { buffer DDSsecondary; file \"scroll\" \"small\" \"ground\"; }")));
    EXPECT_NE(Log().find("Picture \"small\" must be 256 pixels wide and 256 high!"), std::string::npos) << Log();
    mem.log.clear();
    EXPECT_FALSE(Load(OneCommand("bumpscroller { buffer DDSsecondary; file \"scroll\" \"nolight\" \"ground\"; }")));
    EXPECT_TRUE(Logged("Could not load pictures\\nolight.PCX")) << Log();
    EXPECT_NE(Log().find("Error 114 occured: Error on loading command!"), std::string::npos) << Log();
    mem.log.clear();
    // A number is not a buffer name, so the parser reports that a buffer is expected.
    EXPECT_FALSE(Load(OneCommand("bumpscroller { buffer 5; }")));
    EXPECT_NE(Log().find("Error 202 occured: Buffer expected!"), std::string::npos) << Log();
}

TEST_F(Procedural, BlobFieldSumsStrengthsOverSquaredDistances) {
    auto demo = Load("texture \"blobs\", 16, 16;\n" +
                     OneCommand("blob { file \"blobs\"; sub 0; blob { position (0.25, 0.5); multiply 1; } }"));
    ASSERT_TRUE(demo) << Log();
    cZELTblob& blob = *Command<cZELTblob>(*demo);
    blob.Place(0, 16);
    ASSERT_EQ(blob.blobs.size(), 1u);
    // strength is the texture size squared times multiply: 16 x 16 x 1 = 256.
    EXPECT_EQ(blob.blobs[0].cx, 12);
    EXPECT_EQ(blob.blobs[0].cy, 8);
    EXPECT_EQ(blob.blobs[0].strength, 256);
    // Value takes the texture size, a texel and the threshold. At the centre 256 / 1 is capped at
    // 255.
    EXPECT_EQ(blob.Value(16, 4, 8, 0), 255) << "the centre: distance 0 counts as 1";
    EXPECT_EQ(blob.Value(16, 0, 8, 0), 16) << "4 texels left: 256 / 16";
    EXPECT_EQ(blob.Value(16, 4, 11, 0), 28) << "3 texels down: 256 / 9";
    // 16 is below the threshold of 20, so the texel is 0.
    EXPECT_EQ(blob.Value(16, 0, 8, 20), 0) << "below the threshold";

    demo->Start();
    ASSERT_EQ(demo->Work(), 1);
    _tTexture& texture = *static_cast<_tTexture*>(demo->FindCollector("texture")->Get("blobs")->object.get());
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_EQ(texture.MemorySurface->Lock(nullptr, &bits, &pitch), DD_OK);
    auto texel = [&](int x, int y) { return reinterpret_cast<const u16*>(static_cast<u8*>(bits) + y * pitch)[x]; };
    // The computed 255 is written as white, and the other values as the matching grey.
    EXPECT_EQ(texel(4, 8), 0xFFFF);
    EXPECT_EQ(texel(0, 8), u16(ScreenColor(16, 16, 16)));
    EXPECT_EQ(texel(4, 11), u16(ScreenColor(28, 28, 28)));
    texture.MemorySurface->Unlock();
}

TEST_F(Procedural, BlobDefaultThresholdAndManyBlobs) {
    auto demo = Load("texture \"b\", 32, 32;\n" +
                     OneCommand("blob { file \"b\"; blob { } ; blob { multiply 20; position (0, 0); } }"));
    ASSERT_TRUE(demo) << Log();
    cZELTblob& blob = *Command<cZELTblob>(*demo);
    blob.Place(0, 32);
    EXPECT_EQ(blob.blobs[0].cx, 16) << "position 0.5 without a track";
    EXPECT_EQ(blob.blobs[1].cx, 32);
    // 32 x 32 x 20 = 20480.
    EXPECT_EQ(blob.blobs[1].strength, 32 * 32 * 20);
    // Threshold 6.5 x 256 = 1664; at the second blob's centre 20480 + 1024 / 512.
    EXPECT_EQ(blob.Value(32, 0, 0, 1664), 255);
    // Both blobs are 16² + 16² = 512 away from the texel, so it gets 1024 / 512 + 20480 / 512 = 2
    // + 40.
    EXPECT_EQ(blob.Value(32, 16, 16, 1664), 0) << "1024 + 20480 / 512 = 1064 is below 1664";
}

TEST_F(Procedural, BlobLoadErrors) {
    mem.files["textures\\plain.PCX"] = Pcx8(8, 8, std::vector<u8>(64, 3), GreyPalette());
    EXPECT_FALSE(Load(OneCommand("blob { file \"plain\"; }")));
    // A texture loaded from a picture file is refused; only textures declared with the texture
    // statement qualify.
    EXPECT_NE(Log().find("Texture \"plain\" is no screen texture!"), std::string::npos) << Log();
    mem.log.clear();
    auto demo = Load("texture \"wide\", 32, 16;\n" + OneCommand("blob { file \"wide\"; }"));
    EXPECT_TRUE(demo);
    // A non-square screen texture only gives a warning, and the load still succeeds.
    EXPECT_NE(Log().find(") Warning: Screen texture \"wide\" used for blob command should be square!"), std::string::npos)
        << Log();
    mem.log.clear();
    // Blob sections take position and multiply; size is a syntax error.
    EXPECT_FALSE(Load("texture \"w\", 8, 8;\n" + OneCommand("blob { file \"w\"; blob { size 1; } }")));
    EXPECT_NE(Log().find("Error 201 occured: Syntax error!"), std::string::npos) << Log();
}

// 256 x 256 morph pictures with the given set pixels (index: row * 256 + column).
std::string MorphPicture(const std::vector<std::pair<int, u8>>& set) {
    std::vector<u8> pixels(256 * 256, 0);
    for (auto [index, value] : set) pixels[size_t(index)] = value;
    return Pcx8(256, 256, pixels, GreyPalette());
}

TEST_F(Procedural, MorphParticlesRunFromPictureToPicture) {
    // 400 x 300: k = 1, centre (200, 150), starts moved by (72, 22).
    Reopen(400, 300);
    mem.files["morphs\\a.PCX"] = MorphPicture({{20 * 256 + 2, 100}, {30 * 256 + 4, 50}});
    mem.files["morphs\\b.PCX"] = MorphPicture({{40 * 256 + 20, 200}, {50 * 256 + 0, 10}, {60 * 256 + 255, 30}});
    auto demo = Load(OneCommand("morph { buffer DDSsecondary; file \"a\" \"b\"; frames linear 0 to 1; }"));
    ASSERT_TRUE(demo) << Log();
    const _tParticleSet& set = *Command<cZELTmorph>(*demo)->particles;
    ASSERT_EQ(set.particles.size(), 3u) << "the larger count";
    struct Expected {
        float x, y, dx, dy, dc;
        int color;
    } const expected[3] = {
        {2 + 72, 20 + 22, 20 - 2, 40 - 20, 100, 100},
        {4 + 72, 30 + 22, 0 - 4, 50 - 30, -40, 50},
        {2 + 72, 20 + 22, 255 - 2, 60 - 20, -70, 100},  // A's pixels again from its first
    };
    for (int i = 0; i < 3; i++) {
        const _tParticle& p = set.particles[size_t(i)];
        EXPECT_FLOAT_EQ(p.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(p.y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(p.dx, expected[i].dx) << i;
        EXPECT_FLOAT_EQ(p.dy, expected[i].dy) << i;
        EXPECT_FLOAT_EQ(p.dc, expected[i].dc) << i;
        EXPECT_EQ(p.color, expected[i].color) << i;
    }

    // Plotted at progress 0.5 (rel 2 of 4): column trunc(x + f dx + 0.5).
    std::vector<u16> area(400 * 300, 0);
    // The pitch is 800 bytes, 400 pixels of 2 bytes. At f = 0.5, particle 0 gives column trunc(74
    // + 9 + 0.5) = 83, row 52 and colour 100 + 50 = 150. Particle 2 gives trunc(74 + 126.5 + 0.5)
    // = 201, row 62 and colour 100 - 35 = 65.
    Command<cZELTmorph>(*demo)->Plot(0.5f, reinterpret_cast<u8*>(area.data()), 800, 400, 300);
    // i is packed into 5-6-5 bits, with green keeping one more bit than red and blue.
    auto grey = [](int i) { return u16((i >> 3) | (i >> 3) << 11 | (i >> 2) << 5); };
    EXPECT_EQ(area[size_t(52 * 400 + 83)], grey(150));
    EXPECT_EQ(area[size_t(62 * 400 + 74)], grey(30));
    EXPECT_EQ(area[size_t(62 * 400 + 201)], grey(65));
    size_t plotted = 0;
    for (u16 pixel : area) plotted += pixel != 0;
    // Exactly three pixels are set: each particle plots one pixel and nothing more.
    EXPECT_EQ(plotted, 3u);
}

TEST_F(Procedural, MorphFromNothingStartsAtRandomPoints) {
    Reopen(400, 300);
    mem.files["morphs\\b.PCX"] = MorphPicture({{5 * 256 + 6, 80}});
    auto demo = Load(OneCommand("morph { buffer DDSsecondary; file \"\" \"b\"; frames 0.5; }"));
    ASSERT_TRUE(demo) << Log();
    const _tParticleSet& set = *Command<cZELTmorph>(*demo)->particles;
    ASSERT_EQ(set.particles.size(), 1u);
    // Seeding with 1 again repeats the two draws, so the expected start matches only if the load
    // drew them right after seeding with 1.
    RandomSeed(1);
    const float rx = float(RandomNext()) / 32767.0f, ry = float(RandomNext()) / 32767.0f;
    // The random start is spread over the screen's width and height around 128, the middle of the
    // 256-square.
    const float x = 128 + 400 * (rx - 0.5f), y = 128 + 300 * (ry - 0.5f);
    const _tParticle& p = set.particles[0];
    EXPECT_FLOAT_EQ(p.x, x + 72);
    EXPECT_FLOAT_EQ(p.y, y + 22);
    EXPECT_FLOAT_EQ(p.dx, 6 - x);
    EXPECT_FLOAT_EQ(p.dy, 5 - y);
    // With no source picture the colour starts at 0 and fades up by dc = 80.
    EXPECT_EQ(p.color, 0);
    EXPECT_FLOAT_EQ(p.dc, 80);
}

TEST_F(Procedural, MorphScalesToLowScreens) {
    Reopen(320, 200);
    // k = 200 / 256; the square is centred: starts moved by (160 - 100, 100 - 100).
    mem.files["morphs\\a.PCX"] = MorphPicture({{128 * 256 + 64, 9}});
    // An empty second file makes every particle fade out in place.
    auto demo = Load(OneCommand("morph { buffer DDSsecondary; file \"a\" \"\"; frames 0; }"));
    ASSERT_TRUE(demo) << Log();
    const _tParticle& p = Command<cZELTmorph>(*demo)->particles->particles.at(0);
    // k = 200 / 256 = 0.78125. Column 64 scales to 50, plus the 60 shift, giving 110; row 128
    // becomes 100.
    EXPECT_FLOAT_EQ(p.x, 64 * 0.78125f + 60);
    EXPECT_FLOAT_EQ(p.y, 128 * 0.78125f);
    EXPECT_FLOAT_EQ(p.dc, -9) << "fades to 0";
}

TEST_F(Procedural, MorphLoadErrors) {
    EXPECT_FALSE(Load(OneCommand("morph { buffer DDSsecondary; file \"gone\" \"\"; }")));
    EXPECT_TRUE(Logged("Could not load morphs\\gone.PCX!")) << Log();
    mem.log.clear();
    mem.files["morphs\\small.PCX"] = Pcx8(16, 16, std::vector<u8>(256, 1), GreyPalette());
    EXPECT_FALSE(Load(OneCommand("morph { buffer DDSsecondary; file \"small\" \"\"; }")));
    // A picture that is not 256 x 256 is reported with the same message as a missing one.
    EXPECT_TRUE(Logged("Could not load morphs\\small.PCX!")) << "not 256 x 256";
}

// Each command with an empty body loads, and its first Work returns 1.
TEST_F(Procedural, WithNothingToDoTheCommandsSucceed) {
    for (const char* command : {"morph { }", "bumpscroller { }", "blob { }", "logo_rot3d { }", "rotozoomer { }",
                                "wobble { }", "sprite { }", "scrolly { }"}) {
        auto demo = Load(OneCommand(command));
        ASSERT_TRUE(demo) << command << "\n" << Log();
        demo->Start();
        EXPECT_EQ(demo->Work(), 1) << command;
    }
}

TEST_F(Procedural, ColorballTakesNoParameters) {
    // Empty statements are accepted, but any parameter is a syntax error.
    EXPECT_TRUE(Load(OneCommand("colorball { ; ; }")));
    EXPECT_FALSE(Load(OneCommand("colorball { size 2; }")));
    EXPECT_NE(Log().find("Error 201 occured: Syntax error!"), std::string::npos) << Log();
}

}  // namespace
