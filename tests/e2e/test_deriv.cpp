// The archive tool as a user runs it.
#include <gtest/gtest.h>

#include <random>

#include "deriv/derivwriter.h"
#include "molt/archive.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::RunProgram;
using testutil::WriteFile;

namespace {

const std::string kDeriv = testutil::BuiltProgram("deriv");

// The same seed always gives the same bytes. Each byte is the low 8 bits of one Mersenne Twister
// output, so the content barely compresses.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

// Only regular files are collected, as relative paths with forward slashes, and the list is
// sorted. The result does not depend on directory iteration order, and empty directories are not
// compared.
std::vector<std::string> TreeFiles(const fs::path& root) {
    std::vector<std::string> names;
    for (auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), root).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// Finish() builds the complete archive bytes, which are then written to path in one go.
void WriteArchive(const fs::path& path, const DerivWriter& writer) {
    std::vector<u8> bytes = writer.Finish();
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

// The tree mixes very compressible text, random bytes, an empty file in a nested directory and a
// one-byte file, so both methods must handle sizes of 0 and 1.
TEST(Deriv, CreateListExtractRoundTrip) {
    testutil::TempDir dir;
    fs::path tree = dir.path() / "tree";
    std::string text;
    for (int i = 0; i < 3000; i++) text += "The demo starts with line " + std::to_string(i) + ".\n";
    WriteFile(tree / "demo.ini", "demo main { title \"x\"; }\n");
    WriteFile(tree / "scripts" / "main.zs", text);
    WriteFile(tree / "pictures" / "Noise.PCX", RandomBytes(70000, 1));
    WriteFile(tree / "pictures" / "deep" / "empty.bin", "");
    WriteFile(tree / "one.bin", "1");
    WriteFile(tree / "spaces.bin", std::string(20000, ' '));

    // 11 and 0 are listed below as "lzhuf" and "stored". Each method gets its own archive and its
    // own output directory.
    for (const char* method : {"11", "0"}) {
        fs::path archive = dir.path() / (std::string("demo") + method + ".dat");
        auto created = RunProgram({kDeriv, "create", archive.string(), tree.string(), "--method", method}, dir.path());
        ASSERT_EQ(created.status, 0) << created.err;

        auto listed = RunProgram({kDeriv, "list", archive.string()}, dir.path());
        ASSERT_EQ(listed.status, 0) << listed.err;
        // Inside the archive, names use backslashes whatever the host separator is.
        EXPECT_NE(listed.out.find("pictures\\deep\\empty.bin"), std::string::npos) << listed.out;
        EXPECT_NE(listed.out.find(method == std::string("11") ? "lzhuf" : "stored"), std::string::npos);
        // Six files were written into the tree above; the empty directory path still counts as one
        // file through empty.bin.
        EXPECT_NE(listed.out.find("6 files"), std::string::npos);

        fs::path out = dir.path() / (std::string("out") + method);
        auto extracted = RunProgram({kDeriv, "extract", archive.string(), out.string()}, dir.path());
        ASSERT_EQ(extracted.status, 0) << extracted.err;
        // The name lists must match before contents are compared, so a missing or extra file fails
        // here first.
        ASSERT_EQ(TreeFiles(out), TreeFiles(tree));
        for (const std::string& name : TreeFiles(tree))
            EXPECT_EQ(ReadFile(out / name), ReadFile(tree / name)) << name;
    }
    // The repeated lines and the spaces must make the method-11 archive smaller than the stored
    // one.
    EXPECT_LT(fs::file_size(dir.path() / "demo11.dat"), fs::file_size(dir.path() / "demo0.dat"));
}

TEST(Deriv, ExtractNeverLeavesTheTarget) {
    testutil::TempDir dir;
    DerivWriter writer;
    std::vector<u8> x{'x'};
    for (const char* name : {"..\\evil.txt", "sub\\..\\..\\evil2.txt", "\\abs.txt", "C:\\drive.txt", "link\\through.txt",
                             "good\\ok.txt"})
        writer.Add(name, x, 0);
    WriteArchive(dir.path() / "bad.dat", writer);
    fs::path out = dir.path() / "a" / "out";
    fs::path outside = dir.path() / "outside";
    fs::create_directories(out);
    fs::create_directories(outside);
    // out/link points at outside, so a member extracted through "link" would land outside the
    // target.
    fs::create_directory_symlink(outside, out / "link");

    auto result = RunProgram({kDeriv, "extract", "bad.dat", out.string()}, dir.path());
    // Refused members make the exit status 1, but the acceptable member is still extracted.
    EXPECT_EQ(result.status, 1);
    for (const char* name : {"'..\\evil.txt'", "'\\abs.txt'", "'C:\\drive.txt'", "'link\\through.txt'"})
        EXPECT_NE(result.err.find(std::string("refusing member ") + name), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(out / "good" / "ok.txt"), "x");
    EXPECT_TRUE(fs::is_empty(outside));
    // "..\evil.txt" taken from a/out would resolve to a/evil.txt.
    EXPECT_FALSE(fs::exists(dir.path() / "a" / "evil.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "evil2.txt"));
}

TEST(Deriv, DamagedInputGivesAClearMessage) {
    testutil::TempDir dir;
    WriteFile(dir.path() / "junk.dat", "not an archive at all");
    auto listed = RunProgram({kDeriv, "list", "junk.dat"}, dir.path());
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.err, "deriv: junk.dat is not a readable DERIriv archive\n");

    DerivWriter writer;
    // The stored CRC of 1 does not match the three bytes given, so extraction must reject the
    // member by name.
    DERIrivEntry entry;
    entry.name = "crc.bin";
    entry.unpackedSize = 3;
    entry.unpackedCrc = 1;
    writer.AddRaw(entry, {'a', 'b', 'c'});
    WriteArchive(dir.path() / "crc.dat", writer);
    auto extracted = RunProgram({kDeriv, "extract", "crc.dat", "out"}, dir.path());
    EXPECT_EQ(extracted.status, 1);
    EXPECT_NE(extracted.err.find("cannot load member 'crc.bin'"), std::string::npos) << extracted.err;

    // Failures during work exit with 1; an unknown command or an unsupported method is a usage
    // error and exits with 2.
    EXPECT_EQ(RunProgram({kDeriv, "create", "x.dat", "no-such-dir"}, dir.path()).status, 1);
    EXPECT_EQ(RunProgram({kDeriv, "frobnicate"}, dir.path()).status, 2);
    EXPECT_EQ(RunProgram({kDeriv, "create", "x.dat", ".", "--method", "5"}, dir.path()).status, 2);
}

TEST(Deriv, AppendExeKeepsTheProgramRunnable) {
    testutil::TempDir dir;
    // A real executable is copied, so the test can show that the appended archive does not stop it
    // from running.
    fs::copy_file("/bin/echo", dir.path() / "echo");
    DerivWriter writer;
    writer.Add("fonts\\Arial.PCX", std::vector<u8>(300, 7), 11);
    WriteArchive(dir.path() / "dxrunner.dat", writer);
    auto appended = RunProgram({kDeriv, "append-exe", "echo", "dxrunner.dat"}, dir.path());
    ASSERT_EQ(appended.status, 0) << appended.err;
    EXPECT_EQ(RunProgram({"./echo", "still runs"}, dir.path()).out, "still runs\n");

    // Appending again replaces the member instead of stacking trailers.
    ASSERT_EQ(RunProgram({kDeriv, "append-exe", "echo", "dxrunner.dat"}, dir.path()).status, 0);
    // Reads the members appended to the executable. FindFirst with "*.*" must find only
    // dxrunner.dat, and FindNext must find nothing more, which shows the second append replaced
    // the first.
    TDERIrivEXE exe(std::make_unique<TFile>());
    exe.SetName((dir.path() / "echo").c_str());
    ASSERT_TRUE(exe.Open(1));
    FindRecord record;
    ASSERT_TRUE(exe.FindFirst(&record, "*.*"));
    EXPECT_EQ(record.name, "dxrunner.dat");
    EXPECT_FALSE(exe.FindNext(&record));
}
