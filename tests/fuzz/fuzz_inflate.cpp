// DEFLATE decoder on arbitrary streams, within its output bound.
// Input: 2 bytes of output length (little-endian), then the stream.
#include <cstdlib>
#include <vector>

#include "molt/decompress.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size < 2) return 0;
    const size_t length = size_t(data[0]) | size_t(data[1]) << 8;
    std::vector<u8> output(length);
    size_t calls = 0;
    // The archive refuses unpacked sizes beyond the bound: no stream may inflate to more.
    if (Inflate(data + 2, size - 2, output.data(), output.size(), [&] { return ++calls < 1000; }) &&
        length > MaxInflateOutput(size - 2))
        std::abort();
    return 0;
}
