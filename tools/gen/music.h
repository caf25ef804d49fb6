// The bundled demo's music and sound effect, synthesized and composed here.
#pragma once
#include <cstdint>
#include <vector>

namespace gen {

// Length of the theme in seconds (9 patterns at 125 BPM, speed 6).
constexpr double kThemeSeconds = 9 * 64 * 6 * 0.02;

// The theme as a four-channel ProTracker module.
std::vector<uint8_t> ThemeModule();

// A short impact sound as a WAV file.
std::vector<uint8_t> HitSample();

}  // namespace gen
