// Streams and the lookup: the behaviours loaders and archives rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "molt/lookup.h"
#include "molt/stream.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// The third constructor argument marks the block read-only. The stream works on the caller's bytes
// in place, so `data` must outlive the stream.
std::unique_ptr<TMemFile> OpenMem(std::vector<u8>& data) {
    auto mem = std::make_unique<TMemFile>(data.data(), i32(data.size()), true);
    mem->Open(kOpenRead);
    return mem;
}

// Byte i holds i mod 256, so for blocks of up to 256 bytes a byte's value is its offset, which the
// window tests read back.
std::vector<u8> Bytes(int n) {
    std::vector<u8> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), u8(0));
    return v;
}

// The result of Open is ignored; callers check IsOpen or the data they read.
std::unique_ptr<TFile> OpenFile(const fs::path& path, int mode) {
    auto file = std::make_unique<TFile>();
    file->SetName(path.c_str());
    file->Open(mode);
    return file;
}

}  // namespace

TEST(TFile, ModesAndIndicators) {
    TempDir dir;
    fs::path path = dir.path() / "a.bin";
    TFile file;
    EXPECT_FALSE(file.Open(kOpenRead)) << "no name yet";
    file.SetName(path.c_str());
    // 4 is not one of the open modes and is refused.
    EXPECT_FALSE(file.Open(4));
    EXPECT_FALSE(file.Open(kOpenRead)) << "missing file";
    EXPECT_TRUE(file.Error());

    ASSERT_TRUE(file.Open(kOpenReadWrite)) << "mode 3 creates a missing file";
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(file.Write("hello world", 1, 11), 11);
    // Seek to offset 5 from origin 0 (the start), then truncate there, so the 11 bytes become
    // "hello".
    file.Seek(5, 0);
    file.Truncate();
    file.Close();
    EXPECT_EQ(ReadFile(path), "hello");

    ASSERT_TRUE(file.Open(kOpenReadAtEnd));
    EXPECT_EQ(file.Tell(), 5);
    EXPECT_EQ(file.Size(), 5);
    EXPECT_EQ(file.Tell(), 5) << "Size keeps the position";
    file.Seek(0, 0);
    char buf[8] = {};
    // Five bytes hold two whole 2-byte items; the odd byte is not returned, and the read sets Eof.
    EXPECT_EQ(file.Read(buf, 2, 3), 2) << "whole items only";
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.Read(buf, 0, 3), 0);
    // Origin 7 is neither of the origins these tests use (0 for the start, 2 for the end). Error
    // stays set on later queries.
    file.Seek(0, 7);
    EXPECT_TRUE(file.Error()) << "a bad origin fails and stays failed";
    EXPECT_TRUE(file.Error());

    file.Close();
    // A closed file reports -1 for both position and size.
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Size(), -1);
    EXPECT_TRUE(file.Delete());
    EXPECT_FALSE(fs::exists(path));
}

TEST(TFile, AppendAndDirectories) {
    TempDir dir;
    fs::path path = dir.path() / "log";
    WriteFile(path, "ab");
    OpenFile(path, kOpenAppend)->Write("cd", 1, 2);
    EXPECT_EQ(ReadFile(path), "abcd");
    // Opening a directory fails, leaving the stream closed.
    EXPECT_FALSE(OpenFile(dir.path(), kOpenRead)->IsOpen()) << "a directory is not a file";
}

TEST(TFile, ReadsLittleEndianValues) {
    TempDir dir;
    // Little-endian: 01, then 02 03 gives 0x0302, then 04 05 06 07 gives 0x07060504.
    WriteFile(dir.path() / "v", std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
    auto file = OpenFile(dir.path() / "v", kOpenRead);
    EXPECT_EQ(file->ReadByte(), 0x01);
    EXPECT_EQ(file->ReadWord(), 0x0302);
    EXPECT_EQ(file->ReadDword(), 0x07060504u);
}

TEST(TMemFile, SeekLimits) {
    auto data = Bytes(10);
    TMemFile mem(data.data(), 10, true);
    mem.Seek(4, 0);
    // A seek before the start leaves the position at 0 and sets Error.
    mem.Seek(-1, 0);
    EXPECT_EQ(mem.Tell(), 0);
    EXPECT_TRUE(mem.Error());

    TMemFile mem2(data.data(), 10, true);
    mem2.Seek(3, 0);
    // A seek past the end keeps the old position at 3.
    mem2.Seek(11, 0);
    EXPECT_EQ(mem2.Tell(), 3) << "beyond the end keeps the old position";
    EXPECT_TRUE(mem2.Error());
    // Seek 2 back from the end (origin 2): 10-2 = 8.
    mem2.Seek(-2, 2);
    EXPECT_EQ(mem2.Tell(), 8);
}

TEST(TMemFile, ReadWriteWithoutOpen) {
    auto data = Bytes(6);
    // Writable (false), and usable without Open.
    TMemFile mem(data.data(), 6, false);
    EXPECT_EQ(mem.ReadWord(), 0x0100);
    EXPECT_EQ(mem.ReadDword(), 0x05040302u);
    EXPECT_EQ(mem.ReadByte(), 0) << "past the end";
    EXPECT_TRUE(mem.Error());

    mem.Seek(4, 0);
    // Only 2 of the 3 bytes fit at offset 4 in the 6-byte block.
    EXPECT_EQ(mem.Write("xyz", 1, 3), 2) << "the block never grows";
    EXPECT_TRUE(mem.Eof());
    EXPECT_EQ(data[4], 'x');

    TMemFile readOnly(data.data(), 6, true);
    EXPECT_EQ(readOnly.Write("a", 1, 1), 0);
    // A read-only block refuses to open for append but can be opened for reading.
    EXPECT_FALSE(readOnly.Open(kOpenAppend));
    EXPECT_TRUE(readOnly.Open(kOpenRead));

    // A null block has size 0, whatever length is given.
    TMemFile none(nullptr, 100, true);
    EXPECT_EQ(none.Size(), 0);
}

TEST(TPrereadStream, AppendWritesBack) {
    TempDir dir;
    fs::path path = dir.path() / "ten";
    WriteFile(path, "0123456789");
    auto file = std::make_unique<TFile>();
    file->SetName(path.c_str());
    {
        // The stream takes the unopened TFile and opens it itself; append mode starts at the
        // file's end, offset 10.
        TPrereadStream pre(std::move(file));
        ASSERT_TRUE(pre.Open(kOpenAppend));
        EXPECT_EQ(pre.Tell(), 10);
        EXPECT_EQ(pre.Write("abcde", 1, 5), 5);
        pre.Close();
    }
    // The file holds the appended bytes once the stream has closed.
    EXPECT_EQ(ReadFile(path), "0123456789abcde");
}

TEST(TPrereadStream, ReadOnlyAndGrowingSeek) {
    TempDir dir;
    fs::path path = dir.path() / "f";
    WriteFile(path, "abc");
    auto file = std::make_unique<TFile>();
    file->SetName(path.c_str());
    TPrereadStream pre(std::move(file));
    ASSERT_TRUE(pre.Open(kOpenRead));
    EXPECT_TRUE(pre.IsBuffered());
    EXPECT_EQ(pre.Write("x", 1, 1), 0) << "no write-back in mode 1";
    EXPECT_TRUE(pre.Error());
    // In read mode the stream has no write-back, so a seek past the end leaves the position at 0.
    pre.Seek(10, 0);
    EXPECT_EQ(pre.Tell(), 0) << "without write-back the block does not grow";

    // The same stream reopened with write-back: a seek to 6 grows the 3-byte block with zeros, and
    // Close writes all 6 bytes to the file.
    ASSERT_TRUE(pre.Open(kOpenReadWrite));
    pre.Seek(6, 0);
    EXPECT_EQ(pre.Size(), 6) << "with write-back a seek past the end grows the block with zeros";
    pre.Close();
    EXPECT_EQ(ReadFile(path), std::string("abc\0\0\0", 6));

    // A TFile with no name cannot be opened in any mode.
    TPrereadStream missing(std::make_unique<TFile>());
    EXPECT_FALSE(missing.Open(kOpenRead));
    EXPECT_FALSE(missing.Open(4));
}

TEST(TStreamWindow, ReadsInPlace) {
    auto data = Bytes(300);
    TMemFile source(data.data(), 300, true);
    ASSERT_TRUE(source.Open(kOpenRead));
    source.Seek(42, 0);
    // The window covers source offsets 100 to 199 inclusive, so its size is 100, and reading it
    // does not move the source.
    TStreamWindow window(&source, 100, 199);
    ASSERT_TRUE(window.Open(kOpenRead));
    EXPECT_EQ(window.Size(), 100);

    std::vector<u8> buf(150);
    // A request for 150 bytes is capped at the window's 100.
    EXPECT_EQ(window.Read(buf.data(), 1, 150), 100);
    EXPECT_EQ(buf[0], 100);
    EXPECT_EQ(buf[99], 199);
    EXPECT_EQ(source.Tell(), 42) << "the source keeps its position";

    window.Seek(0, 2);
    EXPECT_EQ(window.Read(buf.data(), 1, 1), 0);
    EXPECT_TRUE(window.Eof());
    // A seek one byte past the end is refused, so the position stays at 100.
    window.Seek(1, 2);
    EXPECT_EQ(window.Tell(), 100) << "beyond the length is refused";
    window.Seek(-10, 0);
    EXPECT_EQ(window.Read(buf.data(), 1, 4), 0) << "nothing is read from before the window";
    window.Seek(98, 0);
    // Two bytes remain at offset 98, one whole 2-byte item.
    EXPECT_EQ(window.Read(buf.data(), 2, 2), 1) << "whole items";
    EXPECT_EQ(window.Read(buf.data(), 0, 2), 0);

    // A last offset below the first gives an empty window.
    TStreamWindow empty(&source, 10, 5);
    EXPECT_EQ(empty.Size(), 0);

    // Windows reaching past their source deliver what is there, then nothing.
    TStreamWindow tail(&source, 250, 1000);
    tail.Open(kOpenRead);
    EXPECT_EQ(tail.Read(buf.data(), 1, 150), 50);
    EXPECT_EQ(buf[0], 250);
    EXPECT_EQ(tail.Read(buf.data(), 1, 150), 0);
    TStreamWindow beyond(&source, 400, 500);
    beyond.Open(kOpenRead);
    EXPECT_EQ(beyond.Read(buf.data(), 1, 10), 0);
    EXPECT_EQ(source.Tell(), 42);
}

TEST(TBufferedStream, WrapsAndReads) {
    auto data = Bytes(100);
    // A buffer size of 0 selects the 1024-byte default.
    TBufferedStream buffered(OpenMem(data), 0);
    EXPECT_EQ(buffered.bufferSize, 1024u);
    EXPECT_TRUE(buffered.IsBuffered());
    EXPECT_EQ(buffered.Size(), 100) << "an open source is taken over at once";
    EXPECT_EQ(buffered.ReadDword(), 0x03020100u);
    buffered.Seek(98, 0);
    EXPECT_EQ(buffered.Tell(), 98);
    u8 buf[4];
    EXPECT_EQ(buffered.Read(buf, 1, 4), 2);
    EXPECT_TRUE(buffered.Eof());
    EXPECT_EQ(buffered.ReadByte(), 0);

    TBufferedStream small(OpenMem(data), 7);
    std::vector<u8> all(100);
    // Ten 10-byte items through a 7-byte buffer.
    EXPECT_EQ(small.Read(all.data(), 10, 10), 10) << "reads across many refills";
    EXPECT_EQ(all, data);
    // Only read modes are accepted, and a null source cannot be opened.
    EXPECT_FALSE(small.Open(kOpenWrite));

    TBufferedStream nothing(nullptr, 16);
    EXPECT_FALSE(nothing.Open(kOpenRead));
}

TEST(ReadWholeStream, LimitAndShortRead) {
    auto data = Bytes(100);
    // A stream whose size promises more than it delivers, as a window past its source does.
    TMemFile source(data.data(), 100, true);
    source.Open(kOpenRead);
    struct Case {
        const char* what;
        std::unique_ptr<TStream> stream;
        size_t limit;
        // On failure, ReadWholeStream leaves `got` empty and puts a message containing `reason` in
        // `error`.
        std::vector<u8> expected;  // empty for a failure, with `reason` in the error
        const char* reason;
    } cases[] = {
        {"up to the limit", OpenMem(data), 100, data, nullptr},
        {"empty", std::make_unique<TStreamWindow>(&source, 10, 9), 0, {}, nullptr},
        {"beyond the limit", OpenMem(data), 99, {}, "its 100 bytes are more than the 99"},
        {"short read", std::make_unique<TStreamWindow>(&source, 60, 159), 1000, {}, "only 40 of its 100 bytes"},
        {"no size", std::make_unique<TFile>(), 1000, {}, "its size is unknown"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.stream->Open(kOpenRead);
        // Pre-filled with 0xEE so that a result left untouched fails the comparison, since every
        // case expects `got` replaced.
        std::vector<u8> got(3, 0xEE);
        std::string error;
        EXPECT_EQ(ReadWholeStream(*c.stream, c.limit, got, error), c.reason == nullptr);
        EXPECT_EQ(got, c.expected);
        if (c.reason) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

class LookupTest : public ::testing::Test {
protected:
    // Registered openers are global, so they are cleared after each test.
    void TearDown() override { ClearOpeners(); }
};

TEST_F(LookupTest, FirstOpenerWinsAndBufferingWraps) {
    TempDir dir;
    WriteFile(dir.path() / "first" / "x.txt", "first");
    WriteFile(dir.path() / "second" / "x.txt", "second");
    WriteFile(dir.path() / "second" / "y.txt", "only second");
    std::string a = (dir.path() / "first/").string(), b = (dir.path() / "second/").string();
    RegisterOpener([a](const char* name, int) { return OpenDiskFile(a.c_str(), name); });
    // An empty opener is skipped when it is registered.
    RegisterOpener(Opener());  // ignored
    RegisterOpener([b](const char* name, int) { return OpenDiskFile(b.c_str(), name); });

    // Openers are tried in the order they were registered: x.txt comes from the first directory
    // ("first", 5 bytes), and y.txt only from the second. A buffer size of 0 gives an unbuffered
    // stream, and 4096 wraps the stream in a buffer of that size.
    auto x = OpenStream("x.txt", 0);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->Size(), 5);
    EXPECT_FALSE(x->IsBuffered());
    auto y = OpenStream("y.txt", 4096);
    ASSERT_TRUE(y);
    EXPECT_TRUE(y->IsBuffered());
    EXPECT_EQ(y->bufferSize, 4096u);
    EXPECT_EQ(y->Size(), 11);
    EXPECT_FALSE(OpenStream("x", 0));
    EXPECT_FALSE(OpenStream(nullptr, 0));
}

TEST(DiskPath, WindowsNamesFindFilesIgnoringCase) {
    TempDir dir;
    // The relative names below are resolved inside the temporary directory.
    testutil::ScopedCwd cwd(dir.path());
    WriteFile("pictures/menuback.pcx", "p");
    WriteFile("Data/Fonts/Arial.PCX", "f");
    WriteFile("twice/ABC", "upper");
    WriteFile("twice/abc", "lower");
    // Backslashes become slashes, and each path component is matched on disk ignoring case, giving
    // the name as it is stored.
    EXPECT_EQ(ResolveDiskPath("Pictures\\MenuBack.PCX"), "pictures/menuback.pcx");
    EXPECT_EQ(ResolveDiskPath("data\\fonts\\arial.pcx"), "Data/Fonts/Arial.PCX");
    EXPECT_EQ(ResolveDiskPath("twice\\abc"), "twice/abc") << "an exact match first";
    // Without an exact match, the smallest candidate name is taken: "ABC" sorts before "abc"
    // because 'A' (0x41) is below 'a' (0x61).
    EXPECT_EQ(ResolveDiskPath("twice\\Abc"), "twice/ABC") << "else the smallest name";
    // A name with no match on disk comes back with only its separators converted.
    EXPECT_EQ(ResolveDiskPath("missing\\file"), "missing/file");
    // With an empty prefix, OpenDiskFile finds the file through the same case-ignoring match.
    auto stream = OpenDiskFile("", "PICTURES\\MENUBACK.PCX");
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Size(), 1);
}
