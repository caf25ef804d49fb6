// What the scene benchmarks share: a scratch folder for the files they generate and lib3ds
// keys for writing those files.
#pragma once
#include <lib3ds/tracks.h>

#include <filesystem>
#include <string>

namespace lib3dsbench {

// A folder under the system's temporary folder, removed with everything in it at the end; a
// new one for each run, so that runs side by side (ctest -j) do not remove each other's files.
struct ScratchFolder {
    explicit ScratchFolder(const std::string& name) {
        const std::filesystem::path temporary = std::filesystem::temp_directory_path();
        int n = 0;
        do path = temporary / (name + "-" + std::to_string(n++));
        while (!std::filesystem::create_directory(path));
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

inline void AddKey(Lib3dsLin3Track& track, int frame, float x, float y, float z) {
    Lib3dsLin3Key* key = lib3ds_lin3_key_new();
    key->tcb.frame = frame;
    key->value[0] = x, key->value[1] = y, key->value[2] = z;
    lib3ds_lin3_track_insert(&track, key);
}

inline void AddKey(Lib3dsLin1Track& track, int frame, float value) {
    Lib3dsLin1Key* key = lib3ds_lin1_key_new();
    key->tcb.frame = frame;
    key->value = value;
    lib3ds_lin1_track_insert(&track, key);
}

}  // namespace lib3dsbench
