// Decompressors of archive members. Each fills an output block allocated by the caller
// with exactly the member's unpacked size, never reads past the stored bytes and never
// writes past the output; running out of either fails. Since every output byte costs input
// bits, each method has a largest output for a given input, which the archive checks before
// it allocates the output.
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

#include "base/types.h"

// Called after each unit of work; returning false stops the decompressor with failure.
using DecompressProgress = std::function<bool()>;

// LZHUF (method 11): LZSS with adaptive Huffman coding, 4096-byte ring buffer.
// At best one bit (the one leaf the tree can hold at depth 1) plus 9 bits of position
// give a 60-byte match: 48 bytes per input byte.
constexpr u64 MaxLzhufOutput(u64 inputLength) { return inputLength * 48; }
bool DecodeLzhuf(const u8* input, size_t inputLength, u8* output, size_t outputLength,
                 const DecompressProgress& progress = {});
// Our encoder for the archive tool; its output decodes with DecodeLzhuf.
std::vector<u8> EncodeLzhuf(const u8* input, size_t length);

// Reduce (methods 2 to 5), factorIndex = method - 2 (compression factor 1 to 4).
// After the 192 bytes the 256 empty follower sets take at the least, the longest match
// (length field all ones plus 255, plus 3) takes four first-stage bytes of two bits each.
constexpr u64 MaxReducedOutput(u64 inputLength, int factorIndex) {
    return inputLength <= 192 ? 0 : (inputLength - 192) * ((0x7Fu >> factorIndex) + 258);
}
bool ExpandReduced(const u8* input, size_t inputLength, u8* output, size_t outputLength,
                   const DecompressProgress& progress, int factorIndex);

// DEFLATE (method 10), stored and compressed blocks.
// A 258-byte match costs at least a 1-bit length code and a 1-bit distance code.
constexpr u64 MaxInflateOutput(u64 inputLength) { return inputLength * 1032; }
bool Inflate(const u8* input, size_t inputLength, u8* output, size_t outputLength,
             const DecompressProgress& progress = {});
