/*
 * Serializes a four-channel module (title, up to 31 samples, 64-row patterns, an order list) into
 * a ProTracker "M.K." byte image, and 16-bit mono samples into a RIFF WAV image. Both encoders
 * append to one growing byte vector through small helpers for zero-padded text, big-endian module
 * words and little-endian WAV fields. The module is written as header, 31 sample descriptors,
 * order table, tag, every pattern cell, then raw sample data, so descriptors and data must match
 * by index.
 */
#include "modwrite.h"

#include <algorithm>

namespace gen {

namespace {

// Amiga periods of finetune 0, C-1 to B-3.
const int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
                          302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Writes exactly size bytes, cutting longer text and zero-padding shorter text, so a 3-character
// name in a 22-byte field is followed by 19 zeros.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t size) {
    for (size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

void PutWordBE(std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t((value >> 8) & 0xFF));
    out.push_back(uint8_t(value & 0xFF));
}

void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::vector<uint8_t> EncodeMod(const std::string& title, const std::vector<ModSample>& samples,
                               const std::vector<ModPattern>& patterns, const std::vector<int>& order) {
    std::vector<uint8_t> out;
    PutText(out, title, 20);
    for (size_t i = 0; i < 31; ++i) {
        ModSample s = i < samples.size() ? samples[i] : ModSample{};
        PutText(out, s.name, 22);
        // Length and loop fields count two-byte words, so byte counts are halved; a 16-bit field
        // holds at most 131070 bytes.
        PutWordBE(out, int(s.data.size() / 2));
        out.push_back(0);  // finetune
        out.push_back(uint8_t(std::clamp(s.volume, 0, 64)));
        PutWordBE(out, s.loopLength ? s.loopStart / 2 : 0);
        PutWordBE(out, s.loopLength ? s.loopLength / 2 : 1);
    }
    out.push_back(uint8_t(order.size()));
    out.push_back(127);
    for (size_t i = 0; i < 128; ++i) out.push_back(i < order.size() ? uint8_t(order[i]) : 0);
    PutText(out, "M.K.", 4);
    for (const ModPattern& pattern : patterns)
        for (const auto& row : pattern)
            for (const ModCell& cell : row) {
                // Notes outside 0..35, including the empty -1, give period 0 so no note is
                // triggered; note 24 gives period 214.
                int period = cell.note >= 0 && cell.note < 36 ? kPeriods[cell.note] : 0;
                // Sample 18 (0x12) puts 1 in this byte's high nibble and 2 in the high nibble of
                // the third byte, beside the effect.
                out.push_back(uint8_t((cell.sample & 0xF0) | (period >> 8)));
                out.push_back(uint8_t(period & 0xFF));
                out.push_back(uint8_t(((cell.sample & 0x0F) << 4) | (cell.effect & 0x0F)));
                out.push_back(uint8_t(cell.param));
            }
    for (size_t i = 0; i < samples.size() && i < 31; ++i)
        for (int8_t v : samples[i].data) out.push_back(uint8_t(v));
    return out;
}

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int rate) {
    std::vector<uint8_t> out;
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    PutText(out, "RIFF", 4);
    // The RIFF size counts the 36 header bytes after this field plus the data.
    PutLE(out, 36 + dataBytes, 4);
    PutText(out, "WAVEfmt ", 8);
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);  // PCM
    PutLE(out, 1, 2);  // mono
    PutLE(out, uint32_t(rate), 4);
    PutLE(out, uint32_t(rate) * 2, 4);
    PutLE(out, 2, 2);
    PutLE(out, 16, 2);
    PutText(out, "data", 4);
    PutLE(out, dataBytes, 4);
    for (int16_t v : samples) PutLE(out, uint16_t(v), 2);
    return out;
}

}  // namespace gen
