// Writes a 16-bit stereo PCM WAV file. The header's sizes follow the data at least once a
// second of sound, so a run that is killed leaves a file that players read up to there.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "base/types.h"

namespace platform {

class WavWriter {
public:
    // The most sound bytes a WAV file holds: its RIFF size field counts everything after its
    // own 8 bytes in 32 bits.
    static constexpr u64 kMaxDataBytes = 0xFFFFFFFFull - (44 - 8);

    // Creates the file with a header for no sound yet; maxDataBytes (at most kMaxDataBytes)
    // is where it stops taking sound. Null when the file cannot be created.
    static std::unique_ptr<WavWriter> Create(const std::string& path, u32 rate, u64 maxDataBytes = kMaxDataBytes);
    ~WavWriter();  // closes (and completes) the file if Close was not called
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends frames (2 values each). False on a write error or when the frames would pass
    // the size limit, with the reason in error(); nothing more is written then.
    bool Write(const i16* values, size_t frames);
    // Writes the final sizes into the header and closes. False on any write error so far (a
    // full file is complete).
    bool Close();
    u64 frames() const { return frames_; }
    const std::string& error() const { return error_; }

private:
    WavWriter(std::FILE* file, std::string path, u32 rate, u64 maxDataBytes)
        : file_(file), path_(std::move(path)), rate_(rate), maxDataBytes_(maxDataBytes) {}
    bool WriteHeader();
    bool Fail(std::string why);

    std::FILE* file_;
    std::string path_;
    u32 rate_;
    u64 maxDataBytes_;
    u64 frames_ = 0;
    u64 headerFrames_ = 0;  // the frames the header counts
    bool ok_ = true;     // no write error
    bool full_ = false;  // the size limit was reached
    std::string error_;
};

}  // namespace platform
