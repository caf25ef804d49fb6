// ProTracker modules ("M.K.", four channels) and WAV samples as file images.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gen {

struct ModSample {
    std::string name;
    std::vector<int8_t> data;  // even length
    int volume = 64;           // 0..64
    int loopStart = 0;         // bytes, even
    int loopLength = 0;        // bytes, even; 0 = no loop
};

// One note slot. `note` counts semitones from C-1 (0) to B-3 (35); -1 leaves the slot empty.
struct ModCell {
    int sample = 0;  // 1..31, 0 = none
    int note = -1;
    int effect = 0;
    int param = 0;
};

constexpr int kModRows = 64;
constexpr int kModChannels = 4;
using ModPattern = std::array<std::array<ModCell, kModChannels>, kModRows>;

std::vector<uint8_t> EncodeMod(const std::string& title, const std::vector<ModSample>& samples,
                               const std::vector<ModPattern>& patterns, const std::vector<int>& order);

// 16-bit mono PCM.
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int rate);

}  // namespace gen
