// Test support for pictures: files served to the lookup from memory or from a directory, a
// 5-6-5 screen description without a display, ImageMagick as an independent writer and
// reader of PCX and TGA files, and a writer of small PCX files byte by byte.
#pragma once
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/types.h"
#include "molt/lookup.h"
#include "molt/moltddrw.h"
#include "testutil.h"

namespace picturetest {

// Files by exact name, read through OpenStream while the object lives.
class MemoryFiles {
public:
    MemoryFiles() {
        ClearOpeners();
        RegisterOpener([this](const char* name, int) -> std::unique_ptr<TStream> {
            auto it = files.find(name);
            if (it == files.end()) return nullptr;
            return std::make_unique<TMemFile>(reinterpret_cast<u8*>(it->second.data()), i32(it->second.size()), true);
        });
    }
    ~MemoryFiles() { ClearOpeners(); }
    void Add(const std::string& name, std::string bytes) { files[name] = std::move(bytes); }

    std::map<std::string, std::string> files;
};

// Files of a directory, by their Windows-style names, read through OpenStream.
class DiskFiles {
public:
    explicit DiskFiles(const std::filesystem::path& dir) {
        ClearOpeners();
        const std::string prefix = dir.string() + "/";
        RegisterOpener([prefix](const char* name, int) { return OpenDiskFile(prefix.c_str(), name); });
    }
    ~DiskFiles() { ClearOpeners(); }
};

// The video-mode description of a 5-6-5 (or 5-5-5) screen window, without a display.
inline void SetScreen(int width, int height, bool rgb555 = false) {
    vm_width = vm_vwidth = width;
    vm_height = vm_vheight = height;
    vm_x0 = vm_y0 = 0;
    vm_x1 = width;
    vm_y1 = height;
    vm_bpp = 16;
    vm_bypp = 2;
    vm_15bit = rgb555;
    vm_rlen = 5;
    vm_glen = rgb555 ? 5 : 6;
    vm_blen = 5;
    vm_bshift = 0;
    vm_gshift = 5;
    vm_rshift = rgb555 ? 10 : 11;
    vm_rmask = 0x1Fu << vm_rshift;
    vm_gmask = (rgb555 ? 0x1Fu : 0x3Fu) << 5;
    vm_bmask = 0x1F;
}

inline u16 Rgb565(int r, int g, int b) { return u16((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); }

inline bool HaveConvert() {
    static const bool have = testutil::RunProgram({"convert", "-version"}, std::filesystem::temp_directory_path()).status == 0;
    return have;
}

// Runs convert with the arguments in dir; true on success.
inline bool Convert(const std::filesystem::path& dir, std::vector<std::string> args) {
    args.insert(args.begin(), "convert");
    return testutil::RunProgram(args, dir).status == 0;
}

// The picture as ImageMagick decodes it: bytes per pixel in `map` order ("rgb" or "rgba").
inline std::string DecodeWithConvert(const std::filesystem::path& file, const std::string& map) {
    testutil::TempDir dir;
    // -auto-orient: ImageMagick keeps bottom-first TGA rows as stored unless asked to turn them.
    if (!Convert(dir.path(), {file.string(), "-auto-orient", "-depth", "8", map + ":" + (dir.path() / "out.raw").string()}))
        return {};
    return testutil::ReadFile(dir.path() / "out.raw");
}

// A PCX file: 128-byte header, the coded data and optionally a marker and 768-byte palette.
struct PcxLayout {
    int version = 5, encoding = 1, bitsPerPixel = 8, planes = 1;
    int xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    int bytesPerLine = 0;
};

inline std::string MakePcx(const PcxLayout& layout, const std::string& data, const std::string& palette) {
    std::string header(128, '\0');
    auto put16 = [&](int at, int v) {
        header[size_t(at)] = char(v & 0xFF);
        header[size_t(at) + 1] = char(v >> 8 & 0xFF);
    };
    header[0] = 0x0A;
    header[1] = char(layout.version);
    header[2] = char(layout.encoding);
    header[3] = char(layout.bitsPerPixel);
    put16(4, layout.xmin);
    put16(6, layout.ymin);
    put16(8, layout.xmax);
    put16(10, layout.ymax);
    header[65] = char(layout.planes);
    put16(66, layout.bytesPerLine);
    std::string file = header + data;
    if (!palette.empty()) file += char(0x0C) + palette;
    return file;
}

// A 768-byte palette where entry i is (i, 255 - i, i / 2).
inline std::string RampPalette() {
    std::string p;
    for (int i = 0; i < 256; i++) {
        p += char(i);
        p += char(255 - i);
        p += char(i / 2);
    }
    return p;
}

// A TGA header of 18 bytes.
inline std::string TgaHeader(int type, int width, int height, int depth) {
    std::string h(18, '\0');
    h[2] = char(type);
    h[12] = char(width & 0xFF);
    h[13] = char(width >> 8);
    h[14] = char(height & 0xFF);
    h[15] = char(height >> 8);
    h[16] = char(depth);
    h[17] = 8;
    return h;
}

// Run-length codes one line as a PCX writer does: runs of up to 63, and literals of 0xC0
// and above escaped as runs of one.
inline std::string EncodePcxLine(const std::vector<u8>& line) {
    std::string out;
    for (size_t i = 0; i < line.size();) {
        size_t n = 1;
        while (i + n < line.size() && line[i + n] == line[i] && n < 63) n++;
        if (n > 1 || line[i] >= 0xC0) out += char(0xC0 | n);
        out += char(line[i]);
        i += n;
    }
    return out;
}

// A true-colour (3-plane) PCX of the colours colour(x, y) = 0xRRGGBB.
template <typename Colour>
std::string TrueColourPcx(int width, int height, Colour colour) {
    PcxLayout layout;
    layout.planes = 3;
    layout.xmax = width - 1;
    layout.ymax = height - 1;
    layout.bytesPerLine = width + (width & 1);
    std::string data;
    for (int y = 0; y < height; y++)
        for (int shift : {16, 8, 0}) {
            std::vector<u8> line(size_t(layout.bytesPerLine), 0);
            for (int x = 0; x < width; x++) line[size_t(x)] = u8(u32(colour(x, y)) >> shift);
            data += EncodePcxLine(line);
        }
    return MakePcx(layout, data, "");
}

}  // namespace picturetest
