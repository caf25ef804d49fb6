/*
 * Wraps one non-blocking inotify descriptor. Watch registers directories for close-after-write and
 * moved-in events, and Changes drains every queued event, mapping each event's watch descriptor
 * back to its directory path.
 */
#include "platform/filewatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace platform {

DirectoryWatcher::DirectoryWatcher() : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

DirectoryWatcher::~DirectoryWatcher() {
    if (fd >= 0) close(fd);
}

bool DirectoryWatcher::Watch(const std::string& directory) {
    if (fd < 0) return false;
    const int wd = inotify_add_watch(fd, directory.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    if (wd < 0) return false;
    // inotify returns the same descriptor when a directory is watched again, so the list keeps one
    // entry per descriptor.
    for (const auto& watch : watches)
        if (watch.first == wd) return true;
    watches.emplace_back(wd, directory);
    return true;
}

std::vector<std::string> DirectoryWatcher::Changes() {
    std::vector<std::string> changed;
    if (fd < 0) return changed;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;  // EAGAIN: nothing more waiting
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            // Records vary in length: a header followed by event.len name bytes padded with nulls.
            // A record whose name runs past the bytes read, or that has no name, is skipped.
            at += ssize_t(sizeof(inotify_event) + event.len);
            if (event.len == 0 || at > got) continue;
            for (const auto& watch : watches)
                if (watch.first == event.wd) changed.push_back(watch.second + "/" + std::string(name, strnlen(name, event.len)));
        }
    }
    return changed;
}

}  // namespace platform
