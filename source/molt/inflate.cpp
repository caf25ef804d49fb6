// DEFLATE members through zlib's raw inflate, one block at a time so that each block's type
// can be logged and progress reported between blocks.
#include <zlib.h>

#include <algorithm>

#include "base/logbook.h"
#include "molt/decompress.h"

namespace {

// Logs the type of the block whose 3-bit header starts at bit `bit` of the input (bits are
// numbered from the least significant end of each byte); nothing when it lies past the end.
void LogBlockType(const u8* input, size_t inputLength, size_t bit) {
    unsigned header = 0;
    for (unsigned i = 0; i < 3; ++i, ++bit) {
        if (bit / 8 >= inputLength) return;
        header |= unsigned(input[bit / 8] >> (bit % 8) & 1) << i;
    }
    switch (header >> 1) {
    case 0: LogWrite("Stored"); break;
    case 1: LogWrite("Fixed Huffman"); break;
    case 2: LogWrite("Dynamic Huffman"); break;
    default: break;  // reserved: zlib rejects it
    }
}

class RawInflater {
public:
    RawInflater() { ok_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
    ~RawInflater() {
        if (ok_) inflateEnd(&stream_);
    }
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;

    bool ok() const { return ok_; }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_{};
    bool ok_ = false;
};

}  // namespace

bool Inflate(const u8* input, size_t inputLength, u8* output, size_t outputLength,
             const DecompressProgress& progress) {
    if (inputLength == 0) return outputLength == 0;
    std::fill(output, output + outputLength, u8(0));
    if (inputLength > uInt(-1) || outputLength > uInt(-1)) return false;

    RawInflater inflater;
    if (!inflater.ok()) return false;
    z_stream& z = inflater.stream();
    u8 spare = 0;  // zlib wants an output pointer even for an empty block
    z.next_in = const_cast<Bytef*>(input);
    z.avail_in = uInt(inputLength);
    z.next_out = outputLength > 0 ? output : &spare;
    z.avail_out = uInt(outputLength);

    LogBlockType(input, inputLength, 0);
    for (;;) {
        // Runs to the end of the current block (or stops short: truncated, corrupt, full).
        const int result = inflate(&z, Z_BLOCK);
        if (result == Z_STREAM_END) return z.avail_out == 0;
        if (result != Z_OK) return false;
        if (!(z.data_type & 128)) return false;  // no progress to a block boundary possible
        if (progress && !progress()) return false;
        if (!(z.data_type & 64)) {
            const size_t consumed = inputLength - z.avail_in;
            LogBlockType(input, inputLength, consumed * 8 - unsigned(z.data_type & 7));
        }
    }
}
