/*
 * Writes the WAV as a 44-byte header followed by little-endian 16-bit stereo data. The header is
 * rewritten at Create, whenever at least rate frames have been added since the last rewrite, and
 * at Close. ok_ marks write errors and full_ marks the size limit, kept apart so that a full file
 * still closes successfully; Fail records only the first error.
 */
#include "platform/audio_wav.h"

#include <algorithm>

namespace platform {

namespace {
constexpr u32 kHeaderBytes = 44;
constexpr u32 kBytesPerFrame = 4;  // 2 channels x 16 bits

// Writes little-endian whatever the host's order, as RIFF requires; Put32 writes the low half
// first.
void Put16(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
void Put32(u8* p, u32 v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}
}  // namespace

std::unique_ptr<WavWriter> WavWriter::Create(const std::string& path, u32 rate, u64 maxDataBytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return nullptr;
    // If the first header cannot be written, the unique_ptr destroys the writer and its destructor
    // closes the file.
    std::unique_ptr<WavWriter> writer(new WavWriter(file, path, rate, std::min(maxDataBytes, kMaxDataBytes)));
    if (!writer->WriteHeader()) return nullptr;
    return writer;
}

WavWriter::~WavWriter() { Close(); }

// The first message wins: after a write error, or after full_ set the "is full" message, later
// failures leave error_ unchanged. Returns false so that callers can simply return Fail(...).
bool WavWriter::Fail(std::string why) {
    if (ok_ && !full_) error_ = std::move(why);
    ok_ = false;
    return false;
}

// Writes the header for the frames so far and returns to the end. The seek writes out the
// data buffered before it, so the header never counts bytes the file does not hold yet.
bool WavWriter::WriteHeader() {
    // frames_ * 4 fits in u32 because Write never goes past maxDataBytes_, which is at most
    // kMaxDataBytes. For example, 44100 frames give dataBytes 176400 and a RIFF size of 176436.
    const u32 dataBytes = u32(frames_ * kBytesPerFrame);
    u8 h[kHeaderBytes];
    std::copy_n("RIFF", 4, h);
    Put32(h + 4, kHeaderBytes - 8 + dataBytes);
    std::copy_n("WAVEfmt ", 8, h + 8);
    Put32(h + 16, 16);              // fmt chunk size
    Put16(h + 20, 1);               // PCM
    Put16(h + 22, 2);               // channels
    Put32(h + 24, rate_);
    Put32(h + 28, rate_ * kBytesPerFrame);
    Put16(h + 32, kBytesPerFrame);  // block align
    Put16(h + 34, 16);              // bits per value
    std::copy_n("data", 4, h + 36);
    Put32(h + 40, dataBytes);
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h ||
        std::fseek(file_, 0, SEEK_END) != 0 || std::fflush(file_) != 0)
        return Fail("cannot write " + path_);
    headerFrames_ = frames_;
    return true;
}

bool WavWriter::Write(const i16* values, size_t frames) {
    if (!file_ || !ok_ || full_) return false;
    // The check comes before any bytes are written, so a call that would cross the limit writes
    // none of its frames. full_ leaves ok_ set, so Close still reports success.
    if ((frames_ + frames) * kBytesPerFrame > maxDataBytes_) {
        full_ = true;
        error_ = path_ + " is full: a WAV file holds at most 4 GiB of sound";
        return false;
    }
    // Each fwrite sends 2048 values. The u16 cast keeps the two's complement bit pattern of
    // negative values.
    u8 bytes[4096];
    size_t values_left = frames * 2;
    while (values_left > 0) {
        size_t n = std::min(values_left, sizeof bytes / 2);
        for (size_t i = 0; i < n; ++i) Put16(bytes + 2 * i, u16(values[i]));
        if (std::fwrite(bytes, 2, n, file_) != n) return Fail("cannot write " + path_);
        values += n;
        values_left -= n;
    }
    frames_ += frames;
    // At 44100 Hz this rewrites the header about once per second of sound.
    if (frames_ - headerFrames_ >= rate_) return WriteHeader();
    return true;
}

bool WavWriter::Close() {
    // A second Close, or the destructor after Close, returns the earlier result.
    if (!file_) return ok_;
    // The result is not checked here, but a failure goes through Fail, which clears the ok_
    // returned below.
    WriteHeader();
    if (std::fclose(file_) != 0) Fail("cannot write " + path_);
    file_ = nullptr;
    return ok_;
}

}  // namespace platform
