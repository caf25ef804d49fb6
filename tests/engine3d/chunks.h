// Builds 3DS files byte by byte for the loader tests: a chunk is its ID, its length and
// whatever data and sub-chunks are given.
#pragma once
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/types.h"

namespace chunks {

inline std::string W(i32 value) { return std::string{char(value & 0xFF), char((value >> 8) & 0xFF)}; }

inline std::string D(u32 value) { return W(i32(value & 0xFFFF)) + W(i32(value >> 16)); }

inline std::string F(std::initializer_list<float> values) {
    std::string out;
    for (float v : values) {
        u32 bits;
        std::memcpy(&bits, &v, 4);
        out += D(bits);
    }
    return out;
}

inline std::string S(const std::string& text) { return text + '\0'; }

inline std::string C(u16 id, const std::string& data) { return W(id) + D(u32(data.size() + 6)) + data; }

// A track chunk: flags, 8 bytes, key count, 2 bytes, then the keys as given.
inline std::string Track(u16 id, i32 keys, const std::string& body, i32 flags = 0) {
    return C(id, W(flags) + std::string(8, '\0') + W(keys) + W(0) + body);
}

// A key without parameters at a frame.
inline std::string Key(i32 frame) { return W(frame) + W(0) + W(0); }

// A node chunk with its header.
inline std::string Node(u16 kind, const std::string& name, i32 hierarchy, const std::string& rest = "") {
    return C(kind, C(0xB010, S(name) + W(0) + W(0) + W(hierarchy)) + rest);
}

}  // namespace chunks
