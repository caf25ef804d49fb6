// Sound files built in memory for the audio tests and benchmark: a tiny ProTracker module
// and WAV files of any layout.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"

namespace audiotest {

// Seconds one row lasts at the module's speed 6 and tempo 125.
constexpr double kModRowSeconds = 0.12;

// A 4-channel "M.K." module of one pattern: a looped square-wave sample (16 values of +64,
// then 16 of -64) starts on row 0 and a pattern break on the last of `rows` rows ends the song,
// so one pass lasts rows x kModRowSeconds.
inline std::string MakeSquareMod(int rows = 8) {
    std::string m(1084 + 1024, '\0');
    auto put16be = [&](size_t at, unsigned v) {
        m[at] = char(v >> 8);
        m[at + 1] = char(v & 0xFF);
    };
    m.replace(0, 6, "square");
    for (int s = 0; s < 31; ++s) {
        size_t h = 20 + size_t(s) * 30;
        if (s == 0) {
            m.replace(h, 6, "square");
            put16be(h + 22, 16);  // length in words
            m[h + 25] = 64;       // volume
            put16be(h + 26, 0);   // loop start
            put16be(h + 28, 16);  // loop length in words
        } else {
            put16be(h + 28, 1);  // the customary "no loop"
        }
    }
    m[950] = 1;     // song length
    m[951] = 127;   // restart byte
    m.replace(1080, 4, "M.K.");
    const size_t pattern = 1084;
    const unsigned period = 428;  // C of the middle octave
    m[pattern + 0] = char((1 & 0xF0) | (period >> 8));
    m[pattern + 1] = char(period & 0xFF);
    m[pattern + 2] = char((1 & 0x0F) << 4);
    size_t breakCell = pattern + size_t(rows - 1) * 16 + 4;  // last row, channel 2
    m[breakCell + 2] = 0x0D;
    for (int i = 0; i < 32; ++i) m.push_back(char(i < 16 ? 64 : -64));
    return m;
}

// A PCM WAV file: fmt chunk, the chunks of `before`, data, the chunks of `after`. Chunks are
// given whole (id, size, body).
inline std::string MakeWav(int channels, int rate, int bits, const std::string& data,
                           const std::string& before = {}, const std::string& after = {}) {
    auto le = [](u32 v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
        return s;
    };
    const int align = channels * bits / 8;
    std::string fmt = "fmt " + le(16, 4) + le(1, 2) + le(u32(channels), 2) + le(u32(rate), 4) +
                      le(u32(rate * align), 4) + le(u32(align), 2) + le(u32(bits), 2);
    std::string body = "WAVE" + fmt + before + "data" + le(u32(data.size()), 4) + data;
    if (data.size() % 2) body.push_back('\0');
    body += after;
    return "RIFF" + le(u32(body.size()), 4) + body;
}

// 16-bit little-endian bytes of values.
inline std::string Pcm16(const std::vector<i16>& values) {
    std::string s;
    for (i16 v : values) {
        s.push_back(char(u16(v) & 0xFF));
        s.push_back(char(u16(v) >> 8));
    }
    return s;
}

}  // namespace audiotest
