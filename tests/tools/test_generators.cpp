// The data generators: their picture files read back by ImageMagick, the archives the build
// packs from them, and the theme module played by libopenmpt.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gen/fonts.h"
#include "gen/imagewrite.h"
#include "gen/music.h"
#include "gen/pictures.h"
#include "gen/pixelfont.h"
#include "molt/archive.h"
#include "molt/stream.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

// A zero exit status from convert -version is taken as ImageMagick being present; any other status
// makes the tests below skip rather than fail.
bool HaveImageMagick() { return testutil::RunProgram({"convert", "-version"}, ".").status == 0; }

// The do/while(0) wrapper lets the macro stand as one statement after an if. GTEST_SKIP returns
// from the enclosing function, so the macro has to be used in a test body and not inside a helper.
#define REQUIRE_IMAGEMAGICK()                                                   \
    do {                                                                        \
        if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick (convert) absent"; \
    } while (0)

// Pixels as ImageMagick decodes them, top row first, in the given raw format (rgba, rgb, gray).
std::string Decode(const fs::path& file, const std::string& format) {
    // -depth 8 gives one byte per channel, and a raw format followed by :- writes headerless
    // pixels to standard output. The result is therefore exactly width*height*channels bytes, e.g.
    // 131*3*3 for the 8-bit PCX read as rgb. -auto-orient puts the top row first whatever row
    // order the file stores.
    testutil::RunResult r =
        testutil::RunProgram({"convert", file.string(), "-auto-orient", "-depth", "8", format + ":-"}, ".");
    // EXPECT rather than ASSERT because this helper returns a value: a failed decode is recorded,
    // its output is still returned, and the caller's size check then reports the mismatch.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

std::string Identify(const fs::path& file) {
    // The format string yields the format name, width and height separated by spaces, e.g. "PCX
    // 640 480", which callers compare as text or parse with sscanf.
    testutil::RunResult r = testutil::RunProgram({"identify", "-format", "%m %w %h", file.string()}, ".");
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

void Save(const fs::path& path, const std::vector<uint8_t>& bytes) {
    testutil::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// A picture with runs longer than a PCX count can hold, lone bytes of 0xC0 and above, and
// an odd width.
gen::IndexImage AwkwardIndices(int width, int height) {
    // Row 1 is all 0xC7. Its 131 equal bytes exceed the 63 that one PCX count byte can hold, and a
    // byte of 0xC0 or more can only be stored behind a count. Other rows take (x*37+y*11)%256,
    // e.g. x=2, y=0 gives 74.
    gen::IndexImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.at(x, y) = y == 1 ? 0xC7 : uint8_t((x * 37 + y * 11) % 256);
    return image;
}

// Returns null when Open fails, and callers assert on that. The archive takes ownership of the
// TFile it reads through.
std::unique_ptr<TDERIriv> OpenBuiltArchive(const fs::path& path) {
    auto archive = std::make_unique<TDERIriv>(std::make_unique<TFile>());
    archive->SetName(path.string().c_str());
    if (!archive->Open(1)) return nullptr;
    return archive;
}

// A missing member fails the test but yields an empty vector, so the caller's later checks report
// it too.
std::vector<uint8_t> Member(TDERIriv& archive, const std::string& name) {
    std::vector<u8> bytes;
    EXPECT_TRUE(archive.Load(name.c_str(), bytes, {})) << name;
    return bytes;
}

}  // namespace

TEST(ImageWriters, ImageMagickReadsBackEveryFormat) {
    REQUIRE_IMAGEMAGICK();
    testutil::TempDir dir;

    gen::IndexImage indices = AwkwardIndices(131, 3);
    // Each entry differs per channel (i, 255-i, and i*7 wrapping at 256), so a wrong index or
    // swapped channel order shows as a mismatch.
    gen::Palette palette(256);
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = gen::RGBA{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 255};
    Save(dir.path() / "p8.pcx", gen::EncodePcx8(indices, palette));
    std::string rgb = Decode(dir.path() / "p8.pcx", "rgb");
    ASSERT_EQ(rgb.size(), size_t(131 * 3 * 3));
    // The decoded bytes follow the index image row by row, so pixel i's colour starts at byte 3*i.
    for (size_t i = 0; i < indices.pixels.size(); ++i) {
        const gen::RGBA& c = palette[indices.pixels[i]];
        ASSERT_EQ(uint8_t(rgb[3 * i]), c.r) << i;
        ASSERT_EQ(uint8_t(rgb[3 * i + 1]), c.g) << i;
        ASSERT_EQ(uint8_t(rgb[3 * i + 2]), c.b) << i;
    }

    gen::Image colour(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) colour.at(x, y) = gen::RGBA{uint8_t(x * 40), uint8_t(y * 60), 0xC3, 255};
    Save(dir.path() / "p24.pcx", gen::EncodePcx24(colour));
    rgb = Decode(dir.path() / "p24.pcx", "rgb");
    ASSERT_EQ(rgb.size(), size_t(7 * 5 * 3));
    for (size_t i = 0; i < colour.pixels.size(); ++i) {
        ASSERT_EQ(uint8_t(rgb[3 * i]), colour.pixels[i].r) << i;
        ASSERT_EQ(uint8_t(rgb[3 * i + 1]), colour.pixels[i].g) << i;
        ASSERT_EQ(uint8_t(rgb[3 * i + 2]), colour.pixels[i].b) << i;
    }

    gen::Image alpha(300, 4);  // raw packets, runs beyond 128 pixels, rows stored bottom up
    // The left 150 pixels vary in alpha from one pixel to the next. The right 150 are one colour,
    // a run longer than a TGA packet's limit of 128, so the encoder must split it.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 300; ++x)
            alpha.at(x, y) = x < 150 ? gen::RGBA{uint8_t(y * 50), 1, 2, uint8_t(x)} : gen::RGBA{9, uint8_t(y), 200, 77};
    Save(dir.path() / "t.tga", gen::EncodeTga32(alpha));
    // rgba keeps the alpha byte, giving 4 bytes per pixel: 300*4 pixels come to 4800 bytes.
    std::string rgba = Decode(dir.path() / "t.tga", "rgba");
    ASSERT_EQ(rgba.size(), alpha.pixels.size() * 4);
    for (size_t i = 0; i < alpha.pixels.size(); ++i) {
        const gen::RGBA& c = alpha.pixels[i];
        ASSERT_EQ(std::string(rgba, 4 * i, 4), std::string({char(c.r), char(c.g), char(c.b), char(c.a)})) << i;
    }

    // Sets every pixel where (x+y)%3 is 0. A 13-pixel row needs two bytes of bits, the second only
    // partly used.
    gen::IndexImage bits(13, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 13; ++x) bits.at(x, y) = uint8_t((x + y) % 3 == 0);
    Save(dir.path() / "p1.pcx", gen::EncodePcx1(bits));
    std::string gray = Decode(dir.path() / "p1.pcx", "gray");
    ASSERT_EQ(gray.size(), size_t(13 * 3));
    // Set and clear bits come out as two distinct shades, whichever way round.
    for (size_t i = 0; i < bits.pixels.size(); ++i)
        EXPECT_EQ(gray[i] == gray[1], bits.pixels[i] == bits.pixels[1]) << i;
}

// Checks the standard PCX header layout. Byte 0 is 0x0A, byte 1 the version 5, byte 2 encoding 1
// for run-length, byte 3 the bits per pixel, byte 65 the plane count, and bytes 66-67 the
// little-endian bytes per line, which PCX keeps even.
TEST(ImageWriters, PcxHeadersLikeRealWriters) {
    struct Case {
        std::vector<uint8_t> file;
        int bitsPerPixel, planes, bytesPerLine;
    } cases[] = {
        {gen::EncodePcx8(AwkwardIndices(5, 2), gen::GreyPalette()), 8, 1, 6},
        {gen::EncodePcx24(gen::Image(3, 2)), 8, 3, 4},
        {gen::EncodePcx1(gen::IndexImage(17, 2)), 1, 1, 4},
    };
    // Expected bytes per line: width 5 at 8 bits is 5, padded to 6; width 3 per plane is 3, padded
    // to 4; 17 one-bit pixels need 3 bytes, padded to 4.
    for (const Case& c : cases) {
        // 128 is the PCX header size, so indices up to 67 are in range.
        ASSERT_GE(c.file.size(), 128u);
        EXPECT_EQ(c.file[0], 0x0A);
        EXPECT_EQ(c.file[1], 5);
        EXPECT_EQ(c.file[2], 1);
        EXPECT_EQ(c.file[3], c.bitsPerPixel);
        EXPECT_EQ(c.file[65], c.planes);
        EXPECT_EQ(c.file[66] | c.file[67] << 8, c.bytesPerLine);
    }
    std::vector<uint8_t> paletted = gen::EncodePcx8(AwkwardIndices(5, 2), gen::GreyPalette());
    // An 8-bit PCX ends with the 0x0C marker followed by 768 palette bytes, so the marker sits 769
    // bytes from the end. The final byte is the last palette entry's blue.
    EXPECT_EQ(paletted[paletted.size() - 769], 0x0C);
    EXPECT_EQ(paletted.back(), 255);
}

// Two calls with the same arguments must produce identical output.
TEST(Generators, OutputIsDeterministic) {
    EXPECT_EQ(gen::ThemeModule(), gen::ThemeModule());
    EXPECT_EQ(gen::EncodePcx24(gen::StarfieldPicture(64, 48)), gen::EncodePcx24(gen::StarfieldPicture(64, 48)));
    EXPECT_EQ(gen::GuiFontSheet().pixels, gen::GuiFontSheet().pixels);
}

TEST(Generators, FontSheetsSeparateEveryCharacter) {
    // Ties the font texts to the sheets checked below: 105 GUI glyphs and 69 demo glyphs, and
    // every character must have a glyph.
    EXPECT_EQ(gen::kGuiFontText.size(), 105u);
    EXPECT_EQ(gen::kDemoFontText.size(), 69u);
    for (const std::string* set : {&gen::kGuiFontText, &gen::kDemoFontText})
        for (char ch : *set) EXPECT_TRUE(gen::HasGlyph(uint8_t(ch))) << "code " << int(uint8_t(ch));

    gen::IndexImage gui = gen::GuiFontSheet();
    std::vector<int> widths;
    int run = 0;
    // Row 0 is a ruler. Each 255 ends a glyph and any other value must be 0, so the run of zeros
    // before a 255 is that glyph's width; e.g. 0,0,0,255 gives width 3.
    for (int x = 0; x < gui.width; ++x) {
        if (gui.at(x, 0) == 255) {
            widths.push_back(run);
            run = 0;
        } else {
            EXPECT_EQ(gui.at(x, 0), 0) << x;
            ++run;
        }
    }
    EXPECT_EQ(run, 0) << "the row ends with a separator";
    ASSERT_EQ(widths.size(), 105u);
    // A zero width would mean two separators in a row, or one at x=0, leaving a glyph with no
    // columns.
    for (size_t i = 0; i < widths.size(); ++i) EXPECT_GT(widths[i], 0) << "glyph " << i;

    gen::Image demo =
        gen::DemoFontSheet({2, 1, {255, 255, 255, 255}, {200, 200, 200, 255}, {90, 90, 90, 255}, {1, 2, 3, 255}});
    // The demo sheet is RGBA and marks its separators in magenta (255,0,255) on row 0, so they are
    // counted by colour.
    int separators = 0;
    for (int x = 0; x < demo.width; ++x) {
        const gen::RGBA& p = demo.at(x, 0);
        if (p.r == 255 && p.g == 0 && p.b == 255) ++separators;
    }
    EXPECT_EQ(separators, 69);
    // The space is all background, so it becomes transparent when the font is loaded.
    const gen::RGBA& last = demo.at(demo.width - 3, demo.height / 2);
    EXPECT_EQ(last.r | last.g | last.b, 0);
}

TEST(Generators, PointersHaveTheirTipAtTheCornerAndAShadow) {
    for (int size : {8, 12, 16, 24, 32, 40, 48, 64}) {
        gen::Image pointer = gen::PointerBitmap(size);
        gen::IndexImage mask = gen::PointerMask(size);
        ASSERT_EQ(pointer.width, size);
        ASSERT_EQ(mask.width, size);
        auto opaque = [&](int x, int y) {
            const gen::RGBA& p = pointer.at(x, y);
            return (p.r | p.g | p.b) != 0;  // colour 0 is transparent
        };
        // The tip is the opaque top-left pixel. The top-right pixel must be transparent, and the
        // mask is clear at the tip.
        EXPECT_TRUE(opaque(0, 0)) << size;
        EXPECT_FALSE(opaque(size - 1, 0)) << size;
        EXPECT_FALSE(mask.at(0, 0)) << size;
        // The shadow shows somewhere the pointer itself does not cover.
        bool shadowShows = false;
        // Any pixel set in the mask but transparent in the bitmap counts as shadow.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) shadowShows |= mask.at(x, y) && !opaque(x, y);
        EXPECT_TRUE(shadowShows) << size;
    }
}

// Skips when the build has not produced the archive. Both lists are sorted, so entry order does
// not matter, but a duplicate or missing name does.
TEST(BuiltData, ResourceArchiveHoldsExactlyTheViewerResources) {
    fs::path path = fs::path(ZELT_BIN_DIR) / "dxrunner.dat";
    if (!fs::exists(path)) GTEST_SKIP() << path << " not built";
    auto archive = OpenBuiltArchive(path);
    ASSERT_TRUE(archive);
    std::vector<std::string> names;
    for (const DERIrivEntry& e : archive->Entries()) names.push_back(e.name);
    std::vector<std::string> expected = {"fonts\\Arial.PCX", "pictures\\menuback.pcx", "pictures\\Loading.pcx"};
    // Sizes are zero-padded to two digits, matching the %02d names used further down.
    for (const char* size : {"08", "12", "16", "24", "32", "40", "48", "64"}) {
        expected.push_back(std::string("mousebtmp") + size + ".pcx");
        expected.push_back(std::string("mousemask") + size + ".pcx");
    }
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    // The GUI font: 8-bit, one plane, run-length; its first row separates 105 glyphs by 255.
    std::vector<uint8_t> font = Member(*archive, "fonts\\Arial.PCX");
    ASSERT_GE(font.size(), 128u);
    // PCX manufacturer byte 10, a version above 4, run-length encoding, 8 bits per pixel and one
    // plane.
    EXPECT_EQ(font[0], 10);
    EXPECT_GT(font[1], 4);
    EXPECT_EQ(font[2], 1);
    EXPECT_EQ(font[3], 8);
    EXPECT_EQ(font[65], 1);

    // ImageMagick is needed only from here on; the header checks above run without it.
    REQUIRE_IMAGEMAGICK();
    testutil::TempDir dir;
    Save(dir.path() / "font.pcx", font);
    std::string gray = Decode(dir.path() / "font.pcx", "gray");
    int width = 0, height = 0;
    // sscanf returns 2 only when both numbers follow the literal "PCX " prefix.
    ASSERT_EQ(std::sscanf(Identify(dir.path() / "font.pcx").c_str(), "PCX %d %d", &width, &height), 2);
    ASSERT_EQ(gray.size(), size_t(width * height));
    int glyphs = 0, run = 0;
    // Counts a glyph at each 255 that ends a run of other values. Repeated 255s add nothing, and a
    // final run without a closing 255 is not counted; e.g. 0,0,255,255,0,255 counts 2.
    for (int x = 0; x < width; ++x) {
        if (uint8_t(gray[size_t(x)]) == 255) {
            if (run > 0) ++glyphs;
            run = 0;
        } else {
            ++run;
        }
    }
    EXPECT_EQ(glyphs, 105);

    struct Picture {
        std::string name, identity;
    };
    // Each packed picture is checked by format and size. A pointer's bitmap and mask share its
    // size in both dimensions.
    std::vector<Picture> pictures = {{"pictures\\menuback.pcx", "PCX 640 480"},
                                     {"pictures\\Loading.pcx", "PCX 640 480"}};
    for (int size : {8, 12, 16, 24, 32, 40, 48, 64}) {
        char n[32];
        std::snprintf(n, sizeof n, "%02d.pcx", size);
        std::string identity = "PCX " + std::to_string(size) + " " + std::to_string(size);
        pictures.push_back({std::string("mousebtmp") + n, identity});
        pictures.push_back({std::string("mousemask") + n, identity});
    }
    for (const Picture& p : pictures) {
        // One file name is reused, so each member overwrites the previous one before it is
        // identified.
        fs::path file = dir.path() / "picture.pcx";
        Save(file, Member(*archive, p.name));
        EXPECT_EQ(Identify(file), p.identity) << p.name;
    }
}

TEST(BuiltData, DemoArchiveOpensAndItsPicturesRead) {
    fs::path path = fs::path(ZELT_BIN_DIR) / "demo" / "demo.dat";
    if (!fs::exists(path)) GTEST_SKIP() << path << " not built";
    auto archive = OpenBuiltArchive(path);
    ASSERT_TRUE(archive);
    REQUIRE_IMAGEMAGICK();
    testutil::TempDir dir;
    struct Picture {
        const char* name;
        const char* identity;
    } pictures[] = {
        {"pictures\\plasma.pcx", "PCX 640 480"},
        {"pictures\\sunset.pcx", "PCX 640 480"},
        {"pictures\\stars.pcx", "PCX 640 480"},
        {"pictures\\checker.pcx", "PCX 320 240"},
        {"pictures\\title.pcx", "PCX 640 480"},
        {"pictures\\loading.pcx", "PCX 320 240"},
        {"pictures\\bumptext.pcx", nullptr},
        {"pictures\\bumplight.pcx", "PCX 256 256"},
        {"pictures\\bumpback.pcx", "PCX 320 200"},
        {"morphs\\logo.pcx", "PCX 256 256"},
        {"morphs\\ring.pcx", "PCX 256 256"},
        {"morphs\\star.pcx", "PCX 256 256"},
        {"textures\\metal.pcx", "PCX 256 256"},
        {"textures\\marble.pcx", "PCX 256 256"},
        {"textures\\wood.pcx", "PCX 256 256"},
        {"textures\\chrome.pcx", "PCX 256 256"},
        {"textures\\lava.pcx", "PCX 256 256"},
        {"textures\\planet.pcx", "PCX 256 256"},
        {"textures\\tiles.pcx", "PCX 256 256"},
        {"textures\\emblem.tga", "TGA 256 256"},
        {"textures\\particle.tga", "TGA 64 64"},
        {"fonts\\gold.pcx", nullptr},
        {"fonts\\chrome.pcx", nullptr},
        {"fonts\\small.pcx", nullptr},
    };
    for (const Picture& p : pictures) {
        // The temporary file keeps the member's extension, since a TGA file has no signature by
        // which ImageMagick could recognise it.
        fs::path file = dir.path() / (std::string("picture") + (std::strstr(p.name, ".tga") ? ".tga" : ".pcx"));
        Save(file, Member(*archive, p.name));
        std::string identity = Identify(file);
        // A null identity checks only the format, for pictures whose size this test does not fix.
        if (p.identity)
            EXPECT_EQ(identity, p.identity) << p.name;
        else
            EXPECT_EQ(identity.substr(0, 4), "PCX ") << p.name;
    }
    for (const char* font : {"gold", "chrome", "small"}) {
        // Each demo font has a descriptor whose whole content is font "name"; followed by a
        // newline.
        std::vector<uint8_t> dsc = Member(*archive, std::string("fonts\\") + font + ".dsc");
        EXPECT_EQ(std::string(dsc.begin(), dsc.end()), std::string("font \"") + font + "\";\n");
    }
}

TEST(BuiltData, ThemeIsAMinuteOfAudibleMusic) {
    fs::path path = fs::path(ZELT_BIN_DIR) / "demo" / "demo.dat";
    if (!fs::exists(path)) GTEST_SKIP() << path << " not built";
    auto archive = OpenBuiltArchive(path);
    ASSERT_TRUE(archive);
    std::vector<uint8_t> module = Member(*archive, "music\\theme.mod");
    // The packed module must be byte-identical to the generator's output, so the audio checks
    // below also hold for gen::ThemeModule.
    EXPECT_EQ(module, gen::ThemeModule());

    int error = 0;
    const char* message = nullptr;
    // On failure libopenmpt fills error and message. The message is shown only when set, then
    // freed.
    openmpt_module* mod = openmpt_module_create_from_memory2(module.data(), module.size(), nullptr, nullptr, nullptr,
                                                             nullptr, &error, &message, nullptr);
    ASSERT_NE(mod, nullptr) << (message ? message : "");
    openmpt_free_string(message);
    double seconds = openmpt_module_get_duration_seconds(mod);
    // The duration must match kThemeSeconds within 0.05 s and lie between 60 and 70 s.
    EXPECT_NEAR(seconds, gen::kThemeSeconds, 0.05);
    EXPECT_NEAR(seconds, 65.0, 5.0);

    // Loudness second by second: audible from the first second to the last, never clipping.
    const int rate = 11025;
    // One second of buffer at 11025 Hz, so each read fills one second and each rms entry covers
    // one second.
    std::vector<float> left(rate), right(rate);
    std::vector<double> rms;
    double peak = 0;
    for (;;) {
        // Returns the number of frames rendered: fewer near the end of the song and 0 once it is
        // over, which ends the loop.
        size_t n = openmpt_module_read_float_stereo(mod, rate, size_t(rate), left.data(), right.data());
        if (n == 0) break;
        double sum = 0;
        for (size_t i = 0; i < n; ++i) {
            sum += double(left[i]) * left[i] + double(right[i]) * right[i];
            peak = std::max({peak, double(std::fabs(left[i])), double(std::fabs(right[i]))});
        }
        // RMS over both channels: the sum of squares of n left and n right samples, divided by 2n.
        // A constant ±0.5 signal gives 0.5.
        rms.push_back(std::sqrt(sum / double(2 * n)));
    }
    openmpt_module_destroy(mod);
    // Guards the per-second indexing below.
    ASSERT_GE(rms.size(), 60u);
    // The last chord fades out over the ending's last 14 rows (1.68 s).
    for (size_t s = 0; double(s + 1) < gen::kThemeSeconds - 1.68; ++s) EXPECT_GT(rms[s], 0.01) << "second " << s;
    EXPECT_GT(*std::max_element(rms.begin(), rms.end()), 0.1);
    // A peak below 1.0 means no sample reached full scale.
    EXPECT_LT(peak, 1.0);
}
