// Frame capture: PNG files of 16-bit frames, and videos encoded by the ffmpeg program.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/types.h"
#include "platform/frame.h"

namespace platform {

// The frame as 8-bit RGB, rows top to bottom (channels widened by bit replication).
std::vector<u8> FrameToRgb24(const FrameView& frame);

// Writes the frame as an 8-bit RGB PNG; false when the file cannot be written.
bool WritePng(const FrameView& frame, const std::string& path);

// True when the ffmpeg program can be started.
bool FfmpegAvailable();

// Where captured frames go: one sink per capture, chosen at start.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Takes the frame numbered `number` (0 at the first frame turn). False, with the reason in
    // *error, when the sink can take no more frames.
    virtual bool Add(const FrameView& frame, long number, std::string* error) = 0;
    // Completes the capture; false, with the reason in *error, when it could not be completed.
    virtual bool Finish(std::string* error) = 0;
};

// frame-NNNNNN.png files in `directory`, which is created; null, with the reason in *error,
// when it cannot be.
std::unique_ptr<FrameSink> OpenPngSink(const std::string& directory, std::string* error);

// A video encoded by ffmpeg (started with fork/exec, never through a shell) from raw frames on
// a pipe. ffmpeg starts with the first frame, whose size the video keeps. Finish muxes in the
// sound of the WAV file `wavPath` (empty: none), which must be complete by then.
std::unique_ptr<FrameSink> OpenVideoSink(const std::string& path, long fpsNum, long fpsDen,
                                         const std::string& wavPath);

}  // namespace platform
