// The kernel's notifications of changed files (inotify) for whole directories: which files
// were closed after writing or moved in (editors save by renaming, shells empty a file before
// writing it), without looking at the files themselves.
#pragma once
#include <string>
#include <vector>

namespace platform {

class DirectoryWatcher {
public:
    DirectoryWatcher();
    ~DirectoryWatcher();
    DirectoryWatcher(const DirectoryWatcher&) = delete;
    DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

    // False when the kernel gave no notification instance.
    bool Ok() const { return fd >= 0; }
    // Watches a directory; watching it again changes nothing. False when it cannot be watched.
    bool Watch(const std::string& directory);
    // The files (the watched directory's path, "/", the name) written or moved in since the
    // last call, in the order the kernel reported them; never waits.
    std::vector<std::string> Changes();

private:
    int fd = -1;
    std::vector<std::pair<int, std::string>> watches;  // watch descriptor, directory
};

}  // namespace platform
