// Watches the loose files a demo was read from and says when a reload is due: after a file it
// read was written or moved in, once no further change came for a short while (an editor's
// save, a shell's empty-then-write, make's several files are one change).
#pragma once
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/filewatch.h"

struct _tCollectorItem;

class DemoWatch {
public:
    // Quiet time after the last change before a reload.
    static constexpr double kDebounceSeconds = 0.1;

    bool Ok() const { return watcher.Ok(); }
    // The files a load read (absolute paths): their directories are watched from now on.
    void Track(const std::vector<std::string>& paths);
    // Takes the kernel's news; true when a reload is due at clock time `now`.
    bool Due(double now);
    // After a reload: true on success (the changes are done with), false when the demo is
    // broken (then any write in a watched directory tries again, a missing file may have come).
    void Reloaded(bool good);
    // True when none of the item's files changed since the last good reload.
    bool Unchanged(const _tCollectorItem& item) const;
    const std::set<std::string>& Changed() const { return changed; }

private:
    platform::DirectoryWatcher watcher;
    std::set<std::string> tracked;
    std::set<std::string> directories;
    std::set<std::string> changed;
    std::optional<double> lastChange;  // clock time of the last change not yet reloaded
    bool broken = false;
};
