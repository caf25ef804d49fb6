// Writes a 16-bit stereo PCM WAV file; the header's sizes are filled in at Close.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "base/types.h"

namespace platform {

class WavWriter {
public:
    // Creates the file with a provisional header. Null when it cannot be created.
    static std::unique_ptr<WavWriter> Create(const std::string& path, u32 rate);
    ~WavWriter();  // closes (and completes) the file if Close was not called
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends frames (2 values each). False on a write error or when the file would pass the
    // format's 4 GiB limit; nothing more is written then.
    bool Write(const i16* values, size_t frames);
    // Writes the final sizes into the header and closes. False on any write error so far.
    bool Close();
    u64 frames() const { return frames_; }

private:
    WavWriter(std::FILE* file) : file_(file) {}
    bool WriteHeader(u32 rate, u32 dataBytes);

    std::FILE* file_;
    u32 rate_ = 0;
    u64 frames_ = 0;
    bool ok_ = true;
};

}  // namespace platform
