/*
 * Encodes images into PCX and TGA file bytes and writes them to disk. The three PCX encoders share
 * PcxHeader for the 128-byte header and EncodeLine for run-length coding each line. They differ
 * only in how a row becomes line bytes: palette indices, three colour planes or packed bits. The
 * 8-bit form also appends a 256-entry palette. EncodeTga32 writes its own header and run-length
 * packets, GreyPalette supplies an identity grey ramp, and WriteBytes saves a buffer after
 * creating its folder.
 */
#include "imagewrite.h"

#include <filesystem>
#include <fstream>

namespace gen {

namespace {

// Little-endian 16-bit store into a buffer that already holds those bytes.
void Put16(std::vector<uint8_t>& out, size_t at, int value) {
    out[at] = uint8_t(value & 0xFF);
    out[at + 1] = uint8_t((value >> 8) & 0xFF);
}

std::vector<uint8_t> PcxHeader(int width, int height, int bitsPerPixel, int planes, int bytesPerLine) {
    std::vector<uint8_t> h(128, 0);
    h[0] = 0x0A;  // ZSoft
    h[1] = 5;     // version 3.0 with palette information
    h[2] = 1;     // run-length encoding
    h[3] = uint8_t(bitsPerPixel);
    // PCX stores the last pixel coordinates, so a 640-wide picture writes 639.
    Put16(h, 8, width - 1);
    Put16(h, 10, height - 1);
    Put16(h, 12, 72);
    Put16(h, 14, 72);
    if (bitsPerPixel == 1) {  // 16-colour header palette: black and white
        // Sets palette entry 1 (bytes 19 to 21) to white and leaves entry 0 black.
        for (int i = 3; i < 6; ++i) h[16 + i] = 0xFF;
    }
    h[65] = uint8_t(planes);
    Put16(h, 66, bytesPerLine);
    Put16(h, 68, 1);  // colour palette
    return h;
}

// Runs of at most 63; a single byte of value 0xC0 or more needs a count of its own.
void EncodeLine(std::vector<uint8_t>& out, const uint8_t* line, int length) {
    int i = 0;
    while (i < length) {
        uint8_t value = line[i];
        int run = 1;
        while (i + run < length && run < 63 && line[i + run] == value) ++run;
        if (run > 1 || value >= 0xC0) out.push_back(uint8_t(0xC0 | run));
        out.push_back(value);
        i += run;
    }
}

// Rounds up to even: 5 becomes 6 and 6 stays 6.
int EvenBytes(int bytes) { return (bytes + 1) & ~1; }

}  // namespace

std::vector<uint8_t> EncodePcx8(const IndexImage& image, const Palette& palette) {
    int bytesPerLine = EvenBytes(image.width);
    std::vector<uint8_t> out = PcxHeader(image.width, image.height, 8, 1, bytesPerLine);
    std::vector<uint8_t> line(size_t(bytesPerLine), 0);
    for (int y = 0; y < image.height; ++y) {
        // The padding byte beyond an odd width is never written, so it stays 0 on every line.
        for (int x = 0; x < image.width; ++x) line[size_t(x)] = image.at(x, y);
        EncodeLine(out, line.data(), bytesPerLine);
    }
    // 0x0C marks the trailing 256-entry palette; missing entries are written black and alpha is
    // dropped.
    out.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
        RGBA c = i < int(palette.size()) ? palette[size_t(i)] : RGBA{};
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
    }
    return out;
}

std::vector<uint8_t> EncodePcx24(const Image& image) {
    int bytesPerLine = EvenBytes(image.width);
    std::vector<uint8_t> out = PcxHeader(image.width, image.height, 8, 3, bytesPerLine);
    std::vector<uint8_t> line(size_t(bytesPerLine), 0);
    for (int y = 0; y < image.height; ++y) {
        // Each row is stored as separate red, green and blue lines, each run-length coded on its
        // own; alpha is dropped.
        for (int plane = 0; plane < 3; ++plane) {
            for (int x = 0; x < image.width; ++x) {
                const RGBA& p = image.at(x, y);
                line[size_t(x)] = plane == 0 ? p.r : plane == 1 ? p.g : p.b;
            }
            EncodeLine(out, line.data(), bytesPerLine);
        }
    }
    return out;
}

std::vector<uint8_t> EncodePcx1(const IndexImage& bits) {
    int bytesPerLine = EvenBytes((bits.width + 7) / 8);
    std::vector<uint8_t> out = PcxHeader(bits.width, bits.height, 1, 1, bytesPerLine);
    std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine));
    for (int y = 0; y < bits.height; ++y) {
        std::fill(line.begin(), line.end(), 0);
        for (int x = 0; x < bits.width; ++x)
            if (bits.at(x, y)) line[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        EncodeLine(out, line.data(), bytesPerLine);
    }
    return out;
}

std::vector<uint8_t> EncodeTga32(const Image& image) {
    std::vector<uint8_t> out(18, 0);
    out[2] = 10;  // run-length true colour
    Put16(out, 12, image.width);
    Put16(out, 14, image.height);
    out[16] = 32;
    // Bit 5 stays clear, so rows are stored bottom-up and the loop starts at the last row.
    out[17] = 8;  // 8 alpha bits, origin bottom left
    auto same = [](const RGBA& a, const RGBA& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    auto pixel = [&out](const RGBA& p) {
        out.push_back(p.b);
        out.push_back(p.g);
        out.push_back(p.r);
        out.push_back(p.a);
    };
    for (int y = image.height - 1; y >= 0; --y) {
        const RGBA* row = &image.pixels[size_t(y) * size_t(image.width)];
        int x = 0;
        while (x < image.width) {
            int run = 1;
            while (x + run < image.width && run < 128 && same(row[x + run], row[x])) ++run;
            if (run > 1) {
                out.push_back(uint8_t(0x80 | (run - 1)));
                pixel(row[x]);
                x += run;
                continue;
            }
            // Raw packet up to the next run of two equal pixels.
            int count = 1;
            // Stops before a pixel that equals the next one, so that pair can start a run. The row
            // A A A B C C gives 82 A, 00 B, 81 C.
            while (x + count < image.width && count < 128 &&
                   !(x + count + 1 < image.width && same(row[x + count], row[x + count + 1])))
                ++count;
            out.push_back(uint8_t(count - 1));
            for (int i = 0; i < count; ++i) pixel(row[x + i]);
            x += count;
        }
    }
    return out;
}

Palette GreyPalette() {
    Palette p(256);
    for (int i = 0; i < 256; ++i) p[size_t(i)] = RGBA{uint8_t(i), uint8_t(i), uint8_t(i), 255};
    return p;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    std::filesystem::path target(path);
    // A failure here is not reported directly; opening the file then fails and the result is
    // false.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace gen
