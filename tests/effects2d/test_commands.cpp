// The picture, crossfade and fade commands: parameters, exact arithmetic where it is fixed,
// clipping, load errors, the loading picture, and golden frames of fades and slides.
#include <cstring>

#include "effects2d/effects2dtest.h"
#include "effects2d/motion_blur.h"
#include "effects2d/pixel_crossfade.h"
#include "effects2d/slideshow.h"
#include "textures/picture.h"
#include "textures/texture.h"
#include "timeline/democollection.h"
#include "timeline/picturecollector.h"
#include "timeline/xfadecollector.h"

using namespace effects2dtest;
using picturetest::Rgb565;
using picturetest::TrueColourPcx;

namespace {

// A fill that none of the tested commands writes, so any pixel a command must leave alone can be
// checked against it.
constexpr u16 kBackground = 0x1234;

// Picture colours that tell position and picture apart.
u32 ColourA(int x, int y) { return u32(x * 3 & 0xFF) << 16 | u32(y * 2 & 0xFF) << 8 | 0x40; }
// Diagonal stripes 16 pixels wide alternate between two colours, and the low five bits of y are
// xored in so that neighbouring rows differ too.
u32 ColourB(int x, int y) { return u32((x + y) % 32 < 16 ? 0xE0E0E0 : 0x2050C0) ^ u32(y & 0x1F); }

// Splits a packed 0xRRGGBB value into channels and packs it as 5-6-5, which is the value a picture
// pixel should have on the 16-bit screen.
u16 Screen565(u32 rgb) { return Rgb565(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }

// Reads one pixel of a 16-bit bitmap stored row after row with no padding, so a row is width * 2
// bytes; memcpy avoids any alignment assumption about the byte vector.
u16 BitmapPixel(const _tBitmap& b, int x, int y) {
    u16 v;
    std::memcpy(&v, b.data.data() + (size_t(y) * size_t(b.width) + size_t(x)) * 2, 2);
    return v;
}

}  // namespace

// With a 640 x 480 screen and a 320 x 240 window, the window spans x 160..479 and y 120..359, so
// clears must stop at those edges.
TEST_F(Effects2D, ClearFillsTheWindowOfEachBuffer) {
    Open(640, 480, 320, 240);
    ASSERT_TRUE(Load(R"(
        buffer tmp;
        pipeline p {
            entry 0 : 1 : clear { buffer DDSsecondary; buffer tmp; }
            entry 1 : 1 : clear { buffer DDSsecondary color (255, 255, 255) }
            entry 2 : 2 : clear { ; buffer DDSsecondary; color linear (0, 0, 0) to (300, 100, 8) }
        })"));
    // The script's own buffer tmp is the fixture's buffer 3.
    render::Surface& tmp = Buffer(3);
    DDSsecondary->Fill(nullptr, kBackground);
    tmp.Fill(nullptr, kBackground);
    // The arguments follow the entry's clock: entry 2 starts at 2 and lasts 2, so time 3 is 1
    // second in and halfway through.
    ASSERT_TRUE(Command(0).Work(0, 0, 0));
    // These are the first and last window pixels, followed by the first pixels just left of, right
    // of and below the window.
    EXPECT_EQ(Pixel(*DDSsecondary, 160, 120), 0);
    EXPECT_EQ(Pixel(*DDSsecondary, 479, 359), 0);
    EXPECT_EQ(Pixel(*DDSsecondary, 159, 120), kBackground);
    EXPECT_EQ(Pixel(*DDSsecondary, 480, 359), kBackground);
    EXPECT_EQ(Pixel(*DDSsecondary, 160, 360), kBackground);
    EXPECT_EQ(Pixel(tmp, 0, 0), 0);
    EXPECT_EQ(Pixel(tmp, 319, 239), 0);

    ASSERT_TRUE(Command(1).Work(1, 0, 0));
    EXPECT_EQ(Pixel(*DDSsecondary, 300, 200), 0xFFFF);
    // Half way (150, 50, 4); at the end red is clamped to 255.
    ASSERT_TRUE(Command(2).Work(3, 1, 0.5f));
    EXPECT_EQ(Pixel(*DDSsecondary, 300, 200), Rgb565(150, 50, 4));
    ASSERT_TRUE(Command(2).Work(4, 2, 1));
    EXPECT_EQ(Pixel(*DDSsecondary, 300, 200), Rgb565(255, 100, 8));
    // Column 100 lies left of the window, so the gradient clear leaves it untouched.
    EXPECT_EQ(Pixel(*DDSsecondary, 100, 200), kBackground);

    // p names the pipeline and not a buffer, so the load is refused.
    EXPECT_FALSE(Load("pipeline p { entry 0 : 1 : clear { buffer p } }"));
    EXPECT_TRUE(Logged("Buffer expected!"));
    // Only the spelling color is accepted by the parser.
    EXPECT_FALSE(Load("pipeline p { entry 0 : 1 : clear { colour (1, 2, 3) } }"));
    EXPECT_TRUE(Logged("Syntax error!"));
}

// The area of buffer a lands with its corner on the window origin (160, 120), not on the screen
// origin.
TEST_F(Effects2D, CopyPlacesTheAreaAtTheWindowOrigin) {
    Open(640, 480, 320, 240);
    ASSERT_TRUE(Load(R"(
        buffer a;
        buffer b;
        pipeline p {
            entry 0 : 1 : copy { buffer a DDSsecondary }
            entry 1 : 1 : copy { buffer DDSsecondary b; buffer a DDStemporary }
        })"));
    render::Surface &a = Buffer(3), &b = Buffer(4);
    FillPattern(a, 1);
    DDSsecondary->Fill(nullptr, kBackground);
    ASSERT_TRUE(Command(0).Work(0, 0, 0));
    // Sampling every 7th row and 3rd column keeps the test fast while still crossing the whole
    // area.
    for (int y = 0; y < 240; y += 7)
        for (int x = 0; x < 320; x += 3) ASSERT_EQ(Pixel(*DDSsecondary, 160 + x, 120 + y), Pixel(a, x, y));
    EXPECT_EQ(Pixel(*DDSsecondary, 159, 119), kBackground);
    EXPECT_EQ(Pixel(*DDSsecondary, 480, 360), kBackground);
    // The window still holds a from entry 0, so copying it to b must give back a pixel for pixel.
    // DDStemporary receives a at (0, 0).
    ASSERT_TRUE(Command(1).Work(1, 0, 0));
    for (int y = 0; y < 240; y += 5)
        for (int x = 0; x < 320; x += 3) {
            ASSERT_EQ(Pixel(b, x, y), Pixel(a, x, y));
            ASSERT_EQ(Pixel(*DDStemporary, x, y), Pixel(a, x, y));
        }
}

// The threshold grows with the position. A pixel takes the source where its map value is at most
// the threshold, and keeps the background elsewhere.
TEST_F(Effects2D, PixelCrossfadeFollowsTheMap) {
    Open(320, 240, 320, 240);
    ASSERT_TRUE(Load(R"(
        buffer src;
        pipeline p {
            entry 0 : 2 : pixel_crossfade { buffer src DDSsecondary; position linear 0 to 1; file "8" }
            entry 2 : 1 : pixel_crossfade { buffer src DDSsecondary; position 0.3; file "16" }
            entry 3 : 1 : pixel_crossfade { buffer src DDSsecondary; position 7; file "16" }
            entry 4 : 1 : pixel_crossfade { buffer src DDSsecondary; position 1 }
        })"));
    render::Surface& src = Buffer(3);
    FillPattern(src, 5);
    // These are the maps the script named, looked up in the loaded demo.
    const _tBitmap* narrow = GetDemoCrossfadeMap(demo.get(), "8");
    const _tBitmap* wide = GetDemoCrossfadeMap(demo.get(), "16");
    ASSERT_TRUE(narrow && wide);
    // Returns how many pixels switched, or -1 at the first pixel that breaks the rule.
    auto check = [&](const _tBitmap& map, u32 threshold) -> int {
        int switched = 0;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) {
                // The index assumes a map of 320 x 240, the size of the window here.
                const size_t i = size_t(y * 320 + x);
                // A one-byte read serves 8-bit maps; for 16-bit maps it is replaced by the
                // two-byte value at 2 * i.
                u32 m = map.data[i];
                if (map.bitsPerPixel == 16) {
                    u16 v;
                    std::memcpy(&v, map.data.data() + 2 * i, 2);
                    m = v;
                }
                const bool takes = m <= threshold;
                switched += takes;
                if (Pixel(*DDSsecondary, x, y) != (takes ? Pixel(src, x, y) : kBackground)) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " map " << m << " threshold " << threshold;
                    return -1;
                }
            }
        return switched;
    };
    // Progress 0: only map values of 0 switch; 1: every pixel.
    DDSsecondary->Fill(nullptr, kBackground);
    ASSERT_TRUE(Command(0).Work(0, 0, 0));
    check(*narrow, 0);
    DDSsecondary->Fill(nullptr, kBackground);
    // Progress 1 on an 8-bit map gives threshold 255, so every value qualifies.
    ASSERT_TRUE(Command(0).Work(2, 2, 1));
    EXPECT_EQ(check(*narrow, 255), 320 * 240);
    // In between the threshold is progress x 65535 for a 16-bit map, truncated.
    DDSsecondary->Fill(nullptr, kBackground);
    ASSERT_TRUE(Command(1).Work(2, 0, 0));
    // 0.3 * 65535 = 19660.5 truncates to 19660, so some pixels must switch and some must not.
    const int part = check(*wide, u32(0.3f * 65535.0f));
    EXPECT_GT(part, 0);
    EXPECT_LT(part, 320 * 240);
    // The progress is clamped to 1.
    DDSsecondary->Fill(nullptr, kBackground);
    // Position 7 behaves like 1, giving threshold 65535 and switching every pixel.
    ASSERT_TRUE(Command(2).Work(3, 0, 0));
    EXPECT_EQ(check(*wide, 65535), 320 * 240);
    // Without a map there is nothing to fade by: the command fails.
    EXPECT_FALSE(Command(3).Work(4, 0, 0));
}

// Rows cut at every place a step of pixels can end, with map values on both sides of
// thresholds where a signed comparison would go wrong.
TEST(PixelCrossfadeRow, TakesTheSourceWhereTheMapIsAtMostTheThreshold) {
    // 41 pixels pass both ends of the 8- and 16-pixel steps several times.
    constexpr int kMost = 41;
    std::vector<u8> narrow(kMost);
    std::vector<u16> wide(kMost), source(kMost);
    for (int x = 0; x < kMost; x++) {
        // Multiplying by 97 or 24593 scatters the values over the whole byte or word range. For
        // example, pixel 1 has narrow value 100 and pixel 2 has 197, so threshold 127 takes pixel
        // 1 but not pixel 2.
        narrow[size_t(x)] = u8(x * 97 + 3);
        wide[size_t(x)] = u16(x * 24593 + 7);
        // The top bit is set, so a taken pixel never equals the 0x1234 fill, and x marks which
        // source pixel was copied.
        source[size_t(x)] = u16(0x8000 | x);
    }
    const struct {
        bool wide;
        u32 threshold;
    } cases[] = {{false, 0}, {false, 127}, {false, 128}, {false, 200}, {false, 255},
                 {true, 0}, {true, 32767}, {true, 32768}, {true, 50000}, {true, 65535}};
    for (const auto& c : cases)
        for (int count : {1, 7, 8, 9, 15, 16, 17, 31, 33, kMost}) {
            SCOPED_TRACE(testing::Message() << (c.wide ? "16-bit" : "8-bit") << " map, threshold " << c.threshold << ", "
                                            << count << " pixels");
            // One spare entry past kMost shows any write beyond count.
            std::vector<u16> destination(kMost + 1, 0x1234);
            if (c.wide)
                PixelCrossfadeRow(wide.data(), source.data(), destination.data(), count, c.threshold);
            else
                PixelCrossfadeRow(narrow.data(), source.data(), destination.data(), count, c.threshold);
            for (int x = 0; x <= kMost; x++) {
                // The modulo keeps index kMost inside the map. That pixel must never be taken,
                // because x < count fails there.
                const u32 value = c.wide ? wide[size_t(x) % kMost] : narrow[size_t(x) % kMost];
                const bool takes = x < count && value <= c.threshold;
                ASSERT_EQ(destination[size_t(x)], takes ? source[size_t(x)] : 0x1234) << "pixel " << x << ", map " << value;
            }
        }
}

TEST_F(Effects2D, MotionBlurAveragesPackedPixels) {
    for (bool rgb555 : {false, true}) {
        SCOPED_TRACE(rgb555 ? "5-5-5" : "5-6-5");
        // The last argument picks 5-5-5 pixels instead of 5-6-5.
        Open(640, 480, 320, 240, rgb555);
        ASSERT_TRUE(Load(R"(
            buffer trail;
            pipeline p { entry 0 : 1 : motion_blur { buffer DDSsecondary trail } })"));
        render::Surface& trail = Buffer(3);
        FillPattern(*DDSsecondary, 2);
        FillPattern(trail, 3);
        // This copy of trail from before the command is what the average is checked against.
        auto before = render::Surface::Create(320, 240, trail.Format());
        ASSERT_EQ(before->Blt(nullptr, trail, nullptr), DD_OK);
        ASSERT_TRUE(Command(0).Work(0, 0, 0));
        // Each mask clears the bit that a right shift moves from one colour field into the top of
        // the next: bits 10 and 4 for 5-6-5, and bits 9 and 4 for 5-5-5. The halves then add field
        // by field without spilling over.
        const u32 m = rgb555 ? 0x3DEF : 0x7BEF;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) {
                const u32 a = Pixel(*before, x, y), b = Pixel(*DDSsecondary, 160 + x, 120 + y);
                // The expected trail is half of its old value plus half of the window pixel at
                // (160 + x, 120 + y), each channel truncated.
                ASSERT_EQ(Pixel(trail, x, y), ((a >> 1) & m) + ((b >> 1) & m)) << x << "," << y;
            }
        // The demo and surfaces are dropped before the next pass opens the display in the other
        // pixel format.
        demo.reset();
        DDReleaseAll();
    }
    // An odd count ends with a single pixel; the packed halves never carry into each other.
    const u16 a[3] = {0xFFFF, 0x0001, 0xF81F}, b[3] = {0xFFFF, 0x0001, 0x07E0};
    u16 acc[3];
    std::memcpy(acc, a, sizeof acc);
    // The mask repeats for two pixels held in one 32-bit word.
    MotionBlurRow(acc, b, 3, 0x7BEF7BEF);
    // 0xFFFF >> 1 & 0x7BEF is 0x7BEF for both inputs, so the sum is 0xF7DE.
    EXPECT_EQ(acc[0], 0x7BEF + 0x7BEF);
    // 1 >> 1 is 0 for both pixels, so the result is 0.
    EXPECT_EQ(acc[1], 0);
    EXPECT_EQ(acc[2], (0xF81F >> 1 & 0x7BEF) + (0x07E0 >> 1 & 0x7BEF));

    Open(320, 240, 320, 240);
    // The second buffer here is the screen buffer and not the script's own buffer, so the command
    // refuses to load.
    EXPECT_FALSE(Load("buffer t; pipeline p { entry 0 : 1 : motion_blur { buffer t DDSsecondary } }"));
    EXPECT_TRUE(Logged("Temporary buffer expected!"));
}

TEST_F(Effects2D, GrabTextureScalesTheWindowIntoTheTexture) {
    Open(640, 480, 320, 240);
    // This texture comes from a file, for the error case below.
    files.Add("textures\\wall.TGA", picturetest::TgaHeader(10, 2, 1, 32) + "\x81\x10\x20\x30\x40");
    ASSERT_TRUE(Load(R"(
        texture "scr", 128, 100;
        texture "full";
        pipeline p {
            entry 0 : 1 : grab_texture { buffer DDSsecondary; TEXTURE "scr" }
            entry 1 : 1 : grab_texture { texture "full"; buffer DDSsecondary }
        })"));
    FillPattern(*DDSsecondary, 9);
    cZELTdatacollector* textures = demo->FindCollector("texture");
    ASSERT_TRUE(textures);
    for (size_t c = 0; c < 2; c++) {
        ASSERT_TRUE(Command(c).Work(0, 0, 0));
        // Textures are listed in the order the script declares them, so command c fills texture c.
        const _tTexture& texture = *textures->Items()[c]->As<_tTexture>();
        SCOPED_TRACE(texture.width);
        // Steps are in 16.16 fixed point. For width 128 the step is 2.5, so texel 3 samples window
        // column 7 (7.5 truncated). For height 100 the step is (240 << 16) / 100 = 157286.
        const u32 stepX = (320u << 16) / u32(texture.width), stepY = (240u << 16) / u32(texture.height);
        for (int y = 0; y < texture.height; y++)
            for (int x = 0; x < texture.width; x++)
                ASSERT_EQ(Pixel(*texture.surface, x, y),
                          Pixel(*DDSsecondary, 160 + int(x * stepX >> 16), 120 + int(y * stepY >> 16)))
                    << x << "," << y;
    }
    // A texture declared without a size gets 256 x 128.
    EXPECT_EQ(textures->Items()[1]->As<_tTexture>()->width, 256);
    EXPECT_EQ(textures->Items()[1]->As<_tTexture>()->height, 128);

    // wall is loaded from a file, and grab_texture accepts only a texture that can take screen
    // contents.
    EXPECT_FALSE(Load(R"(pipeline p { entry 0 : 1 : grab_texture { texture "wall" } })"));
    EXPECT_TRUE(Logged("Texture \"wall\" is no screen texture!"));
    // The keyword is texture, so textures is a syntax error.
    EXPECT_FALSE(Load(R"(texture "s"; pipeline p { entry 0 : 1 : grab_texture { textures "s" } })"));
    EXPECT_TRUE(Logged("Syntax error!"));
}

TEST_F(Effects2D, PictureIsDrawnAtItsTruncatedPositionAndClipped) {
    Open(640, 480, 320, 240);
    files.Add("pictures\\a.PCX", TrueColourPcx(320, 240, ColourA));
    // Cutting the file to 400 bytes leaves a damaged picture for the error case.
    files.Add("pictures\\broken.PCX", TrueColourPcx(320, 240, ColourA).substr(0, 400));
    ASSERT_TRUE(Load(R"(
        buffer tmp;
        pipeline p {
            entry 0 : 1 : picture { buffer DDSsecondary; position (-10.7, 20.9); file "a" }
            entry 1 : 1 : picture { file "A"; buffer tmp; position linear (0, 0) to (400, -300) }
            entry 2 : 1 : picture { file "a" }
        })"));
    // a and A load one shared picture, so file names match regardless of case.
    EXPECT_EQ(demo->FindCollector("picture")->Count(), 1);
    DDSsecondary->Fill(nullptr, kBackground);
    ASSERT_TRUE(Command(0).Work(0, 0, 0));
    for (int y = 0; y < 240; y += 3)
        for (int x = 0; x < 320; x += 3) {
            // (-10.7, 20.9) truncates toward zero to (-10, 20). Window column x then shows picture
            // column x + 10, columns from 310 have no picture left, and rows above 20 are
            // untouched.
            const u16 want = y < 20 || x >= 310 ? kBackground : Screen565(ColourA(x + 10, y - 20));
            ASSERT_EQ(Pixel(*DDSsecondary, 160 + x, 120 + y), want) << x << "," << y;
        }
    // These pixels lie left of and below the window.
    EXPECT_EQ(Pixel(*DDSsecondary, 159, 200), kBackground);
    EXPECT_EQ(Pixel(*DDSsecondary, 160, 360), kBackground);
    // Half way to (400, -300) is (200, -150): only the lower left corner of the picture shows.
    render::Surface& tmp = Buffer(3);
    tmp.Fill(nullptr, kBackground);
    ASSERT_TRUE(Command(1).Work(1.5f, 0.5f, 0.5f));
    EXPECT_EQ(Pixel(tmp, 200, 0), Screen565(ColourA(0, 150)));
    // The window's last column and row 89 show picture pixel (119, 239), its lower-left corner.
    // Row 90 lies below the picture's last row.
    EXPECT_EQ(Pixel(tmp, 319, 89), Screen565(ColourA(119, 239)));
    EXPECT_EQ(Pixel(tmp, 199, 0), kBackground);
    EXPECT_EQ(Pixel(tmp, 200, 90), kBackground);
    // Without a buffer there is nothing to do.
    EXPECT_TRUE(Command(2).Work(2, 0, 0));

    // A damaged or missing picture fails the load of the command, and so of the demo.
    log.clear();
    EXPECT_FALSE(Load(R"(pipeline p { entry 0 : 1 : picture { file "broken" } })"));
    // The file name is completed with the pictures folder and the .PCX extension.
    EXPECT_TRUE(Logged("Could not load pictures\\broken.PCX"));
    EXPECT_TRUE(Logged("Error on loading command!"));
    EXPECT_FALSE(Load(R"(pipeline p { entry 0 : 1 : slideshow { file "none" } })"));
    EXPECT_TRUE(Logged("Could not load pictures\\none.PCX"));
    // A slideshow with no file statement cannot load.
    EXPECT_FALSE(Load(R"(pipeline p { entry 0 : 1 : slideshow { } })"));
    EXPECT_TRUE(Logged("A slideshow requires at least one picture!"));
}

TEST_F(Effects2D, LoadingPictureShowsWhileTheScriptIsRead) {
    Open(640, 480, 320, 240);
    // The 160 x 120 picture is half the window size in each direction, so window pixel (160, 120)
    // shows picture (0, 0) and (479, 359) shows (159, 119).
    files.Add("pictures\\loading.PCX", TrueColourPcx(160, 120, ColourA));
    files.Add("pictures\\bad.PCX", "not a picture");
    files.Add("test.dem", "pipeline p { entry 0 : 1 : nop { } }");
    _tDemoDescriptor entry;
    entry.file = "test.dem";
    entry.loadingImage = "loading";
    // The background fill shows whether the loader clears outside the window.
    DDSprimary->Fill(nullptr, kBackground);
    std::unique_ptr<cZELTdemo> loaded = LoadDemo(&entry);
    ASSERT_TRUE(loaded);
    // Rescaled to the window (twice the size) and shown on both surfaces.
    for (render::Surface* s : {DDSprimary, DDSsecondary}) {
        EXPECT_EQ(Pixel(*s, 160, 120), Screen565(ColourA(0, 0)));
        EXPECT_EQ(Pixel(*s, 479, 359), Screen565(ColourA(159, 119)));
    }
    EXPECT_EQ(Pixel(*DDSprimary, 159, 120), 0);  // the whole back surface was cleared first
    // The loading picture is released once the script is read.
    EXPECT_EQ(loaded->FindCollector("picture")->Count(), 0);
    EXPECT_EQ(loaded->loadingPicture, nullptr);

    entry.loadingImage = "bad";
    // An unreadable loading picture makes the whole demo load fail.
    EXPECT_FALSE(LoadDemo(&entry));
    EXPECT_TRUE(Logged("Could not load pictures\\bad.PCX"));
}

TEST_F(Effects2D, FadeToColorGolden) {
    // The 320 x 240 screen with a 160 x 120 window places the window at (80, 60).
    Open(320, 240, 160, 120);
    files.Add("pictures\\a.PCX", TrueColourPcx(160, 120, ColourA));
    ASSERT_TRUE(Load(R"(
        pipeline p {
            entry 0 : 1 : picture { buffer DDSsecondary; file "a" }
            entry 0 : 2 : fade_to_color { color linear (0, 255, 0, 0) to (300, 0, 0, 255) }
        })"));
    ASSERT_TRUE(Command(0).Work(0, 0, 0));
    // This is a separate copy of the window taken before fading, kept for comparison.
    const std::unique_ptr<render::Surface> before = Window();
    // Alpha 0 draws nothing.
    ASSERT_TRUE(Command(1).Work(0, 0, 0));
    EXPECT_EQ(Window()->TexelsArgb(), before->TexelsArgb());
    // The 24-bit frames are compared as well as the texels.
    std::vector<u8> a = platform::FrameToRgb24(render::FrameOf(*before)), b = platform::FrameToRgb24(render::FrameOf(*Window()));
    EXPECT_EQ(a, b);
    // Half way: alpha 150 toward (127, 0, 127).
    ASSERT_TRUE(Command(1).Work(1, 1, 0.5f));
    ExpectGolden(*Window(), "fade_to_color");
}

TEST_F(Effects2D, SlideshowSchedule) {
    Open(320, 240, 160, 120);
    files.Add("pictures\\a.PCX", TrueColourPcx(160, 120, ColourA));
    files.Add("pictures\\b.PCX", TrueColourPcx(160, 120, ColourB));
    // Five seconds and two pictures give five phases of one second: fade in, still, change, still,
    // fade out.
    ASSERT_TRUE(Load(R"(pipeline p { entry 0 : 5 : slideshow { file "a"; file "b" } })"));
    auto& show = static_cast<cZELTslideshow&>(Command(0));
    EXPECT_EQ(show.phaseCount, 5);
    EXPECT_FLOAT_EQ(show.phaseLength, 1.0f);
    ASSERT_TRUE(show.Work(0.5f, 0.5f, 0.1f));
    ASSERT_EQ(show.phases.size(), 5u);
    // order is a shuffle of the two picture indices, so their sum is 1.
    const int first = show.order[0], second = show.order[1];
    EXPECT_EQ(first + second, 1);
    // -1 stands for black, so phase 0 fades in from black and phase 4 fades out to it.
    EXPECT_EQ(show.phases[0].from, -1);
    EXPECT_EQ(show.phases[0].to, first);
    EXPECT_EQ(show.phases[0].transition, 0);
    EXPECT_EQ(show.phases[1].transition, cZELTslideshow::kStill);
    EXPECT_EQ(show.phases[1].from, first);
    EXPECT_EQ(show.phases[2].from, first);
    EXPECT_EQ(show.phases[2].to, second);
    // The change between pictures uses a transition picked from 1 to 13.
    EXPECT_GE(show.phases[2].transition, 1);
    EXPECT_LE(show.phases[2].transition, 13);
    EXPECT_EQ(show.phases[3].from, second);
    EXPECT_EQ(show.phases[4].from, second);
    EXPECT_EQ(show.phases[4].to, -1);
    // The schedule stays while time runs on, and is made afresh when it runs back.
    show.phases[3].transition = 99;
    ASSERT_TRUE(show.Work(1.5f, 1.5f, 0.3f));
    EXPECT_EQ(show.phases[3].transition, 99);
    ASSERT_TRUE(show.Work(3.5f, 3.5f, 0.7f));
    ASSERT_TRUE(show.Work(1.0f, 1.0f, 0.2f));
    EXPECT_EQ(show.phases[3].transition, cZELTslideshow::kStill);
    // The end of the command is the end of the last phase.
    EXPECT_TRUE(show.Work(5, 5, 1));

    // Still phases show the picture in the window.
    DDSsecondary->Fill(nullptr, kBackground);
    // Picture index 1 is b, drawn with its corner at the window origin (80, 60).
    ASSERT_TRUE(show.DrawPhase({1, 1, cZELTslideshow::kStill}, 0.5f));
    EXPECT_EQ(Pixel(*DDSsecondary, 80, 60), Screen565(ColourB(0, 0)));
    EXPECT_EQ(Pixel(*DDSsecondary, 79, 60), kBackground);

    // Fades from and to black and through black, as one sheet of four frames.
    auto sheet = render::Surface::Create(320, 240, DDSsecondary->Format());
    const struct {
        cZELTslideshow::Phase phase;
        float f;
    } frames[4] = {{{-1, 0, 0}, 0.5f}, {{0, 1, 1}, 0.25f}, {{0, 1, 1}, 0.75f}, {{1, -1, 0}, 0.8f}};
    for (int i = 0; i < 4; i++) {
        DDSsecondary->Fill(nullptr, 0);
        ASSERT_TRUE(show.DrawPhase(frames[i].phase, frames[i].f));
        // For example, tile 3 covers (160, 120) to (320, 240).
        const render::Rect tile{i % 2 * 160, i / 2 * 120, i % 2 * 160 + 160, i / 2 * 120 + 120};
        ASSERT_EQ(sheet->Blt(&tile, *Window(), nullptr), DD_OK);
    }
    ExpectGolden(*sheet, "slideshow_fades");
}

TEST(SlideTransitions, ColumnsAndRowsAsFixed) {
    // The transitions draw into 80 x 60 areas here.
    picturetest::SetScreen(80, 60);
    _tBitmap a, b;
    ASSERT_TRUE(a.Create(80, 60, 16));
    ASSERT_TRUE(b.Create(80, 60, 16));
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 80; x++) {
            const u16 va = Screen565(ColourA(x, y)), vb = Screen565(ColourB(x, y));
            std::memcpy(a.data.data() + (y * 80 + x) * 2, &va, 2);
            std::memcpy(b.data.data() + (y * 80 + x) * 2, &vb, 2);
        }
    std::vector<u16> frame(80 * 60);
    auto draw = [&](int transition, float f) {
        std::fill(frame.begin(), frame.end(), kBackground);
        // The pitch is 160 bytes, 80 pixels of two bytes each.
        DrawSlideTransition(reinterpret_cast<u8*>(frame.data()), 160, 80, 60, a, b, transition, f);
    };
    auto at = [&](int x, int y) { return frame[size_t(y * 80 + x)]; };
    // f = 0.25: k = 60 for 2 and 3, k = 20 for 4 and 5 (columns); rows alike with 45 and 15.
    draw(2, 0.25f);
    // Transition 2 keeps a in place and brings b in from the right, starting at b's column 0.
    EXPECT_EQ(at(59, 7), BitmapPixel(a, 59, 7));
    EXPECT_EQ(at(60, 7), BitmapPixel(b, 0, 7));
    EXPECT_EQ(at(79, 7), BitmapPixel(b, 19, 7));
    draw(3, 0.25f);
    // Transition 3 pushes a left by 20 while b comes in from the right.
    EXPECT_EQ(at(0, 7), BitmapPixel(a, 20, 7));
    EXPECT_EQ(at(60, 7), BitmapPixel(b, 0, 7));
    draw(4, 0.25f);
    // Transition 4 shows b's columns from 60 at the left, with a in place from column 20.
    EXPECT_EQ(at(0, 7), BitmapPixel(b, 60, 7));
    EXPECT_EQ(at(20, 7), BitmapPixel(a, 20, 7));
    draw(5, 0.25f);
    // Transition 5 shows b's last 20 columns at the left and pushes a right by 20.
    EXPECT_EQ(at(19, 7), BitmapPixel(b, 79, 7));
    EXPECT_EQ(at(20, 7), BitmapPixel(a, 0, 7));
    draw(7, 0.25f);
    // Transition 7 pushes a up by 15 rows, and b starts at row 45.
    EXPECT_EQ(at(5, 0), BitmapPixel(a, 5, 15));
    EXPECT_EQ(at(5, 45), BitmapPixel(b, 5, 0));
    draw(8, 0.25f);
    // Transition 8 shows b's last 15 rows at the top, with a in place from row 15.
    EXPECT_EQ(at(5, 14), BitmapPixel(b, 5, 59));
    EXPECT_EQ(at(5, 15), BitmapPixel(a, 5, 15));
    // Every transition covers the whole area at every f, and ends on `to`.
    for (int t = 2; t <= 13; t++) {
        for (float f : {0.0f, 0.3f, 0.5f, 0.99f}) {
            draw(t, f);
            for (u16 v : frame) ASSERT_NE(v, kBackground) << t << " " << f;
        }
        draw(t, 1.0f);
        for (int y = 0; y < 60; y++)
            for (int x = 0; x < 80; x++) ASSERT_EQ(at(x, y), BitmapPixel(b, x, y)) << t;
    }

    // Golden sheet: 2 to 13 at f = 0.3, then 10 to 13 at f = 0.7.
    auto sheet = render::Surface::Create(320, 240, render::SurfaceFormat::Rgb565);
    void* bits;
    int pitch;
    ASSERT_EQ(sheet->Lock(nullptr, &bits, &pitch), DD_OK);
    for (int i = 0; i < 16; i++) {
        // Tiles 0 to 11 show transitions 2 to 13, and tiles 12 to 15 show 10 to 13 again.
        const int t = i < 12 ? i + 2 : i - 2;
        // The tile row steps by 60 lines of pitch bytes, and the column steps by 160 bytes, which
        // is 80 pixels.
        u8* tile = static_cast<u8*>(bits) + (i / 4) * 60 * pitch + (i % 4) * 160;
        DrawSlideTransition(tile, pitch, 80, 60, a, b, t, i < 12 ? 0.3f : 0.7f);
    }
    // The surface is unlocked before its frame is read for the comparison.
    sheet->Unlock();
    ExpectGolden(*sheet, "slide_transitions");
}
