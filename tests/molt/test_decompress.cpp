// The member decompressors: LZHUF (with our encoder), Reduce and DEFLATE.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/logbook.h"
#include "molt/decompress.h"
#include "testutil.h"

namespace {

using Bytes = std::vector<u8>;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes RandomBytes(size_t n, unsigned seed, unsigned range = 256) {
    std::mt19937 random(seed);
    Bytes data(n);
    for (u8& b : data) b = u8(random() % range);
    return data;
}

Bytes SampleText(size_t n) {
    static const char* const words[] = {"the ", "demo ", "plays ", "music ", "while ", "a ",
                                        "scene ", "turns, ", "and ", "light ", "falls.\n"};
    std::mt19937 random(7);
    std::string text;
    while (text.size() < n) text += words[random() % std::size(words)];
    text.resize(n);
    return ToBytes(text);
}

// Collects the logbook lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        SetLogObserver([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { SetLogObserver({}); }
    std::vector<std::string> lines;
};

// ---------------------------------------------------------------------------------------
// LZHUF

// Decodes into a block of `length` bytes prefilled with a marker.
Bytes Decode(const Bytes& stream, size_t length, bool* ok) {
    Bytes out(length, 0xEE);
    *ok = DecodeLzhuf(stream.data(), stream.size(), out.data(), out.size());
    return out;
}

struct RoundTripCase {
    const char* name;
    Bytes data;
};

std::vector<RoundTripCase> RoundTripCases() {
    std::vector<RoundTripCase> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"one_byte", {0x41}});
    cases.push_back({"text", SampleText(50000)});
    cases.push_back({"random", RandomBytes(20000, 1)});
    cases.push_back({"small_alphabet", RandomBytes(30000, 2, 4)});
    cases.push_back({"zeros", Bytes(70000, 0)});
    cases.push_back({"spaces", Bytes(5000, ' ')});  // matches reach into the prefilled ring
    Bytes leadingSpaces = SampleText(3000);
    leadingSpaces.insert(leadingSpaces.begin(), 100, ' ');
    cases.push_back({"leading_spaces", leadingSpaces});
    // A block repeated at exactly the ring size: matches from 4096 bytes back.
    Bytes ringRepeat = RandomBytes(4096, 3);
    ringRepeat.insert(ringRepeat.end(), ringRepeat.begin(), ringRepeat.end());
    cases.push_back({"ring_repeat", ringRepeat});
    // A block repeated just beyond the ring's reach.
    Bytes farRepeat = RandomBytes(4097, 4);
    farRepeat.insert(farRepeat.end(), farRepeat.begin(), farRepeat.end());
    cases.push_back({"far_repeat", farRepeat});
    // Enough symbols that the tree is rebuilt several times.
    cases.push_back({"rebuilds", RandomBytes(200000, 5, 16)});
    for (size_t n : {59, 60, 61, 119, 120, 121, 4035, 4036, 4037, 4095, 4096, 4097, 8192}) {
        cases.push_back({"text_size", SampleText(n)});
        cases.push_back({"random_size", RandomBytes(n, unsigned(n))});
    }
    return cases;
}

TEST(Lzhuf, RoundTrips) {
    for (const RoundTripCase& c : RoundTripCases()) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.data.size()) + " bytes");
        const Bytes stream = EncodeLzhuf(c.data.data(), c.data.size());
        bool ok = false;
        EXPECT_EQ(Decode(stream, c.data.size(), &ok), c.data);
        EXPECT_TRUE(ok);
    }
}

TEST(Lzhuf, CompressesWell) {
    const Bytes text = SampleText(100000);
    EXPECT_LT(EncodeLzhuf(text.data(), text.size()).size(), text.size() * 35 / 100);
    const Bytes zeros(100000, 0);
    EXPECT_LT(EncodeLzhuf(zeros.data(), zeros.size()).size(), 2500u);
    // Incompressible data grows only by the literals' code lengths.
    const Bytes random = RandomBytes(100000, 9);
    EXPECT_LT(EncodeLzhuf(random.data(), random.size()).size(), random.size() * 115 / 100);
}

TEST(Lzhuf, ThirdPartyFilesRoundTrip) {
    REQUIRE_CORPUS();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testutil::CorpusDir())) {
        if (!entry.is_regular_file() || entry.path().parent_path().filename() == "LICENSES") continue;
        SCOPED_TRACE(entry.path().string());
        const Bytes data = ToBytes(testutil::ReadFile(entry.path()));
        const Bytes stream = EncodeLzhuf(data.data(), data.size());
        bool ok = false;
        EXPECT_EQ(Decode(stream, data.size(), &ok), data);
        EXPECT_TRUE(ok);
    }
}

TEST(Lzhuf, EmptyOutputSucceedsWithoutInput) {
    EXPECT_TRUE(DecodeLzhuf(nullptr, 0, nullptr, 0));
    const u8 garbage[] = {0xFF, 0xFF};
    EXPECT_TRUE(DecodeLzhuf(garbage, sizeof garbage, nullptr, 0));
}

TEST(Lzhuf, FirstMatchReadsTheInitialRing) {
    // Hand-made streams: the initial tree's code of a 3-byte match (10001100), then the
    // position's prefix code and 6 low bits. Before any output the ring holds 4036 spaces;
    // its last 60 slots are written first and read as zeros before that.
    struct Case {
        Bytes stream;
        Bytes expected;
    } cases[] = {
        {{0x8C, 0xFF, 0x0C}, {' ', ' ', ' '}},  // position 4035: 4036 back
        {{0x8C, 0xFF, 0x10}, {0, ' ', ' '}},    // position 4036: one slot short of the spaces
        {{0x8C, 0xFF, 0xFC}, {0, 0, 0}},        // position 4095: the write index itself
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Decode(c.stream, 3, &ok), c.expected);
        EXPECT_TRUE(ok);
    }
}

TEST(Lzhuf, MatchRunningPastTheOutputFails) {
    // Eight literals, then one match of eight bytes.
    const Bytes data = ToBytes("abcdefghabcdefgh");
    const Bytes stream = EncodeLzhuf(data.data(), data.size());
    bool ok = false;
    EXPECT_EQ(Decode(stream, 16, &ok), data);
    EXPECT_TRUE(ok);
    Decode(stream, 12, &ok);
    EXPECT_FALSE(ok);
    // Stopping right before the match never reads it.
    EXPECT_EQ(Decode(stream, 8, &ok), ToBytes("abcdefgh"));
    EXPECT_TRUE(ok);
}

TEST(Lzhuf, InputEndingEarlyFails) {
    for (const Bytes& data : {SampleText(20000), Bytes(100000, 0), RandomBytes(3000, 6)}) {
        const Bytes stream = EncodeLzhuf(data.data(), data.size());
        // Every bit of the last byte is needed; the decoder stops where the input does.
        for (size_t cut : {stream.size() / 2, stream.size() - 1}) {
            bool ok = true;
            const Bytes out = Decode(Bytes(stream.begin(), stream.begin() + long(cut)), data.size(), &ok);
            EXPECT_FALSE(ok) << cut << " of " << stream.size();
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + 1000, data.begin()));
        }
        // No stream yields more than the bound the archive checks before allocating.
        EXPECT_LE(data.size(), MaxLzhufOutput(stream.size()));
    }
}

TEST(Lzhuf, ReportsProgressAndStopsWhenAsked) {
    const Bytes data = SampleText(40000);
    const Bytes stream = EncodeLzhuf(data.data(), data.size());
    Bytes out(data.size());
    int calls = 0;
    EXPECT_TRUE(DecodeLzhuf(stream.data(), stream.size(), out.data(), out.size(), [&] {
        ++calls;
        return true;
    }));
    EXPECT_EQ(out, data);
    EXPECT_GE(calls, 5);
    calls = 0;
    EXPECT_FALSE(DecodeLzhuf(stream.data(), stream.size(), out.data(), out.size(), [&] {
        return ++calls < 3;
    }));
    EXPECT_EQ(calls, 3);
}

// ---------------------------------------------------------------------------------------
// Reduce

// LSB-first bit writer as ZIP uses.
class ZipBitWriter {
public:
    void Put(unsigned value, unsigned bits) {
        for (unsigned i = 0; i < bits; ++i, ++count_) {
            if (count_ % 8 == 0) bytes.push_back(0);
            bytes.back() |= u8((value >> i & 1) << (count_ % 8));
        }
    }
    Bytes bytes;

private:
    size_t count_ = 0;
};

// Builds a reduced stream: follower sets, then the first-stage bytes coded against them.
Bytes Reduce(const std::vector<Bytes>& followers, const Bytes& firstStage) {
    ZipBitWriter w;
    for (int j = 255; j >= 0; --j) {
        const Bytes& set = followers[size_t(j)];
        w.Put(unsigned(set.size()), 6);
        for (u8 b : set) w.Put(b, 8);
    }
    unsigned last = 0;
    for (u8 c : firstStage) {
        const Bytes& set = followers[last];
        if (set.empty()) {
            w.Put(c, 8);
        } else {
            const auto it = std::find(set.begin(), set.end(), c);
            if (it == set.end()) {
                w.Put(1, 1);
                w.Put(c, 8);
            } else {
                unsigned width = 1;
                while ((1u << width) < set.size()) ++width;
                w.Put(0, 1);
                w.Put(unsigned(it - set.begin()), width);
            }
        }
        last = c;
    }
    return w.bytes;
}

std::vector<Bytes> NoFollowers() { return std::vector<Bytes>(256); }

bool Expand(const Bytes& stream, Bytes& out, int factorIndex) {
    return ExpandReduced(stream.data(), stream.size(), out.data(), out.size(), {}, factorIndex);
}

TEST(Reduce, LiteralsWithoutFollowerSets) {
    const Bytes text = ToBytes("Reduced, not shrunk.");
    const Bytes stream = Reduce(NoFollowers(), text);
    for (int factor = 0; factor < 4; ++factor) {
        Bytes out(text.size());
        EXPECT_TRUE(Expand(stream, out, factor));
        EXPECT_EQ(out, text);
    }
}

TEST(Reduce, FollowerSetsOfEverySize) {
    // Sets of 1 to 32 followers exercise every index width, 1 to 5 bits.
    std::vector<Bytes> followers = NoFollowers();
    Bytes firstStage;
    for (unsigned size = 1; size <= 32; ++size) {
        Bytes& set = followers[size];
        for (unsigned i = 0; i < size; ++i) set.push_back(u8(200 - i));
        for (unsigned i = 0; i < size; ++i) {
            firstStage.push_back(u8(size));
            firstStage.push_back(set[i]);
        }
        firstStage.push_back(u8(size));
        firstStage.push_back(7);  // not a follower: flagged literal
    }
    const Bytes stream = Reduce(followers, firstStage);
    Bytes out(firstStage.size());
    EXPECT_TRUE(Expand(stream, out, 0));
    EXPECT_EQ(out, firstStage);
}

TEST(Reduce, EscapesAndMatchesForEachFactor) {
    for (int factor = 0; factor < 4; ++factor) {
        SCOPED_TRACE("factor index " + std::to_string(factor));
        const unsigned lengthMask = 0x7Fu >> factor, shift = 7u - unsigned(factor);
        const unsigned maxHigh = (0xFFu >> shift);
        Bytes first = ToBytes("abcdefghij");
        Bytes expected = first;
        // Literal 0x90.
        first.insert(first.end(), {0x90, 0x00});
        expected.push_back(0x90);
        // Short match: length 2 + 3 from 11 back ("abcde").
        first.insert(first.end(), {0x90, u8(2), u8(10)});
        for (int i = 0; i < 5; ++i) expected.push_back(expected[expected.size() - 11]);
        // Long match: the length escape plus an extra length byte, 300 back: reaches before
        // the start, which reads as zeros.
        const unsigned distance = 300;
        first.insert(first.end(), {0x90, u8((((distance - 1) >> 8) << shift) | lengthMask), u8(4),
                                   u8((distance - 1) & 0xFF)});
        for (unsigned i = 0; i < lengthMask + 4 + 3; ++i) {
            const size_t at = expected.size();
            expected.push_back(at >= distance ? expected[at - distance] : 0);
        }
        // The farthest reach of this factor.
        const unsigned far = maxHigh * 256 + 256;
        first.insert(first.end(), {0x90, u8(maxHigh << shift | 1), 0xFF});
        for (int i = 0; i < 4; ++i) {
            const size_t at = expected.size();
            expected.push_back(at >= far ? expected[at - far] : 0);
        }
        first.push_back('z');
        expected.push_back('z');
        Bytes out(expected.size(), 0xEE);
        EXPECT_TRUE(Expand(Reduce(NoFollowers(), first), out, factor));
        EXPECT_EQ(out, expected);
    }
}

TEST(Reduce, MatchCopiesOverlapping) {
    const Bytes first = {'x', 'y', 0x90, 0x05, 0x01};  // 8 bytes from 2 back
    Bytes out(10);
    EXPECT_TRUE(Expand(Reduce(NoFollowers(), first), out, 0));
    EXPECT_EQ(out, ToBytes("xyxyxyxyxy"));
}

TEST(Reduce, StopsWhenTheOutputIsFull) {
    // Trailing padding bits that would decode to a follower are never read.
    std::vector<Bytes> followers = NoFollowers();
    followers['a'] = {'a', 'b'};
    Bytes stream = Reduce(followers, ToBytes("ab"));
    stream.push_back(0);
    Bytes out(2);
    EXPECT_TRUE(Expand(stream, out, 0));
    EXPECT_EQ(out, ToBytes("ab"));
}

TEST(Reduce, Failures) {
    Bytes out(16);
    const Bytes good = Reduce(NoFollowers(), ToBytes("0123456789abcdef"));
    EXPECT_TRUE(Expand(good, out, 0));
    // Unknown factor.
    EXPECT_FALSE(Expand(good, out, 4));
    EXPECT_FALSE(Expand(good, out, -1));
    // Truncated inside the follower sets.
    EXPECT_FALSE(Expand(Bytes(good.begin(), good.begin() + 100), out, 0));
    // A set of more than 32 followers.
    ZipBitWriter tooMany;
    tooMany.Put(33, 6);
    EXPECT_FALSE(Expand(tooMany.bytes, out, 0));
    // A follower index beyond the set.
    std::vector<Bytes> followers = NoFollowers();
    followers[0] = {'a', 'b', 'c'};
    ZipBitWriter badIndex;
    for (int j = 255; j >= 0; --j) {
        badIndex.Put(unsigned(followers[size_t(j)].size()), 6);
        for (u8 b : followers[size_t(j)]) badIndex.Put(b, 8);
    }
    badIndex.Put(0, 1);
    badIndex.Put(3, 2);
    badIndex.Put(0, 8);
    EXPECT_FALSE(Expand(badIndex.bytes, out, 0));
    // A literal that does not fit is never reached; a match that does not fit fails.
    Bytes small(3);
    EXPECT_FALSE(Expand(Reduce(NoFollowers(), {'a', 0x90, 0x01, 0x00}), small, 0));
    // The input ends inside an escape sequence.
    EXPECT_FALSE(Expand(Reduce(NoFollowers(), {'a', 0x90}), out, 0));
    EXPECT_FALSE(Expand(Reduce(NoFollowers(), {'a', 0x90, 0x7F, 0x01}), out, 0));
    // The input ends inside a code (a flag bit with no byte after it).
    followers = NoFollowers();
    followers['a'] = {'b'};
    ZipBitWriter flagOnly;
    for (int j = 255; j >= 0; --j) {
        flagOnly.Put(unsigned(followers[size_t(j)].size()), 6);
        for (u8 b : followers[size_t(j)]) flagOnly.Put(b, 8);
    }
    flagOnly.Put('a', 8);
    flagOnly.Put(1, 1);
    flagOnly.Put(0x3, 2);  // fewer than the 8 bits of the flagged literal
    EXPECT_FALSE(Expand(flagOnly.bytes, out, 0));
}

TEST(Reduce, InputEndingEarlyFails) {
    Bytes out(8, 0xEE);
    EXPECT_FALSE(Expand(Reduce(NoFollowers(), ToBytes("abc")), out, 2));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), ToBytes("abc"));
    EXPECT_TRUE(ExpandReduced(nullptr, 0, nullptr, 0, {}, 0));
}

// ---------------------------------------------------------------------------------------
// Inflate

Bytes Deflate(const Bytes& data, int level, int strategy) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy), Z_OK);
    Bytes out(deflateBound(&z, uLong(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// One stored block: header bits, then LEN and NLEN, then the bytes.
Bytes StoredBlock(const Bytes& data, bool final, u16 nlenXor = 0xFFFF) {
    const u16 len = u16(data.size()), nlen = u16(len ^ nlenXor);
    Bytes out = {u8(final ? 1 : 0), u8(len), u8(len >> 8), u8(nlen), u8(nlen >> 8)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bool RunInflate(const Bytes& stream, Bytes& out, const DecompressProgress& progress = {}) {
    return Inflate(stream.data(), stream.size(), out.data(), out.size(), progress);
}

TEST(Inflate, OneFinalStoredBlock) {
    LogCapture log;
    const Bytes data = ToBytes("stored member");
    Bytes out(data.size());
    EXPECT_TRUE(RunInflate(StoredBlock(data, true), out));
    EXPECT_EQ(out, data);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Stored"});
}

TEST(Inflate, CompressedBlocksDecode) {
    const Bytes text = SampleText(100000);
    struct Case {
        const char* name;
        int strategy;
        const char* firstLine;
    } cases[] = {{"fixed", Z_FIXED, "Fixed Huffman"}, {"dynamic", Z_DEFAULT_STRATEGY, "Dynamic Huffman"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        int blocks = 0;
        Bytes out(text.size());
        EXPECT_TRUE(RunInflate(Deflate(text, 9, c.strategy), out, [&] {
            ++blocks;
            return true;
        }));
        EXPECT_EQ(out, text);
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.front(), c.firstLine);
        EXPECT_EQ(int(log.lines.size()), blocks);
    }
}

// Appends zlib's blocks for `data`, made with the strategy and ended by a sync flush (which
// adds an empty stored block so that the stream is byte-aligned again).
void AppendFlushed(z_stream& z, Bytes& stream, const Bytes& data, int strategy) {
    EXPECT_EQ(deflateParams(&z, 9, strategy), Z_OK);
    Bytes out(deflateBound(&z, uLong(data.size())) + 64);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
    stream.insert(stream.end(), out.begin(), out.end() - z.avail_out);
}

TEST(Inflate, MixedBlocksEachLoggedAndReported) {
    const Bytes first = ToBytes("stored part ");
    const Bytes second = ToBytes("fixed part, fixed part, fixed part ");
    const Bytes third = SampleText(5000);
    Bytes stream = StoredBlock(first, false);
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    AppendFlushed(z, stream, second, Z_FIXED);
    AppendFlushed(z, stream, third, Z_DEFAULT_STRATEGY);
    deflateEnd(&z);
    const Bytes last = StoredBlock(ToBytes("end"), true);
    stream.insert(stream.end(), last.begin(), last.end());

    Bytes expected = first;
    for (const Bytes* part : {&second, &third}) expected.insert(expected.end(), part->begin(), part->end());
    expected.insert(expected.end(), {'e', 'n', 'd'});
    LogCapture log;
    int blocks = 0;
    Bytes out(expected.size());
    EXPECT_TRUE(RunInflate(stream, out, [&] {
        ++blocks;
        return true;
    }));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Stored", "Fixed Huffman", "Stored", "Dynamic Huffman",
                                                    "Stored", "Stored"}));
    EXPECT_EQ(blocks, 6);
}

TEST(Inflate, Failures) {
    const Bytes data = ToBytes("0123456789");
    Bytes out(data.size());
    // NLEN not the complement of LEN.
    EXPECT_FALSE(RunInflate(StoredBlock(data, true, 0xFFFE), out));
    // Reserved block type 3.
    EXPECT_FALSE(RunInflate({0x07, 0x00, 0x00}, out));
    // Stored bytes beyond the input.
    Bytes cut = StoredBlock(data, true);
    cut.pop_back();
    EXPECT_FALSE(RunInflate(cut, out));
    // A compressed stream cut short.
    const Bytes text = SampleText(5000);
    Bytes deflated = Deflate(text, 9, Z_DEFAULT_STRATEGY);
    deflated.resize(deflated.size() / 2);
    Bytes textOut(text.size());
    EXPECT_FALSE(RunInflate(deflated, textOut));
    // No final block.
    EXPECT_FALSE(RunInflate(StoredBlock(data, false), out));
    // More bytes than the output holds, and fewer.
    Bytes smaller(data.size() - 1), larger(data.size() + 1);
    EXPECT_FALSE(RunInflate(StoredBlock(data, true), smaller));
    EXPECT_FALSE(RunInflate(StoredBlock(data, true), larger));
    const Bytes deflatedText = Deflate(text, 9, Z_DEFAULT_STRATEGY);
    Bytes textSmaller(text.size() - 1), textLarger(text.size() + 1);
    EXPECT_FALSE(RunInflate(deflatedText, textSmaller));
    EXPECT_FALSE(RunInflate(deflatedText, textLarger));
}

TEST(Inflate, EmptyInputAndEmptyOutput) {
    Bytes none, five(5, 0xEE);
    EXPECT_TRUE(RunInflate({}, none));
    EXPECT_FALSE(RunInflate({}, five));
    EXPECT_TRUE(RunInflate(StoredBlock({}, true), none));
    // The output is zero-filled before decoding starts.
    EXPECT_FALSE(RunInflate(StoredBlock(ToBytes("ab"), true), five));
    EXPECT_EQ(five, Bytes({'a', 'b', 0, 0, 0}));
}

TEST(Inflate, BytesAfterTheFinalBlockAreIgnored) {
    const Bytes data = ToBytes("final");
    Bytes stream = StoredBlock(data, true);
    stream.insert(stream.end(), {0xDE, 0xAD});
    Bytes out(data.size());
    EXPECT_TRUE(RunInflate(stream, out));
    EXPECT_EQ(out, data);
}

// ---------------------------------------------------------------------------------------
// Every method stops when progress says so.

TEST(Decompressors, ProgressReturningFalseFails) {
    const Bytes data = SampleText(10000);
    const auto refuse = [] { return false; };
    Bytes out(data.size());

    const Bytes lzhuf = EncodeLzhuf(data.data(), data.size());
    EXPECT_TRUE(DecodeLzhuf(lzhuf.data(), lzhuf.size(), out.data(), out.size(), [] { return true; }));
    EXPECT_FALSE(DecodeLzhuf(lzhuf.data(), lzhuf.size(), out.data(), out.size(), refuse));

    const Bytes reduced = Reduce(NoFollowers(), data);
    for (int factor = 0; factor < 4; ++factor) {
        EXPECT_TRUE(ExpandReduced(reduced.data(), reduced.size(), out.data(), out.size(),
                                  [] { return true; }, factor));
        EXPECT_FALSE(ExpandReduced(reduced.data(), reduced.size(), out.data(), out.size(), refuse, factor));
    }

    for (const Bytes& deflated : {Deflate(data, 9, Z_DEFAULT_STRATEGY), Deflate(data, 0, Z_DEFAULT_STRATEGY)}) {
        EXPECT_TRUE(Inflate(deflated.data(), deflated.size(), out.data(), out.size(), [] { return true; }));
        EXPECT_FALSE(Inflate(deflated.data(), deflated.size(), out.data(), out.size(), refuse));
    }
}

// The archive refuses an unpacked size beyond each method's bound before allocating: the
// best compression each method can reach must stay within it.
TEST(Decompressors, BestCompressionStaysWithinTheBound) {
    const Bytes zeros(1000000, 0);
    const Bytes lzhuf = EncodeLzhuf(zeros.data(), zeros.size());
    EXPECT_LE(zeros.size(), MaxLzhufOutput(lzhuf.size()));
    const Bytes deflated = Deflate(zeros, 9, Z_DEFAULT_STRATEGY);
    EXPECT_LE(zeros.size(), MaxInflateOutput(deflated.size()));
    EXPECT_GT(zeros.size(), MaxInflateOutput(deflated.size()) * 95 / 100) << "zlib comes within 5 %";

    // Reduce: the longest match again and again, each first-stage byte the one follower of
    // the one before it (two bits).
    for (int factor = 0; factor < 4; ++factor) {
        const u8 lengthByte = u8(0x7F >> factor);
        std::vector<Bytes> followers = NoFollowers();
        followers[0x90] = {lengthByte};
        followers[lengthByte] = {0xFF};
        followers[0xFF] = {0x00};
        followers[0x00] = {0x90};
        Bytes first = {0x00};
        for (int i = 0; i < 1000; ++i) first.insert(first.end(), {0x90, lengthByte, 0xFF, 0x00});
        const Bytes stream = Reduce(followers, first);
        Bytes out(1 + 1000 * (size_t(lengthByte) + 258));
        EXPECT_TRUE(Expand(stream, out, factor));
        EXPECT_LE(out.size(), MaxReducedOutput(stream.size(), factor)) << factor;
        EXPECT_GT(out.size(), MaxReducedOutput(stream.size(), factor) * 99 / 100) << factor;
    }
}

}  // namespace
