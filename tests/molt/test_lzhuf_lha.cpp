// Cross-check of our LZHUF encoder: its streams, wrapped as -lh1- members of an LHA archive,
// must extract with the lha program (lhasa) to the original bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "molt/decompress.h"
#include "testutil.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

const char* const kLha = "/usr/bin/lha";

// CRC-16 with the polynomial 0xA001 (reflected 0x8005), starting at 0, as LHA uses.
u16 Crc16(const Bytes& data) {
    u16 crc = 0;
    for (u8 b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = u16(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

void PutLe(Bytes& out, u32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(u8(value >> (8 * i)));
}

// A level-0 LHA archive with one -lh1- member.
Bytes LhaArchive(const std::string& name, const Bytes& data) {
    const Bytes packed = EncodeLzhuf(data.data(), data.size());
    Bytes header;
    for (char c : std::string("-lh1-")) header.push_back(u8(c));
    PutLe(header, u32(packed.size()), 4);
    PutLe(header, u32(data.size()), 4);
    PutLe(header, 0x5A210000, 4);  // MS-DOS date and time: 1 Jan 2025, 00:00
    header.push_back(0x20);         // archive attribute
    header.push_back(0);            // header level
    header.push_back(u8(name.size()));
    header.insert(header.end(), name.begin(), name.end());
    PutLe(header, Crc16(data), 2);
    u8 sum = 0;
    for (u8 b : header) sum = u8(sum + b);
    Bytes archive = {u8(header.size()), sum};
    archive.insert(archive.end(), header.begin(), header.end());
    archive.insert(archive.end(), packed.begin(), packed.end());
    archive.push_back(0);  // end of archive
    return archive;
}

Bytes RandomBytes(size_t n, unsigned seed, unsigned range) {
    std::mt19937 random(seed);
    Bytes data(n);
    for (u8& b : data) b = u8(random() % range);
    return data;
}

Bytes Text(size_t n) {
    static const char* const words[] = {"lha ", "extracts ", "what ", "the ", "encoder ", "wrote, ",
                                        "byte ", "for ", "byte.\n", "    "};
    std::mt19937 random(3);
    std::string text;
    while (text.size() < n) text += words[random() % std::size(words)];
    text.resize(n);
    return Bytes(text.begin(), text.end());
}

TEST(LzhufLha, LhaExtractsOurStreams) {
    if (!fs::exists(kLha)) GTEST_SKIP() << kLha << " absent (Debian package lhasa)";
    struct Case {
        std::string name;
        Bytes data;
    };
    std::vector<Case> cases = {
        {"text.txt", Text(150000)},
        {"random.bin", RandomBytes(30000, 1, 256)},
        {"runs.bin", RandomBytes(200000, 2, 3)},
        {"zeros.bin", Bytes(100000, 0)},
        {"spaces.txt", Bytes(9000, ' ')},
        {"one.bin", Bytes{0x7F}},
        {"ring.bin", RandomBytes(4096, 4, 256)},
    };
    cases.back().data.insert(cases.back().data.end(), cases.back().data.begin(), cases.back().data.end());
    const testutil::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path archive = dir.path() / (c.name + ".lzh");
        const fs::path out = dir.path() / ("out-" + c.name);
        const Bytes bytes = LhaArchive(c.name, c.data);
        testutil::WriteFile(archive, std::string(bytes.begin(), bytes.end()));
        fs::create_directory(out);
        // x: extract, q: quiet, f: overwrite, w=DIR: into DIR.
        const std::string command = std::string(kLha) + " xqfw='" + out.string() + "' '" + archive.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string extracted = testutil::ReadFile(out / c.name);
        EXPECT_EQ(Bytes(extracted.begin(), extracted.end()), c.data);
    }
}

}  // namespace
