/*
 * Names and counts the PNG frames that a capture run writes into its folder.
 */
#include "captures.h"

#include <cstdio>

std::string CaptureFrameName(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    return name;
}

size_t CapturedFrames(const std::filesystem::path& folder) {
    size_t n = 0;
    // Only files ending in .png are counted.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.path().extension() == ".png";
    return n;
}
