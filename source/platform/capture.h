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

// Raw RGB frames piped into ffmpeg (started with fork/exec, never through a shell); at
// Finish the audio of a WAV file is muxed in.
class VideoWriter {
public:
    VideoWriter() = default;
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    bool Start(const std::string& path, int width, int height, long fpsNum, long fpsDen);
    bool AddFrame(const FrameView& frame);
    // Ends the video stream and muxes the WAV in (an empty name: no audio).
    bool Finish(const std::string& wavPath);

private:
    std::string path_, videoOnly_;
    int width_ = 0, height_ = 0;
    int pipe_ = -1;
    int pid_ = -1;
};

}  // namespace platform
