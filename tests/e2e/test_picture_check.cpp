// The player over demos with pictures: --check passes good files and fails a damaged
// picture with status 2; a headless run shows pictures that ImageMagick wrote exactly as
// their colours cut to 5-6-5.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "deriv/derivwriter.h"
#include "testutil.h"
#include "textures/picturefiles.h"

namespace {

// Each member is stored in the archive with the argument 11, and the result is written as
// demo.dat, which the player reads from the directory it runs in.
void Pack(const std::filesystem::path& dir, const std::map<std::string, std::string>& members) {
    DerivWriter writer;
    for (const auto& [name, text] : members) writer.Add(name, std::vector<u8>(text.begin(), text.end()), 11);
    std::vector<u8> bytes = writer.Finish();
    testutil::WriteFile(dir / "demo.dat", std::string(bytes.begin(), bytes.end()));
}

// Every call packs into a fresh temporary directory, so no earlier run leaves files behind. The
// exit status is returned through status and standard error as the result.
std::string RunCheck(const std::map<std::string, std::string>& members, int& status) {
    testutil::TempDir dir;
    Pack(dir.path(), members);
    auto result = testutil::RunProgram({testutil::BuiltProgram("zelt2view"), "--check"}, dir.path());
    status = result.status;
    return result.err;
}

// The four entries read the pictures "one" and "two", so the check must load both PCX members.
const char* const kScript =
    "texture \"screen\";\n"
    "pipeline p {\n"
    "  entry 0 : 1 : picture { buffer DDSsecondary; file \"one\" }\n"
    "  entry 1 : 1 : slideshow { file \"one\"; file \"two\" }\n"
    "  entry 2 : 1 : pixel_crossfade { buffer DDStemporary DDSsecondary; position linear 0 to 1; file \"8\" }\n"
    "  entry 3 : 1 : grab_texture { buffer DDSsecondary; texture \"screen\" }\n"
    "}\n"
    "sequence s { length 4; relative length 4; pipeline p; }\n"
    "main ( ) { sequence s; eod 4; }\n";

// With loading set, the demo also names pictures\wait.PCX as its loading image, which the check
// then has to load.
std::string Collection(bool loading) {
    return std::string("demo one { title \"One\"; file \"one.zs\"; ") + (loading ? "loading image \"wait\"; " : "") +
           "}\nmain ( ) { resolution 320, 240; demo one; }\n";
}

// A true-colour PCX whose pixel at (x, y) is x * 0x010203 + y * 0x030201; for example, (1, 1)
// gives 0x040404.
std::string Picture(int width, int height) {
    return picturetest::TrueColourPcx(width, height, [](int x, int y) { return u32(x * 0x010203 + y * 0x030201); });
}

}  // namespace

TEST(PictureCheck, GoodPicturesPassAndADamagedOneFailsWithStatus2) {
    std::map<std::string, std::string> members = {
        {"demo.ini", Collection(true)},
        {"one.zs", kScript},
        {"pictures\\one.PCX", Picture(320, 240)},
        {"pictures\\two.PCX", Picture(33, 17)},
        {"pictures\\wait.PCX", Picture(64, 48)},
    };
    int status = -1;
    std::string err = RunCheck(members, status);
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(err, "");

    // 200 bytes is far short of the 33 x 17 picture's pixels, so loading two.PCX fails and the
    // whole load reports an error.
    members["pictures\\two.PCX"] = Picture(33, 17).substr(0, 200);
    err = RunCheck(members, status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("Error on loading command!"), std::string::npos) << err;
    EXPECT_NE(err.find("LoadDemo() failed!"), std::string::npos) << err;

    // A damaged loading picture fails the load as well.
    members["pictures\\two.PCX"] = Picture(33, 17);
    // Four bytes that are not a PCX at all; two.PCX is restored first so that only the loading
    // image is broken.
    members["pictures\\wait.PCX"] = "PCX?";
    err = RunCheck(members, status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("LoadDemo() failed!"), std::string::npos) << err;
}

TEST(PicturePlay, ImageMagickPicturesShowExactlyIn565) {
    using picturetest::Convert;
    if (!picturetest::HaveConvert()) GTEST_SKIP() << "ImageMagick convert is not installed";
    testutil::TempDir dir;
    // 320 x 200, the screen window of the smallest mode, in at most 64 colours so that a
    // palette holds them.
    auto colour = [](int x, int y) { return std::array<int, 3>{(x % 8) * 32 + 5, (y % 8) * 32 + 9, ((x + y) % 4) * 80}; };
    // A binary PPM: three bytes per pixel, row by row, in the order colour returns red, green and
    // blue.
    std::string ppm = "P6\n320 200\n255\n";
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            for (int c : colour(x, y)) ppm += char(c);
    testutil::WriteFile(dir.path() / "pattern.ppm", ppm);
    // PNG8 forces a palette, so the PCX made from that PNG is paletted, while TrueColor makes the
    // other one true-colour. Both picture loader paths then see the same 64 colours.
    ASSERT_TRUE(Convert(dir.path(), {"pattern.ppm", "PNG8:pattern.png"}));
    ASSERT_TRUE(Convert(dir.path(), {"pattern.png", "paletted.pcx"}));
    ASSERT_TRUE(Convert(dir.path(), {"pattern.ppm", "-type", "TrueColor", "truecolour.pcx"}));
    Pack(dir.path(), {{"demo.ini", "demo one { title \"One\"; file \"one.zs\"; loading image \"paletted\"; }\n"
                                   "main ( ) { resolution 320, 200; demo one; }\n"},
                      {"one.zs", "pipeline p {\n"
                                 "  entry 0 : 1 : picture { buffer DDSsecondary; file \"paletted\" }\n"
                                 "  entry 1 : 1 : picture { buffer DDSsecondary; file \"truecolour\" }\n"
                                 "}\n"
                                 "sequence s { length 2; relative length 2; pipeline p; }\n"
                                 "main ( ) { sequence s; eod 2; }\n"},
                      {"pictures\\paletted.PCX", testutil::ReadFile(dir.path() / "paletted.pcx")},
                      {"pictures\\truecolour.PCX", testutil::ReadFile(dir.path() / "truecolour.pcx")}});
    // At 2 frames a second, frame 0 falls in entry 0 (paletted) and frame 2, at 1 s, falls in
    // entry 1 (true-colour). Both are checked against the same pattern.
    auto result = testutil::RunProgram(
        {testutil::BuiltProgram("zelt2view"), "--headless", "--fps", "2", "--capture", "frames"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    // Each channel cut to 5 or 6 bits, then widened by bit replication as the capture does.
    auto widen = [](int v, int bits) {
        // Keep the top bits and then refill the low bits from them. For example, red 229 at 5 bits
        // gives cut 28, and 28 << 3 | 28 >> 2 = 231; green 9 at 6 bits gives cut 2, and then 8.
        const int cut = v >> (8 - bits);
        return bits == 5 ? cut << 3 | cut >> 2 : cut << 2 | cut >> 4;
    };
    for (const char* frame : {"frames/frame-000000.png", "frames/frame-000002.png"}) {
        SCOPED_TRACE(frame);
        testutil::RgbImage image;
        ASSERT_TRUE(testutil::ReadPng(dir.path() / frame, image));
        ASSERT_EQ(image.width, 320);
        ASSERT_EQ(image.height, 200);
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                const auto c = colour(x, y);
                // The capture's pixels compare as 0xRRGGBB, so the widened channels are packed in
                // that order.
                const unsigned want = unsigned(widen(c[0], 5)) << 16 | unsigned(widen(c[1], 6)) << 8 | unsigned(widen(c[2], 5));
                ASSERT_EQ(image.Pixel(x, y), want) << x << "," << y;
            }
    }
}
