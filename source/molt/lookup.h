// The file lookup: every loader asks OpenStream, which tries the registered openers in
// order and returns the first stream found.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "molt/stream.h"

// An opener takes a file name and a buffer size and returns an open stream or null.
using Opener = std::function<std::unique_ptr<TStream>(const char* name, int bufferSize)>;

void RegisterOpener(Opener opener);  // an empty opener is ignored
void ClearOpeners();
void FreeOpeners();

// The first stream any opener finds; wrapped in a TBufferedStream when bufferSize > 0 and
// the stream does no buffering of its own. Null when no opener finds the name.
std::unique_ptr<TStream> OpenStream(const char* name, int bufferSize);

// Disk opener: the name with an optional prefix, "\" read as "/", and each path component
// matched without regard to ASCII case when the exact path does not exist.
std::unique_ptr<TStream> OpenDiskFile(const char* prefix, const char* name);

// The disk path a Windows-style name resolves to (see OpenDiskFile).
std::string ResolveDiskPath(const std::string& name);

// Notes, while it lives, every file the disk openers open (archives' members are not files of
// their own): its absolute path, once. Traces nest; each one notes what was opened in its
// lifetime. Main thread only.
class DiskOpenTrace {
public:
    DiskOpenTrace();
    ~DiskOpenTrace();
    DiskOpenTrace(const DiskOpenTrace&) = delete;
    DiskOpenTrace& operator=(const DiskOpenTrace&) = delete;

    const std::vector<std::string>& Paths() const { return paths; }
    void Note(const std::string& path);

private:
    std::vector<std::string> paths;
};
