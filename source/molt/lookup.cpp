/*
 * Opens named files by asking each registered opener in the order it was registered and returning
 * the first stream found. Streams that do no buffering of their own are wrapped in a buffered
 * stream. The disk opener turns "\" into "/" and, when the exact path is missing, matches each
 * path component while ignoring ASCII case. Each DiskOpenTrace adds itself to a global list when
 * built and removes itself when destroyed. Every successful disk open records its absolute path in
 * every trace that is alive at that moment.
 */
#include "molt/lookup.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/strutil.h"
#include "platform/system.h"

namespace {
std::vector<Opener> g_openers;
std::vector<DiskOpenTrace*> g_traces;  // the live traces, innermost last
}

DiskOpenTrace::DiskOpenTrace() { g_traces.push_back(this); }

DiskOpenTrace::~DiskOpenTrace() { std::erase(g_traces, this); }

void DiskOpenTrace::Note(const std::string& path) {
    // A linear search keeps the paths in the order they were first opened and drops repeats.
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
}

void RegisterOpener(Opener opener) {
    // Registration order is lookup order: the first opener that returns a stream wins.
    if (opener) g_openers.push_back(std::move(opener));
}

void ClearOpeners() { g_openers.clear(); }

void FreeOpeners() {
    g_openers.clear();
    // Unlike ClearOpeners, this also asks the vector to give back its storage.
    g_openers.shrink_to_fit();
}

std::unique_ptr<TStream> OpenStream(const char* name, int bufferSize) {
    if (!name) return nullptr;
    for (const Opener& opener : g_openers) {
        std::unique_ptr<TStream> stream = opener(name, bufferSize);
        if (!stream) continue;
        // A bufferSize of zero or less returns the stream unwrapped.
        if (bufferSize > 0 && !stream->IsBuffered())
            return std::make_unique<TBufferedStream>(std::move(stream), u32(bufferSize));
        return stream;
    }
    return nullptr;
}

std::string ResolveDiskPath(const std::string& name) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::error_code ec;
    // When exists fails, the error code is set and the path counts as missing. An empty path
    // returns here, which keeps the path[0] reads below in range.
    if (path.empty() || std::filesystem::exists(path, ec)) return path;

    // Component by component: the exact name when it exists, else the smallest name that
    // equals it ignoring ASCII case, so the result does not depend on directory order.
    std::string resolved = path[0] == '/' ? "/" : "";
    size_t start = path[0] == '/' ? 1 : 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        std::string candidate = resolved + part;
        // Empty parts (from "//" or a trailing "/"), "." and ".." are kept as they are.
        if (!part.empty() && part != "." && part != ".." && !std::filesystem::exists(candidate, ec)) {
            std::string best;
            // Example: "Data\\A.TXT", where "Data" holds "a.txt" and "A.txt", resolves to
            // "Data/A.txt", because 'A' sorts before 'a' byte-wise.
            for (const std::string& entry : platform::ListDirectory(resolved.empty() ? "." : resolved))
                if (StrIEq(entry, part) && (best.empty() || entry < best)) best = entry;
            // With no match, the whole slash-converted name is returned, so the open fails on it.
            if (best.empty()) return path;
            candidate = resolved + best;
        }
        resolved = candidate;
        if (end == path.size()) break;
        resolved += '/';
        start = end + 1;
    }
    return resolved;
}

std::unique_ptr<TStream> OpenDiskFile(const char* prefix, const char* name) {
    std::string full = std::string(prefix ? prefix : "") + name;
    auto file = std::make_unique<TFile>();
    const std::string path = ResolveDiskPath(full);
    file->SetName(path.c_str());
    if (!file->Open(kOpenRead)) return nullptr;
    if (!g_traces.empty()) {
        std::error_code ec;
        // The absolute path is computed only while some trace is alive. lexically_normal removes
        // "." and ".." as text, without reading the disk.
        const std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
        for (DiskOpenTrace* trace : g_traces) trace->Note(absolute);
    }
    return file;
}
