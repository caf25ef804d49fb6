// DERIriv and DERIriv/EXE readers, on archives made by our writer and on damaged ones.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "base/crc32.h"
#include "base/logbook.h"
#include "deriv/derivwriter.h"
#include "molt/archive.h"
#include "testutil.h"

namespace {

// Copies the string's characters without a terminating zero, so Text("abc") is exactly three
// bytes.
std::vector<u8> Text(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

// Writes x little-endian into four bytes that must already exist; the vector is never grown. For
// example, 0x01020304 at offset 8 sets bytes 8..11 to 04 03 02 01.
void PutU32(std::vector<u8>& v, size_t at, u32 x) {
    for (int i = 0; i < 4; i++) v[at + size_t(i)] = u8(x >> (8 * i));
}

// An archive opened over a copy of the bytes held in memory.
struct MemArchive {
    // The bytes are moved into the member before data() is taken, so the memory file points at
    // storage that this object owns. The result of Open is kept rather than asserted, so tests can
    // check archives that must fail to open.
    explicit MemArchive(std::vector<u8> b) : bytes(std::move(b)) {
        auto mem = std::make_unique<TMemFile>(bytes.data(), i32(bytes.size()), true);
        archive = std::make_unique<TDERIriv>(std::move(mem));
        opened = archive->Open(1);
    }
    // Declared before archive, so it is destroyed after it and the memory file never points at
    // freed bytes. It must not be resized after construction.
    std::vector<u8> bytes;
    std::unique_ptr<TDERIriv> archive;
    bool opened = false;
};

std::vector<u8> SampleArchive() {
    DerivWriter writer;
    writer.Add("demo.ini", Text("demo main { }"), kMethodStored);
    writer.Add("pictures\\menuback.pcx", std::vector<u8>(5000, 0x41), kMethodLzhuf);
    writer.Add("empty.txt", {}, kMethodStored);
    return writer.Finish();
}

}  // namespace

// The third argument carries on from an earlier value: the CRC of the first four bytes, continued
// over the last five, equals the CRC of all nine in one pass.
TEST(Crc32, KnownValues) {
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
    const char* check = "123456789";
    EXPECT_EQ(Crc32(reinterpret_cast<const u8*>(check), 9), 0xCBF43926u);
    u32 part = Crc32(reinterpret_cast<const u8*>(check), 4);
    EXPECT_EQ(Crc32(reinterpret_cast<const u8*>(check) + 4, 5, part), 0xCBF43926u);
}

TEST(Wildcard, Table) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"demo.ini", "*.*", true},
        {"noext", "*.*", false},
        {"demo.ini", "demo", true},  // a pattern matches every name it begins
        {"DEMO.INI", "demo.ini", true},
        {"mask.tga", "*.pcx", false},
        {"mask.PCX", "*.pcx", true},
        {"abc.def", "a*", true},
        {"abc.def", "a*.d*", true},
        {"abc.def", "x*.def", false},
        {"a.txt", "?.txt", true},
        {"a.txt", "??.txt", false},  // '?' never matches the dot
        {"pictures\\x.PCX", "pictures\\*.pcx", true},
        {"Pictures\\x.pcx", "PICTURES\\*.*", true},
        {"other\\x.pcx", "pictures\\*.pcx", false},
        {"pictures\\x.pcx", "*.pcx", true},  // no folder in the pattern: base names only
        {"pictures/x.pcx", "pictures\\x.pcx", true},
        {"demo", "demo*", false},  // the name ends before the pattern does
    };
    // Each failure reports the name and the pattern that disagreed.
    for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(DERIriv, LoadsEnumeratesAndOpens) {
    MemArchive a(SampleArchive());
    ASSERT_TRUE(a.opened);

    std::vector<u8> data;
    // The lookup ignores case: the member was added as "pictures\\menuback.pcx".
    ASSERT_TRUE(a.archive->Load("PICTURES\\MENUBACK.PCX", data, {}));
    EXPECT_EQ(data, std::vector<u8>(5000, 0x41));
    ASSERT_TRUE(a.archive->Load("empty.txt", data, {}));
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(a.archive->Load("missing", data, {}));

    FindRecord record;
    std::vector<std::string> names;
    // Each FindNext refills the same record; FindClose ends the search once FindNext returns
    // false.
    for (bool more = a.archive->FindFirst(&record, "*.*"); more; more = a.archive->FindNext(&record))
        names.push_back(record.name + ":" + std::to_string(record.size));
    a.archive->FindClose(&record);
    EXPECT_EQ(names, (std::vector<std::string>{"demo.ini:13", "pictures\\menuback.pcx:5000", "empty.txt:0"}));

    // A stored member is a window over the archive, read in place.
    auto stored = a.archive->OpenFile("Demo.Ini", false);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Size(), 13);
    EXPECT_TRUE(dynamic_cast<TStreamWindow*>(stored.get()));
    // Five zeroed slots take four read bytes and keep a terminator for EXPECT_STREQ.
    char text[5] = {};
    // Skipping the five bytes of "demo " leaves "main" as bytes 5 to 8 of "demo main { }" (13
    // bytes).
    stored->Seek(5, 0);
    EXPECT_EQ(stored->Read(text, 1, 4), 4);
    EXPECT_STREQ(text, "main");
    // A packed member, or any preloaded one, is decompressed into memory.
    auto packed = a.archive->OpenFile("pictures\\menuback.pcx", false);
    ASSERT_TRUE(packed);
    EXPECT_TRUE(dynamic_cast<TArcFile*>(packed.get()));
    EXPECT_TRUE(packed->IsBuffered());
    EXPECT_EQ(packed->Size(), 5000);
    // With preloading asked for, even a stored member comes back as a TArcFile, not a window.
    auto preloaded = a.archive->OpenFile("demo.ini", true);
    ASSERT_TRUE(preloaded);
    EXPECT_TRUE(dynamic_cast<TArcFile*>(preloaded.get()));
    EXPECT_FALSE(a.archive->OpenFile("nothing", false));
}

TEST(DERIriv, RecordCountMustAgree) {
    // The sample holds three records, so 2 and 4 miss by one and the last two are far too large.
    // Offset 8 of the header holds the record count, the same field ChunkedArchive sets to 1.
    for (u32 declared : {2u, 4u, 1000000u, 0xFFFFFFFFu}) {
        std::vector<u8> bytes = SampleArchive();
        PutU32(bytes, 8, declared);
        MemArchive a(bytes);
        EXPECT_FALSE(a.opened) << declared;
    }
    std::vector<u8> bytes = SampleArchive();
    PutU32(bytes, 0, 0x49524544);  // "DERI" kept, but the magic broken further on
    // Byte 7 is the last of the eight magic bytes, so the damage lies only there.
    bytes[7] = 0;
    EXPECT_FALSE(MemArchive(bytes).opened);
}

// Collects the logbook lines written while it lives.
struct LogLines {
    // Created after the archive is opened, so only lines logged by Load and OpenFile are
    // collected. The destructor hands in an empty function so no callback keeps a dangling this.
    LogLines() { SetLogObserver([this](std::string_view line) { text += std::string(line) + "\n"; }); }
    ~LogLines() { SetLogObserver({}); }
    std::string text;
};

TEST(DERIriv, DamagedMembersAreRefusedWithTheReason) {
    const std::vector<u8> text = Text("a member of some length, packed or stored");
    const std::vector<u8> packed = EncodeLzhuf(text.data(), text.size());
    // The record of the only member follows its data and the 8-byte block header.
    auto patch = [](size_t field, u32 value) {
        return [=](std::vector<u8>& bytes, size_t record) { PutU32(bytes, record + field, value); };
    };
    struct Case {
        const char* what;
        u32 method;
        std::vector<u8> stored;
        std::function<void(std::vector<u8>&, size_t)> damage;
        const char* reason;
    } cases[] = {
        {"offset beyond the end", kMethodStored, text, patch(12, 5000), "run past the end of the archive"},
        {"size beyond the end", kMethodStored, text,
         [](std::vector<u8>& bytes, size_t record) {
             // Both sizes get the same huge value so they still agree. The refusal must then come
             // from the range check, not from the size mismatch.
             PutU32(bytes, record, 0x7FFF0000);
             PutU32(bytes, record + 4, 0x7FFF0000);
         },
         "run past the end of the archive"},
        {"packed data beyond the end", kMethodLzhuf, packed, patch(4, 0x10000), "run past the end of the archive"},
        {"stored size mismatch", kMethodStored, text, patch(0, 0x7FFF0000), "differs from its stored size"},
        {"impossible unpacked size", kMethodLzhuf, packed, patch(0, u32(packed.size() * 48 + 1)),
         "more than method 11 can make"},
        {"truncated compressed data", kMethodLzhuf, std::vector<u8>(packed.begin(), packed.end() - 2), {},
         "do not decode"},
        {"wrong checksum", kMethodLzhuf, packed, patch(21, 12345), "differs from the directory's"},
        {"no decoder", kMethodShrunk, text, {}, "method 1 has no decoder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DerivWriter writer;
        DERIrivEntry entry;
        entry.name = "Damaged.Bin";
        entry.method = c.method;
        entry.unpackedSize = u32(text.size());
        entry.unpackedCrc = Crc32(text.data(), text.size());
        writer.AddRaw(entry, c.stored);
        std::vector<u8> bytes = writer.Finish();
        // The directory's block header follows the member's data. For a stored case of the 41-byte
        // text, the record starts at kDERIrivHeaderSize + 41 + 8.
        if (c.damage) c.damage(bytes, kDERIrivHeaderSize + c.stored.size() + 8);
        MemArchive a(bytes);
        // The damage lies in the member's record only, so opening still succeeds; it is found when
        // the member is read.
        ASSERT_TRUE(a.opened);

        LogLines log;
        std::vector<u8> data;
        EXPECT_FALSE(a.archive->Load("damaged.bin", data, {}));
        EXPECT_TRUE(data.empty());
        EXPECT_FALSE(a.archive->OpenFile("damaged.bin", false)) << "in place or decompressed";
        EXPECT_FALSE(a.archive->OpenFile("damaged.bin", true)) << "preloaded";
        // The log quotes the name as written in the directory, not the lower-case name used for
        // the lookup.
        EXPECT_NE(log.text.find("\"Damaged.Bin\""), std::string::npos) << log.text;
        EXPECT_NE(log.text.find(c.reason), std::string::npos) << log.text;
    }

    // The executable's container: a member reaching past the end of the file.
    std::vector<u8> exe(100, 0xCC);
    std::string error;
    ASSERT_TRUE(AppendToExecutable(exe, text, "tail.bin", error)) << error;
    // The last entry ends just before the 16-byte trailer. Its field at offset 4 is made huge so
    // that the member reaches past the end of the file.
    PutU32(exe, exe.size() - 16 - kDERIrivEXEEntrySize + 4, 0x7FFF0000);
    TDERIrivEXE archive(std::make_unique<TMemFile>(exe.data(), i32(exe.size()), true));
    ASSERT_TRUE(archive.Open(1));
    LogLines log;
    std::vector<u8> data;
    EXPECT_FALSE(archive.Load("tail.bin", data, {}));
    EXPECT_FALSE(archive.OpenFile("tail.bin", false));
    EXPECT_FALSE(archive.OpenFile("tail.bin", true));
    EXPECT_NE(log.text.find("\"tail.bin\""), std::string::npos) << log.text;
}

// A member stored in two chunks: "abc" then "def"; the chunk chain can be broken at will.
static std::vector<u8> ChunkedArchive(u32 secondLength, u32 secondNext) {
    // The layout is the 8-byte magic, the record count at 8 and the directory offset at 12. Each
    // chunk has an 8-byte header (length, next) followed by its bytes.
    std::vector<u8> bytes(kDERIrivMagic, kDERIrivMagic + 8);
    bytes.resize(16);
    PutU32(bytes, 8, 1);
    auto chunk = [&](u32 length, u32 next, const char* text) {
        size_t at = bytes.size();
        bytes.resize(at + 8);
        PutU32(bytes, at, length);
        PutU32(bytes, at + 4, next);
        bytes.insert(bytes.end(), text, text + std::strlen(text));
    };
    chunk(3, 27, "abc");  // the second chunk follows at 16 + 8 + 3
    chunk(secondLength, secondNext, "def");
    size_t directory = bytes.size();
    PutU32(bytes, 12, u32(directory));
    // The directory holds an 8-byte block header and one 33-byte record. The zeroed next field of
    // the block ends the directory.
    bytes.resize(directory + 8 + 33);
    PutU32(bytes, directory, 1);
    u8* r = bytes.data() + directory + 8;
    std::vector<u8> record(33, 0);
    // Both sizes are 6, the length of "abcdef", and field 12 points at the first chunk at offset
    // 16.
    PutU32(record, 0, 6);
    PutU32(record, 4, 6);
    PutU32(record, 12, 16);
    record[16] = 0x80;
    PutU32(record, 21, Crc32(Text("abcdef").data(), 6));
    // The one-byte name 'c' that the tests look up is pushed right after the record.
    record[27] = 1;
    std::memcpy(r, record.data(), 33);
    bytes.push_back('c');
    return bytes;
}

TEST(DERIriv, ChunkChains) {
    std::vector<u8> data;
    // The second chunk ends the chain with next 0, and 3 + 3 bytes match the recorded size of 6.
    MemArchive good(ChunkedArchive(3, 0));
    ASSERT_TRUE(good.opened);
    ASSERT_TRUE(good.archive->Load("c", data, {}));
    EXPECT_EQ(data, Text("abcdef"));
    auto stream = good.archive->OpenFile("c", false);
    ASSERT_TRUE(stream) << "a chunked stored member is loaded, not windowed";
    EXPECT_TRUE(stream->IsBuffered());

    struct Case {
        u32 length, next;
        const char* what;
    } broken[] = {
        {2, 0, "chunks add up to less than the stored size"},
        {4, 0, "chunks add up to more"},
        {0, 27, "a chain that loops on itself"},
        {3, 0x7FFFFF00, "a chain that runs past the end"},
    };
    // Every broken chain still opens, because the directory is intact; only Load must refuse. A
    // length of 0 with next 27 points the second chunk at itself.
    for (const Case& c : broken) {
        MemArchive a(ChunkedArchive(c.length, c.next));
        ASSERT_TRUE(a.opened);
        EXPECT_FALSE(a.archive->Load("c", data, {})) << c.what;
    }
}

// Every prefix from 0 bytes up to one byte short of the full archive is tried.
TEST(DERIriv, EveryTruncationFailsCleanly) {
    std::vector<u8> full = SampleArchive();
    // The directory sits at the end, so every cut loses part of it.
    for (size_t n = 0; n < full.size(); n++)
        EXPECT_FALSE(MemArchive(std::vector<u8>(full.begin(), full.begin() + long(n))).opened) << n;
}

// The header here is the magic, a count of 1 and a directory at 16; the only block at 16 is eight
// bytes long.
TEST(DERIriv, DirectoryBlockLoopFails) {
    std::vector<u8> bytes(kDERIrivMagic, kDERIrivMagic + 8);
    bytes.resize(24);
    PutU32(bytes, 8, 1);
    PutU32(bytes, 12, 16);
    PutU32(bytes, 16, 0);   // no records in this block ...
    PutU32(bytes, 20, 16);  // ... and the next block is itself
    EXPECT_FALSE(MemArchive(bytes).opened);

    // Loops of empty blocks in a large file are found after a few reads, not after as many
    // as the file could hold blocks.
    struct CountingFile : TMemFile {
        using TMemFile::TMemFile;
        // Counts every Read so the test can bound how much work Open does before giving up.
        int Read(void* buffer, int size, int count) override {
            reads++;
            return TMemFile::Read(buffer, size, count);
        }
        int reads = 0;
    };
    for (u32 blocks : {1u, 2u, 5u}) {
        std::vector<u8> large(1 << 20, 0);
        // Only the 16-byte header is copied; the rest of the megabyte stays zero, so every block
        // declares zero records.
        std::copy(bytes.begin(), bytes.begin() + 16, large.begin());
        // Block i sits at 16 + 8i and points to the next one, wrapping around. For 2 blocks, 16
        // points to 24 and 24 back to 16; for 1 block it is the self-loop above.
        for (u32 i = 0; i < blocks; i++) PutU32(large, 16 + 8 * i + 4, 16 + 8 * ((i + 1) % blocks));
        auto file = std::make_unique<CountingFile>(large.data(), i32(large.size()), true);
        CountingFile* counted = file.get();
        TDERIriv archive(std::move(file));
        EXPECT_FALSE(archive.Open(1)) << blocks;
        // The megabyte could hold about 131,000 eight-byte blocks, yet fewer than 40 reads are
        // allowed.
        EXPECT_LT(counted->reads, 40) << blocks;
    }
}

TEST(DERIrivEXE, TrailerAndMembers) {
    std::vector<u8> exe(1000, 0xCC);
    std::vector<u8> inner = SampleArchive();
    std::string error;
    // The second append must update the trailer so that both members are listed.
    ASSERT_TRUE(AppendToExecutable(exe, inner, "dxrunner.dat", error)) << error;
    ASSERT_TRUE(AppendToExecutable(exe, Text("second"), "other.txt", error)) << error;
    // The trailer is the last 16 bytes: 12 magic bytes followed by a 4-byte field, the same field
    // that NotAContainer overwrites as a count.
    EXPECT_EQ(std::string(exe.end() - 16, exe.end() - 4), std::string("DERIriv/EXE\x1A"));

    TDERIrivEXE archive(std::make_unique<TMemFile>(exe.data(), i32(exe.size()), true));
    ASSERT_TRUE(archive.Open(1));
    FindRecord record;
    ASSERT_TRUE(archive.FindFirst(&record, "*.*"));
    EXPECT_EQ(record.name, "dxrunner.dat");
    EXPECT_EQ(record.size, i32(inner.size()));
    ASSERT_TRUE(archive.FindNext(&record));
    EXPECT_EQ(record.name, "other.txt");
    EXPECT_FALSE(archive.FindNext(&record));
    archive.FindClose(&record);

    // The viewer archive inside it is read through a window of the executable.
    auto member = archive.OpenFile("DXRUNNER.DAT", false);
    ASSERT_TRUE(member);
    // The member opened from the executable serves as the file of a nested archive.
    TDERIriv viewer(std::move(member));
    ASSERT_TRUE(viewer.Open(1));
    std::vector<u8> data;
    EXPECT_TRUE(viewer.Load("demo.ini", data, {}));
    // The outer archive still loads members after the nested one has used its window.
    EXPECT_TRUE(archive.Load("other.txt", data, {}));
    EXPECT_EQ(data, Text("second"));
}

TEST(DERIrivEXE, NotAContainer) {
    auto opens = [](std::vector<u8> bytes) {
        TDERIrivEXE archive(std::make_unique<TMemFile>(bytes.data(), i32(bytes.size()), true));
        return archive.Open(1);
    };
    EXPECT_FALSE(opens({}));
    // Twelve bytes are too few for the 16-byte trailer.
    EXPECT_FALSE(opens(Text("DERIriv/EXE\x1A")));  // shorter than 16 bytes
    std::vector<u8> exe(100, 0);
    std::string error;
    ASSERT_TRUE(AppendToExecutable(exe, Text("x"), "x", error));
    // The single appended member makes 1 the only valid count; 0, 3 and 0x80000000 must all be
    // refused.
    for (u32 count : {0u, 3u, 0x80000000u}) {
        std::vector<u8> bad = exe;
        PutU32(bad, bad.size() - 4, count);
        EXPECT_FALSE(opens(bad)) << count;
    }
    std::vector<u8> magic = exe;
    // size - 6 lies inside the 12 magic bytes, which span size - 16 to size - 5.
    magic[magic.size() - 6] = 'x';
    EXPECT_FALSE(opens(magic));
}
