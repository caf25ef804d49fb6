// LZHUF decoder on arbitrary streams, within its output bound; the stream also round-trips
// through the encoder.
// Input: 2 bytes of output length (little-endian), then the stream.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "molt/decompress.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size < 2) return 0;
    const size_t length = size_t(data[0]) | size_t(data[1]) << 8;
    const u8* stream = data + 2;
    const size_t streamLength = size - 2;

    std::vector<u8> output(length);
    size_t calls = 0;
    // The archive refuses unpacked sizes beyond the bound: no stream may decode to more.
    if (DecodeLzhuf(stream, streamLength, output.data(), output.size(), [&] { return ++calls < 1000; }) &&
        length > MaxLzhufOutput(streamLength))
        std::abort();

    const std::vector<u8> packed = EncodeLzhuf(stream, streamLength);
    std::vector<u8> back(streamLength);
    if (!DecodeLzhuf(packed.data(), packed.size(), back.data(), back.size()) ||
        (streamLength > 0 && std::memcmp(back.data(), stream, streamLength) != 0))
        std::abort();
    return 0;
}
