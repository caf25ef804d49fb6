/*
 * Supplies local time through a replaceable function pointer and the executable path from
 * /proc/self/exe. Directory listings come from one helper that can keep only regular files.
 */
#include "platform/system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
std::tm LibraryLocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm out{};
    localtime_r(&now, &out);
    return out;
}
LocalTimeSource g_localTime = LibraryLocalTime;
}  // namespace

std::tm LocalTimeNow() { return g_localTime(); }

void SetLocalTimeSource(LocalTimeSource source) { g_localTime = source ? source : LibraryLocalTime; }

std::string ModuleFileName() {
    std::string path(4096, '\0');
    // readlink writes no terminator, and one byte is kept spare; resizing to the n bytes it
    // returned gives exactly the path.
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    path.resize(size_t(n));
    return path;
}

static std::vector<std::string> List(const std::string& directory, bool regularOnly) {
    std::vector<std::string> names;
    // An empty directory means the current one, and names are then passed to stat without a
    // prefix.
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Skipping . and .. means an empty directory gives an empty list.
        if (name == "." || name == "..") continue;
        if (regularOnly) {
            // stat follows links, so a link to a regular file counts as one.
            struct stat st{};
            std::string full = directory.empty() ? name : directory + "/" + name;
            if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        }
        names.push_back(std::move(name));
    }
    closedir(dir);
    return names;
}

std::vector<std::string> ListRegularFiles(const std::string& directory) { return List(directory, true); }
std::vector<std::string> ListDirectory(const std::string& directory) { return List(directory, false); }

}  // namespace platform
