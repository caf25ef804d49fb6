// LZHUF: LZSS over a 4096-byte ring buffer whose symbols (literals and match lengths) are
// coded with an adaptive Huffman tree; match positions use a fixed prefix code for the upper
// 6 bits followed by 6 plain bits.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "molt/decompress.h"

namespace {

constexpr unsigned kRingSize = 4096;      // N
constexpr unsigned kMaxMatch = 60;        // F
constexpr unsigned kThreshold = 2;        // matches are longer than this
constexpr unsigned kSymbols = 256 - kThreshold + kMaxMatch;  // 314
constexpr unsigned kNodes = kSymbols * 2 - 1;                // 627
constexpr unsigned kRoot = kNodes - 1;                       // 626
constexpr unsigned kMaxFreq = 0x8000;
constexpr unsigned kPrefill = kRingSize - kMaxMatch;         // 4036 spaces, write index starts here
constexpr size_t kProgressBytes = 4096;

// The fixed code of the upper 6 bits of a match position: how many of the 64 values get a
// code of 3, 4, 5, 6, 7 and 8 bits; codes are handed out in order, shortest first.
constexpr std::array<unsigned, 6> kPositionCodeCounts = {1, 3, 8, 12, 24, 16};

struct PositionTables {
    std::array<u8, 64> code{};     // code of each upper value, left-aligned in a byte
    std::array<u8, 64> length{};   // its length in bits
    std::array<u8, 256> decode{};  // upper value for every byte that starts with its code
};

constexpr PositionTables MakePositionTables() {
    PositionTables t;
    unsigned next = 0, value = 0;
    for (unsigned i = 0; i < kPositionCodeCounts.size(); ++i) {
        const unsigned bits = 3 + i, step = 1u << (8 - bits);
        for (unsigned k = 0; k < kPositionCodeCounts[i]; ++k, ++value, next += step) {
            t.code[value] = u8(next);
            t.length[value] = u8(bits);
            for (unsigned b = 0; b < step; ++b) t.decode[next + b] = u8(value);
        }
    }
    return t;
}

constexpr PositionTables kPosition = MakePositionTables();
static_assert(kPosition.code[24] == 0xC0 && kPosition.code[48] == 0xF0 && kPosition.code[63] == 0xFF);
static_assert(kPosition.decode[0x1F] == 0 && kPosition.decode[0x20] == 1 && kPosition.decode[0x8F] == 11 &&
              kPosition.decode[0xBF] == 23 && kPosition.decode[0xEF] == 47);

// The adaptive Huffman tree. Nodes are kept in order of rising frequency; node i's children
// are son[i] and son[i] + 1, a son of kNodes or more is the leaf of symbol son - kNodes.
// parent[kNodes + symbol] is the node of that symbol's leaf.
struct HuffmanTree {
    std::array<u16, kNodes + 1> freq;  // freq[kNodes] is a sentinel above every count
    std::array<u16, kNodes + kSymbols> parent;
    std::array<u16, kNodes> son;

    HuffmanTree() {
        for (unsigned i = 0; i < kSymbols; ++i) {
            freq[i] = 1;
            son[i] = u16(i + kNodes);
            parent[i + kNodes] = u16(i);
        }
        for (unsigned i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
            freq[j] = u16(freq[i] + freq[i + 1]);
            son[j] = u16(i);
            parent[i] = parent[i + 1] = u16(j);
        }
        freq[kNodes] = 0xFFFF;
        parent[kRoot] = 0;
    }

    // Halves every leaf count and builds the tree anew from the leaves.
    void Rebuild() {
        unsigned j = 0;
        for (unsigned i = 0; i < kNodes; ++i) {
            if (son[i] >= kNodes) {
                freq[j] = u16((freq[i] + 1) / 2);
                son[j] = son[i];
                ++j;
            }
        }
        for (unsigned i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
            const u16 f = u16(freq[i] + freq[i + 1]);
            unsigned k = n;
            while (f < freq[k - 1]) --k;
            std::memmove(&freq[k + 1], &freq[k], (n - k) * sizeof(u16));
            std::memmove(&son[k + 1], &son[k], (n - k) * sizeof(u16));
            freq[k] = f;
            son[k] = u16(i);
        }
        for (unsigned i = 0; i < kNodes; ++i) {
            const unsigned k = son[i];
            parent[k] = u16(i);
            if (k < kNodes) parent[k + 1] = u16(i);
        }
    }

    // Counts one more occurrence of the symbol, keeping the nodes ordered by frequency.
    void Update(unsigned symbol) {
        if (freq[kRoot] == kMaxFreq) Rebuild();
        unsigned c = parent[symbol + kNodes];
        do {
            const unsigned k = ++freq[c];
            if (k > freq[c + 1]) {
                // Swap with the last node of the old, now smaller, count.
                unsigned l = c + 1;
                while (k > freq[l + 1]) ++l;
                freq[c] = freq[l];
                freq[l] = u16(k);
                const unsigned i = son[c];
                parent[i] = u16(l);
                if (i < kNodes) parent[i + 1] = u16(l);
                const unsigned j = son[l];
                son[l] = u16(i);
                parent[j] = u16(c);
                if (j < kNodes) parent[j + 1] = u16(c);
                son[c] = u16(j);
                c = l;
            }
            c = parent[c];
        } while (c != 0);
    }
};

// Bits taken from the most significant end of each byte. Zero bytes past the end keep the
// refills simple; Overrun tells when any of them was taken as input.
class BitReader {
public:
    BitReader(const u8* input, size_t length) : next_(input), end_(input + length) {}

    // At least 57 bits are buffered afterwards.
    void Refill() {
        if (end_ - next_ >= 8) {
            u64 word = 0;
            for (int i = 0; i < 8; ++i) word = word << 8 | next_[i];
            bits_ |= word >> count_;
            next_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            u64 byte = 0;
            if (next_ < end_) byte = *next_++;
            else padding_ += 8;
            bits_ |= byte << (56 - count_);
            count_ += 8;
        }
    }
    unsigned Count() const { return count_; }
    // The padding sits at the bottom of the buffer: fewer bits left than padding means
    // some of it was consumed.
    bool Overrun() const { return padding_ > count_; }
    unsigned Peek(unsigned n) const { return unsigned(bits_ >> (64 - n)); }
    unsigned TopBit() const { return unsigned(bits_ >> 63); }
    void Skip(unsigned n) {
        bits_ <<= n;
        count_ -= n;
    }

private:
    using u64 = std::uint64_t;
    const u8* next_;
    const u8* end_;
    u64 bits_ = 0;  // left-aligned; bits below count_ are either zero or the next input bits
    unsigned count_ = 0;
    unsigned padding_ = 0;  // zero bits added past the end, counted from the top of the buffer
};

// MSB-first bit writer for the encoder.
class BitWriter {
public:
    // Appends the top `length` bits of code (the bits below them must be zero).
    void Put(u32 code, unsigned length) {
        bits_ |= (std::uint64_t(code) << 32) >> pending_;
        pending_ += length;
        while (pending_ >= 8) {
            out_.push_back(u8(bits_ >> 56));
            bits_ <<= 8;
            pending_ -= 8;
        }
    }
    // Pads the last byte with zero bits.
    std::vector<u8> Finish() {
        if (pending_ > 0) out_.push_back(u8(bits_ >> 56));
        return std::move(out_);
    }

private:
    std::vector<u8> out_;
    std::uint64_t bits_ = 0;  // left-aligned, fewer than 8 pending between calls
    unsigned pending_ = 0;
};

// The byte `distance` places before output position `at`; before the start of the output
// the ring buffer still holds its initial contents: spaces, and zeros in the last F slots
// that the decoder writes first.
inline u8 BeforeStart(size_t at, unsigned distance) {
    const long ring = long(kPrefill) + long(at) - long(distance);
    return ring >= 0 ? u8(' ') : u8(0);
}

struct Match {
    unsigned length = 0;
    unsigned distance = 0;
};

// Binary-tree match finder over the whole text: for each position, in order, it finds the
// longest earlier string within the ring buffer's reach and files the position into the tree
// of strings that share its first three bytes' hash.
class MatchFinder {
public:
    explicit MatchFinder(const std::vector<u8>& text)
        : text_(text), head_(kHashSize, kNil), tree_(2 * kCycle, kNil) {}

    Match Find(size_t pos) {
        Match best;
        const size_t left = text_.size() - pos;
        if (left <= kThreshold) return best;
        const unsigned maxLength = unsigned(std::min<size_t>(kMaxMatch, left));
        const u8* const cur = text_.data() + pos;
        const u32 hash = ((u32(cur[0]) << 16 | u32(cur[1]) << 8 | cur[2]) * 2654435761u) >> (32 - kHashBits);
        u32 candidate = head_[hash];
        head_[hash] = u32(pos);
        u32* smaller = &tree_[2 * (pos & (kCycle - 1))];
        u32* larger = smaller + 1;
        unsigned smallerLength = 0, largerLength = 0;
        for (unsigned depth = kMaxDepth;; --depth) {
            if (candidate == kNil || pos - candidate > kRingSize || depth == 0) {
                *smaller = *larger = kNil;
                break;
            }
            u32* const pair = &tree_[2 * (candidate & (kCycle - 1))];
            const u8* const old = text_.data() + candidate;
            unsigned len = std::min(smallerLength, largerLength);
            if (old[len] == cur[len]) {
                while (++len < maxLength && old[len] == cur[len]) {
                }
                if (len > best.length) {
                    best.length = len;
                    best.distance = unsigned(pos - candidate);
                }
                if (len == maxLength) {
                    *smaller = pair[0];
                    *larger = pair[1];
                    break;
                }
            }
            if (old[len] < cur[len]) {
                *smaller = candidate;
                smaller = pair + 1;
                candidate = *smaller;
                smallerLength = len;
            } else {
                *larger = candidate;
                larger = pair;
                candidate = *larger;
                largerLength = len;
            }
        }
        return best;
    }

private:
    static constexpr unsigned kHashBits = 16;
    static constexpr u32 kHashSize = 1u << kHashBits;
    static constexpr u32 kCycle = 2 * kRingSize;  // more than the reach, so live nodes survive
    static constexpr unsigned kMaxDepth = 64;
    static constexpr u32 kNil = 0xFFFFFFFF;

    const std::vector<u8>& text_;
    std::vector<u32> head_;
    std::vector<u32> tree_;  // per position: the subtrees of smaller and of larger strings
};

}  // namespace

bool DecodeLzhuf(const u8* input, size_t inputLength, u8* output, size_t outputLength,
                 const DecompressProgress& progress) {
    if (outputLength == 0) return true;
    HuffmanTree tree;
    BitReader in(input, inputLength);
    size_t out = 0;
    size_t nextProgress = kProgressBytes;
    while (out < outputLength) {
        if (in.Count() < 32) in.Refill();
        unsigned c = tree.son[kRoot];
        while (c < kNodes) {
            if (in.Count() == 0) in.Refill();
            c = tree.son[c + in.TopBit()];
            in.Skip(1);
        }
        c -= kNodes;
        tree.Update(c);
        if (c < 256) {
            output[out++] = u8(c);
        } else {
            if (in.Count() < 16) in.Refill();
            const unsigned prefix = in.Peek(8);
            const unsigned upper = kPosition.decode[prefix];
            const unsigned bits = kPosition.length[upper] + 6u;
            const unsigned position = upper << 6 | (in.Peek(bits) & 0x3F);
            in.Skip(bits);
            const unsigned length = c - 256 + kThreshold + 1;
            const unsigned distance = position + 1;
            if (length > outputLength - out) return false;
            if (distance <= out) {
                u8* dst = output + out;
                const u8* src = dst - distance;
                for (unsigned i = 0; i < length; ++i) dst[i] = src[i];
                out += length;
            } else {
                for (const size_t stop = out + length; out < stop; ++out)
                    output[out] = distance <= out ? output[out - distance] : BeforeStart(out, distance);
            }
        }
        if (in.Overrun()) return false;  // the input ran out before the output was full
        if (out >= nextProgress) {
            if (progress && !progress()) return false;
            nextProgress = out + kProgressBytes;
        }
    }
    return true;
}

std::vector<u8> EncodeLzhuf(const u8* input, size_t length) {
    // The text as the decoder sees it: the prefilled spaces, then the input.
    std::vector<u8> text(kPrefill + length);
    std::fill_n(text.begin(), kPrefill, u8(' '));
    if (length > 0) std::memcpy(text.data() + kPrefill, input, length);
    MatchFinder finder(text);
    for (size_t pos = kPrefill - kMaxMatch; pos < kPrefill; ++pos) finder.Find(pos);

    HuffmanTree tree;
    BitWriter out;
    const auto putSymbol = [&](unsigned symbol) {
        u32 code = 0;
        unsigned bits = 0;
        for (unsigned k = tree.parent[symbol + kNodes]; k != kRoot; k = tree.parent[k], ++bits)
            code = code >> 1 | u32(k & 1) << 31;
        out.Put(code, bits);
        tree.Update(symbol);
    };

    size_t pos = kPrefill;
    Match match = finder.Find(pos);
    while (pos < text.size()) {
        if (match.length <= kThreshold) {
            putSymbol(text[pos]);
            if (++pos < text.size()) match = finder.Find(pos);
            continue;
        }
        // One step of lazy evaluation: a longer match at the next byte wins over this one.
        const Match next = finder.Find(pos + 1);
        if (next.length > match.length) {
            putSymbol(text[pos]);
            ++pos;
            match = next;
            continue;
        }
        putSymbol(256 + match.length - kThreshold - 1);
        const unsigned position = match.distance - 1;
        const unsigned upper = position >> 6;
        out.Put(u32(kPosition.code[upper]) << 24, kPosition.length[upper]);
        out.Put(u32(position & 0x3F) << 26, 6);
        for (size_t skip = pos + 2; skip < pos + match.length; ++skip) finder.Find(skip);
        pos += match.length;
        if (pos < text.size()) match = finder.Find(pos);
    }
    return out.Finish();
}
