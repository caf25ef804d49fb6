// Reduce expander on arbitrary streams, within its output bound. Input: 2 bytes of output
// length (little-endian), 1 byte whose low two bits choose the compression factor, then the
// stream.
#include <cstdlib>
#include <vector>

#include "molt/decompress.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size < 3) return 0;
    const size_t length = size_t(data[0]) | size_t(data[1]) << 8;
    const int factorIndex = data[2] & 3;
    std::vector<u8> output(length);
    size_t calls = 0;
    // The archive refuses unpacked sizes beyond the bound: no stream may expand to more.
    if (ExpandReduced(data + 3, size - 3, output.data(), output.size(), [&] { return ++calls < 1000000; },
                      factorIndex) &&
        length > MaxReducedOutput(size - 3, factorIndex))
        std::abort();
    return 0;
}
