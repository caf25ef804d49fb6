#include "platform/audio_wav.h"

#include <algorithm>

namespace platform {

namespace {
constexpr u32 kHeaderBytes = 44;
constexpr u32 kBytesPerFrame = 4;  // 2 channels x 16 bits
// The RIFF size field counts everything after its own 8 bytes and must fit 32 bits.
constexpr u64 kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

void Put16(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
void Put32(u8* p, u32 v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}
}  // namespace

std::unique_ptr<WavWriter> WavWriter::Create(const std::string& path, u32 rate) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return nullptr;
    std::unique_ptr<WavWriter> writer(new WavWriter(file));
    writer->rate_ = rate;
    if (!writer->WriteHeader(rate, 0)) return nullptr;
    return writer;
}

WavWriter::~WavWriter() { Close(); }

bool WavWriter::WriteHeader(u32 rate, u32 dataBytes) {
    u8 h[kHeaderBytes];
    std::copy_n("RIFF", 4, h);
    Put32(h + 4, kHeaderBytes - 8 + dataBytes);
    std::copy_n("WAVEfmt ", 8, h + 8);
    Put32(h + 16, 16);              // fmt chunk size
    Put16(h + 20, 1);               // PCM
    Put16(h + 22, 2);               // channels
    Put32(h + 24, rate);
    Put32(h + 28, rate * kBytesPerFrame);
    Put16(h + 32, kBytesPerFrame);  // block align
    Put16(h + 34, 16);              // bits per value
    std::copy_n("data", 4, h + 36);
    Put32(h + 40, dataBytes);
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h)
        ok_ = false;
    return ok_;
}

bool WavWriter::Write(const i16* values, size_t frames) {
    if (!file_ || !ok_) return false;
    if ((frames_ + frames) * kBytesPerFrame > kMaxDataBytes) {
        ok_ = false;
        return false;
    }
    u8 bytes[4096];
    size_t values_left = frames * 2;
    while (values_left > 0) {
        size_t n = std::min(values_left, sizeof bytes / 2);
        for (size_t i = 0; i < n; ++i) Put16(bytes + 2 * i, u16(values[i]));
        if (std::fwrite(bytes, 2, n, file_) != n) {
            ok_ = false;
            return false;
        }
        values += n;
        values_left -= n;
    }
    frames_ += frames;
    return true;
}

bool WavWriter::Close() {
    if (!file_) return ok_;
    WriteHeader(rate_, u32(frames_ * kBytesPerFrame));
    if (std::fclose(file_) != 0) ok_ = false;
    file_ = nullptr;
    return ok_;
}

}  // namespace platform
