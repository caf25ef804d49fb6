// zelt2view over a data file whose music member claims 2 GB: refused at once, by name.
#include <gtest/gtest.h>

#include "deriv/derivwriter.h"
#include "testutil.h"

namespace {

// Writes x in little-endian order over the four bytes starting at at; the caller must keep at + 4
// within v.
void PutU32(std::vector<u8>& v, size_t at, u32 x) {
    for (int i = 0; i < 4; i++) v[at + size_t(i)] = u8(x >> (8 * i));
}

}  // namespace

TEST(DamagedArchive, MemberClaimingMoreThanTheArchiveFailsByName) {
    const std::string ini = "demo one { title \"One\"; file \"one.zs\"; }\nmain ( ) { demo one; }\n";
    const std::string script = "main ( ) { music \"song.xm\", 64, 0; eod 1; }\n";
    const std::string song = "Extended Module: ";
    DerivWriter writer;
    writer.Add("demo.ini", std::vector<u8>(ini.begin(), ini.end()), kMethodStored);
    writer.Add("one.zs", std::vector<u8>(script.begin(), script.end()), kMethodStored);
    writer.Add("song.xm", std::vector<u8>(song.begin(), song.end()), kMethodStored);
    // All three members are stored uncompressed, so each occupies exactly its own length in the
    // archive.
    std::vector<u8> archive = writer.Finish();
    // The last record is the song's: both of its sizes say 2,147,418,112 bytes.
    const size_t record = archive.size() - 7 - kDERIrivRecordSize;
    // The first two 32-bit fields of the record are overwritten with 0x7FFF0000, which is
    // 2147418112.
    PutU32(archive, record, 0x7FFF0000);
    PutU32(archive, record + 4, 0x7FFF0000);

    testutil::TempDir dir;
    testutil::WriteFile(dir.path() / "demo.dat", std::string(archive.begin(), archive.end()));
    const testutil::RunResult result =
        testutil::RunProgram({testutil::BuiltProgram("zelt2view"), "directlaunch", "--headless"}, dir.path());
    // The refusal must come as a load failure with status 2 rather than as a crash or an attempt
    // to allocate 2 GB.
    EXPECT_EQ(result.status, 2);
    // The offset is the header size plus the lengths of demo.ini and one.zs, which come first and
    // are stored uncompressed. The message then compares the claimed size with the real archive
    // length.
    const std::string expected = "zelt2view: archive member \"song.xm\" in demo.dat cannot be read: its 2147418112 "
                                 "bytes at offset " + std::to_string(kDERIrivHeaderSize + ini.size() + script.size()) +
                                 " run past the end of the archive (" + std::to_string(archive.size()) + " bytes)\n";
    // After the archive's own message, the viewer adds its general music failure line.
    EXPECT_EQ(result.err, expected + "zelt2view: Cannot load music!\n");
}
