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

// A small scene: a material "Wood" with a texture map, a triangle mesh "Tri" using it, a camera
// "Cam" with a target, and a keyframer of 100 frames.
inline std::string Material() {
    return C(0xAFFF, C(0xA000, S("Wood")) + C(0xA020, C(0x0011, "\xff\x80" + std::string(1, '\0'))) +
                         C(0xA100, W(3)) +
                         C(0xA200, C(0x0030, W(100)) + C(0xA300, S("WOOD.GIF")) + C(0xA354, F({2}))));
}

inline std::string TriangleMesh(const std::string& extra = "") {
    return C(0x4000, S("Tri") + C(0x4100, C(0x4110, W(3) + F({0, 0, 0, 1, 0, 0, 0, 1, 0})) +
                                              C(0x4140, W(3) + F({0, 0, 1, 0, 0, 1})) +
                                              C(0x4160, F({1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3})) +
                                              C(0x4120, W(1) + W(0) + W(1) + W(2) + W(7) +
                                                            C(0x4130, S("Wood") + W(1) + W(0))) +
                                              extra));
}

inline std::string Camera() { return C(0x4000, S("Cam") + C(0x4700, std::string(32, '\0') + C(0x4720, F({1, 500})))); }

inline std::string Editor(const std::string& objects) {
    return C(0x3D3D, C(0x3D3E, D(3)) + Material() + objects + C(0x0100, F({1})) + C(0x1234, ""));
}

inline std::string Keyframer(const std::string& nodes, i32 frames = 100) {
    return C(0xB000, C(0xB00A, W(5) + S("MAXSCENE") + W(frames)) + nodes);
}

inline std::string Scene(const std::string& editor, const std::string& keyframer) {
    return C(0x4D4D, C(0x0002, D(3)) + editor + keyframer);
}

inline std::string SmallFile() {
    return Scene(Editor(TriangleMesh() + Camera()),
                 Keyframer(C(0xB002, C(0xB030, W(0)) + C(0xB010, S("Tri") + W(0) + W(0) + W(-1)) +
                                         C(0xB013, F({0.5f, 0, 0})) +
                                         Track(0xB020, 1, Key(0) + F({1, 2, 3}))) +
                           C(0xB003, C(0xB010, S("Cam") + W(0) + W(0) + W(-1)) +
                                         Track(0xB020, 1, Key(0) + F({0, -10, 0})) +
                                         Track(0xB023, 1, W(0) + W(0) + W(1) + F({0.25f}) + F({45}))) +
                           Node(0xB004, "Cam", -1, Track(0xB020, 1, Key(0) + F({0, 0, 0})))));
}

}  // namespace chunks
