// Operating-system services the player needs outside the window and the devices:
// local time, the executable's path, directory listing.
#pragma once
#include <ctime>
#include <string>
#include <vector>

namespace platform {

// The current local time. Tests replace the source to fix the date.
using LocalTimeSource = std::tm (*)();
std::tm LocalTimeNow();
void SetLocalTimeSource(LocalTimeSource source);  // nullptr: the C library's clock

// Full path of the running executable, empty when it cannot be found.
std::string ModuleFileName();

// Names of the regular files in a directory (no directories, FIFOs or devices), in the
// file system's order.
std::vector<std::string> ListRegularFiles(const std::string& directory);

// Names of every entry of a directory, in the file system's order; empty when unreadable.
std::vector<std::string> ListDirectory(const std::string& directory);

}  // namespace platform
