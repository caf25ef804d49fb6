// Decompressors of archive members. Each fills an output block allocated by the caller
// with exactly the member's unpacked size, never reads past the stored bytes and never
// writes past the output; running out of either fails.
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

#include "base/types.h"

// Called after each unit of work; returning false stops the decompressor with failure.
using DecompressProgress = std::function<bool()>;

// LZHUF (method 11): LZSS with adaptive Huffman coding, 4096-byte ring buffer.
bool DecodeLzhuf(const u8* input, size_t inputLength, u8* output, size_t outputLength,
                 const DecompressProgress& progress = {});
// Our encoder for the archive tool; its output decodes with DecodeLzhuf.
std::vector<u8> EncodeLzhuf(const u8* input, size_t length);

// Reduce (methods 2 to 5), factorIndex = method - 2 (compression factor 1 to 4).
bool ExpandReduced(const u8* input, size_t inputLength, u8* output, size_t outputLength,
                   const DecompressProgress& progress, int factorIndex);

// DEFLATE (method 10), stored and compressed blocks.
bool Inflate(const u8* input, size_t inputLength, u8* output, size_t outputLength,
             const DecompressProgress& progress = {});
