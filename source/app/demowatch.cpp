/*
 * DemoWatch gathers file events from the directory watcher into a changed set and waits for a
 * quiet time before saying a reload is due. Track must be given the loaded files first.
 */
#include "app/demowatch.h"

#include <filesystem>

#include "timeline/collector.h"

void DemoWatch::Track(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        tracked.insert(path);
        const std::string directory = std::filesystem::path(path).parent_path().string();
        // Each directory is watched once; insert reports false for a directory already known.
        if (directories.insert(directory).second) watcher.Watch(directory);
    }
}

bool DemoWatch::Due(double now) {
    for (const std::string& path : watcher.Changes()) {
        // While the demo is broken, any file in a watched directory counts, not only files already
        // read.
        if (!broken && !tracked.count(path)) continue;
        changed.insert(path);
        lastChange = now;
    }
    // Example: a change at 2.00 s is not due at 2.05 s, but is due at 2.10 s; each further change
    // restarts the wait.
    return lastChange && now - *lastChange >= kDebounceSeconds;
}

void DemoWatch::Reloaded(bool good) {
    lastChange.reset();
    broken = !good;
    // A failed reload keeps the changed set, so the next try still reloads those items.
    if (good) changed.clear();
}

bool DemoWatch::Unchanged(const _tCollectorItem& item) const {
    for (const std::string& file : item.files)
        if (changed.count(file)) return false;
    return true;
}
