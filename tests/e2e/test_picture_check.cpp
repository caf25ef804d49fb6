// zelt2view --check over demos with pictures, textures and a loading picture: good files
// pass, a damaged picture fails the demo's load with status 2.
#include <gtest/gtest.h>

#include <map>

#include "deriv/derivwriter.h"
#include "textures/picturefiles.h"
#include "testutil.h"

namespace {

std::string RunCheck(const std::map<std::string, std::string>& members, int& status) {
    testutil::TempDir dir;
    DerivWriter writer;
    for (const auto& [name, text] : members) writer.Add(name, std::vector<u8>(text.begin(), text.end()), 11);
    std::vector<u8> bytes = writer.Finish();
    testutil::WriteFile(dir.path() / "demo.dat", std::string(bytes.begin(), bytes.end()));
    auto result = testutil::RunProgram({testutil::BuiltProgram("zelt2view"), "--check"}, dir.path());
    status = result.status;
    return result.err;
}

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

std::string Collection(bool loading) {
    return std::string("demo one { title \"One\"; file \"one.zs\"; ") + (loading ? "loading image \"wait\"; " : "") +
           "}\nmain ( ) { resolution 320, 240; demo one; }\n";
}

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

    members["pictures\\two.PCX"] = Picture(33, 17).substr(0, 200);
    err = RunCheck(members, status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("Error on loading command!"), std::string::npos) << err;
    EXPECT_NE(err.find("LoadDemo() failed!"), std::string::npos) << err;

    // A damaged loading picture fails the load as well.
    members["pictures\\two.PCX"] = Picture(33, 17);
    members["pictures\\wait.PCX"] = "PCX?";
    err = RunCheck(members, status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("LoadDemo() failed!"), std::string::npos) << err;
}
