// Reduce (PKZIP methods 2 to 5): bytes coded against follower sets of the previous byte,
// then an escape stage (0x90) that expands literal 0x90s and back references.
#include <array>
#include <bit>

#include "molt/decompress.h"

namespace {

constexpr unsigned kEscape = 0x90;
constexpr unsigned kMaxFollowers = 32;

// Bits taken from the least significant end of each byte, as everywhere in ZIP.
class BitReader {
public:
    BitReader(const u8* input, size_t length) : next_(input), end_(input + length) {}

    // False when the input ends before n bits.
    bool Read(unsigned n, unsigned& value) {
        while (count_ < n) {
            if (next_ == end_) return false;
            bits_ |= u32(*next_++) << count_;
            count_ += 8;
        }
        value = bits_ & ((1u << n) - 1);
        bits_ >>= n;
        count_ -= n;
        return true;
    }

private:
    const u8* next_;
    const u8* end_;
    u32 bits_ = 0;
    unsigned count_ = 0;
};

struct FollowerSet {
    unsigned count = 0;
    unsigned indexBits = 0;  // width of an index into the set
    std::array<u8, kMaxFollowers> bytes{};
};

}  // namespace

bool ExpandReduced(const u8* input, size_t inputLength, u8* output, size_t outputLength,
                   const DecompressProgress& progress, int factorIndex) {
    if (factorIndex < 0 || factorIndex > 3) return false;
    if (outputLength == 0) return true;
    // Per compression factor 1 to 4: the low bits of the escape value hold the length.
    const unsigned lengthMask = 0x7Fu >> factorIndex;
    const unsigned distanceShift = 7u - unsigned(factorIndex);

    BitReader in(input, inputLength);
    std::array<FollowerSet, 256> sets;
    for (int j = 255; j >= 0; --j) {
        FollowerSet& set = sets[size_t(j)];
        if (!in.Read(6, set.count) || set.count > kMaxFollowers) return false;
        // A set of one still spends one bit on its index.
        set.indexBits = set.count <= 1 ? 1 : unsigned(std::bit_width(set.count - 1));
        for (unsigned i = 0; i < set.count; ++i) {
            unsigned byte;
            if (!in.Read(8, byte)) return false;
            set.bytes[i] = u8(byte);
        }
    }

    enum class State { Plain, Escaped, LongLength, Distance };
    State state = State::Plain;
    unsigned last = 0, escape = 0, length = 0;
    size_t out = 0;
    while (out < outputLength) {
        // First stage: the next byte from the follower set of the previous one.
        const FollowerSet& set = sets[last];
        unsigned flag = 1, c;
        if (set.count > 0 && !in.Read(1, flag)) return false;
        if (flag) {
            if (!in.Read(8, c)) return false;
        } else {
            if (!in.Read(set.indexBits, c) || c >= set.count) return false;
            c = set.bytes[c];
        }
        last = c;

        // Second stage: expand the escapes.
        switch (state) {
        case State::Plain:
            if (c == kEscape) {
                state = State::Escaped;
            } else {
                output[out++] = u8(c);
            }
            break;
        case State::Escaped:
            if (c == 0) {
                output[out++] = u8(kEscape);
                state = State::Plain;
            } else {
                escape = c;
                length = c & lengthMask;
                state = length == lengthMask ? State::LongLength : State::Distance;
            }
            break;
        case State::LongLength:
            length += c;
            state = State::Distance;
            break;
        case State::Distance: {
            const size_t distance = size_t(escape >> distanceShift) * 256 + c + 1;
            const size_t count = length + 3;
            if (count > outputLength - out) return false;
            for (const size_t stop = out + count; out < stop; ++out)
                output[out] = out >= distance ? output[out - distance] : 0;
            state = State::Plain;
            break;
        }
        }
        if (progress && !progress()) return false;
    }
    return true;
}
