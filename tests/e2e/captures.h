// What a run with --capture leaves behind.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

// The file name of frame n: frame-000000.png, ...
std::string CaptureFrameName(int frame);
// The number of frames in a capture folder.
size_t CapturedFrames(const std::filesystem::path& folder);
