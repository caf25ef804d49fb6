/*
 * Reads run-length coded PCX pictures into three forms: 32-bit texture pictures, bitmaps in the
 * screen format, and 8-bit index bitmaps. OpenPcx reads the whole file, checks its header and
 * prepares a line buffer. Then each reader calls NextLine once per row, and DecodePcxLine carries
 * a shared position through the data, plane by plane. For paletted pictures, the 256-colour
 * palette at the file's end is cut off from the coded data first.
 */
#include "textures/pcx.h"

#include <cstring>
#include <vector>

#include "molt/moltddrw.h"

namespace {

constexpr int kHeaderSize = 128;
// 256 entries of red, green and blue bytes.
constexpr int kPaletteSize = 768;

// A PCX file in memory: its header fields and the bytes after the header.
struct PcxFile {
    int width = 0, height = 0;
    int bitsPerPixel = 0, planes = 0, bytesPerLine = 0;
    // Everything after the 128-byte header, including the palette when there is one.
    std::vector<u8> data;
    int dataLength = 0;  // the part holding the coded lines (without a trailing palette)
    // The read offset into data, carried from line to line.
    int position = 0;
    std::vector<u8> line;  // one decoded line, planes interleaved

    // The palette is the last 768 bytes of data; OpenPcx checks that they exist before it is used.
    const u8* Palette() const { return data.data() + data.size() - kPaletteSize; }
    // Decodes the next line; line[x * planes + p] is plane p of byte x.
    bool NextLine() {
        // Each plane is coded as a whole line of its own. Writing plane p every planes-th byte
        // interleaves them, so three planes give red, green and blue side by side for each pixel.
        for (int p = 0; p < planes; p++)
            if (!DecodePcxLine(bytesPerLine, line.data() + p, planes, data.data(), dataLength, position)) return false;
        return true;
    }
};

// A little-endian 16-bit field, read as signed.
i32 Signed16(const u8* p) { return i16(u16(p[0] | p[1] << 8)); }

// Reads and checks the file. `paletted` 8-bit pictures need their palette, which must lie
// behind the coded lines.
bool OpenPcx(const char* fileName, PcxFile& pcx, bool needPalette, std::string* refusal) {
    u8 header[kHeaderSize];
    if (!ReadPictureFile(fileName, header, kHeaderSize, pcx.data)) return false;
    // The checks are the PCX marker byte 0x0A, a version above 4 and run-length coding.
    if (header[0] != 0x0A || header[1] <= 4 || header[2] != 1) {
        Refuse(refusal, "%s is not a run-length coded PCX picture of version 5", fileName);
        return false;
    }
    // The header gives inclusive bounds: xmin 0 and xmax 319 make a width of 320.
    pcx.width = Signed16(header + 8) - Signed16(header + 4) + 1;
    pcx.height = Signed16(header + 10) - Signed16(header + 6) + 1;
    pcx.bitsPerPixel = header[3];
    pcx.planes = header[65];
    pcx.bytesPerLine = header[66] | header[67] << 8;
    // These refusals, like the two that follow, leave refusal unchanged.
    if (pcx.width < 1 || pcx.height < 1 || pcx.width > kMaxPictureSide || pcx.height > kMaxPictureSide ||
        pcx.planes < 1)
        return false;
    // A line must hold the width's bits: 320 pixels at 1 bit need at least 40 bytes.
    if (pcx.bytesPerLine < (pcx.width * pcx.bitsPerPixel + 7) / 8) return false;
    pcx.dataLength = int(pcx.data.size());
    // Only pictures that use the palette have it removed from the coded data. When the palette is
    // not needed, its bytes are simply never reached.
    if (needPalette && pcx.bitsPerPixel == 8 && pcx.planes == 1) {
        if (pcx.dataLength < kPaletteSize) return false;
        pcx.dataLength -= kPaletteSize;
    }
    // One coded byte gives at most 63 bytes: a header promising more than the file can hold
    // is refused before the picture's memory is taken.
    const long long decoded = (long long)pcx.height * pcx.planes * pcx.bytesPerLine;
    // For example, 100 rows of 3 planes of 320 bytes make 96000 bytes, which need at least 1524
    // coded bytes.
    if (decoded > (long long)pcx.dataLength * 63) return false;
    pcx.line.assign(size_t(pcx.bytesPerLine) * size_t(pcx.planes), 0);
    return true;
}

bool TrueColourOrPaletted(const char* fileName, const PcxFile& pcx, std::string* refusal) {
    if (pcx.bitsPerPixel == 8 && (pcx.planes == 1 || pcx.planes == 3)) return true;
    Refuse(refusal, "%s is a %i-bit PCX (%i bits in %i planes); PCX pictures are read with 8 bits in one plane "
           "(256 colours) or in three (24-bit true colour)", fileName, pcx.bitsPerPixel * pcx.planes,
           pcx.bitsPerPixel, pcx.planes);
    return false;
}

}  // namespace

bool DecodePcxLine(int bytes, u8* destination, int step, const u8* source, int sourceLength, int& position) {
    int written = 0;
    while (written < bytes) {
        if (position < 0 || position >= sourceLength) return false;
        u8 value = source[position++];
        int count = 1;
        // A byte with both top bits set starts a run: its low six bits are the count, from 0 to
        // 63, and the next byte is the value. So 0xC3 0x7F writes three 0x7F, and a count of 0
        // writes nothing.
        if ((value & 0xC0) == 0xC0) {
            count = value & 0x3F;
            if (position >= sourceLength) return false;
            value = source[position++];
        }
        // The rest of a run that is cut here is dropped; it does not carry into the next line.
        if (count > bytes - written) count = bytes - written;
        for (int k = 0; k < count; k++, written++) destination[written * step] = value;
    }
    return true;
}

bool ReadPicturePCX(const char* fileName, _tPicture& picture, std::string* refusal) {
    picture.Free();
    PcxFile pcx;
    if (!OpenPcx(fileName, pcx, true, refusal) || !TrueColourOrPaletted(fileName, pcx, refusal)) return false;
    if (!picture.Create(pcx.width, pcx.height)) return false;
    const u8* palette = pcx.planes == 1 ? pcx.Palette() : nullptr;
    u8* out = picture.pixels.data();
    for (int y = 0; y < pcx.height; y++) {
        if (!pcx.NextLine()) {
            picture.Free();
            return false;
        }
        for (int x = 0; x < pcx.width; x++, out += 4) {
            // Paletted pixels look up 3 bytes at index times 3; true-colour pixels take their
            // three interleaved planes directly.
            const u8* rgb = palette ? palette + 3 * pcx.line[size_t(x)] : pcx.line.data() + 3 * x;
            // Bytes are alpha, red, green, blue, the order the font code reads as PixelValue.
            out[0] = 255;
            out[1] = rgb[0];
            out[2] = rgb[1];
            out[3] = rgb[2];
        }
    }
    picture.redBits = picture.greenBits = picture.blueBits = 8;
    picture.alphaBits = 0;
    return true;
}

bool ReadBitmapPCX(const char* fileName, _tBitmap& bitmap, std::string* refusal) {
    bitmap.Free();
    PcxFile pcx;
    if (!OpenPcx(fileName, pcx, true, refusal) || !TrueColourOrPaletted(fileName, pcx, refusal)) return false;
    if (!bitmap.Create(pcx.width, pcx.height, vm_bpp)) return false;
    const int bypp = bitmap.BytesPerPixel();
    u32 table[256] = {};
    if (pcx.planes == 1) {
        const u8* palette = pcx.Palette();
        // The palette is converted to screen colours once, so each pixel costs only a table
        // lookup.
        for (int i = 0; i < 256; i++) table[i] = ScreenColor(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
    }
    u8* out = bitmap.data.data();
    for (int y = 0; y < pcx.height; y++) {
        if (!pcx.NextLine()) {
            bitmap.Free();
            return false;
        }
        const u8* in = pcx.line.data();
        for (int x = 0; x < pcx.width; x++, out += bypp) {
            const u32 colour = pcx.planes == 1 ? table[in[x]] : ScreenColor(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
            // The colour's low bytes are written first, as many as the screen depth has.
            for (int b = 0; b < bypp; b++) out[b] = u8(colour >> (8 * b));
        }
    }
    return true;
}

bool ReadIndexPCX(const char* fileName, _tBitmap& bitmap, std::string* refusal) {
    bitmap.Free();
    PcxFile pcx;
    if (!OpenPcx(fileName, pcx, false, refusal)) return false;
    if (pcx.planes != 1 || (pcx.bitsPerPixel != 1 && pcx.bitsPerPixel != 8)) {
        Refuse(refusal, "%s is a %i-bit PCX (%i bits in %i planes); this picture must be an 8-bit PCX of palette "
               "indices (256 colours, one plane) or a 1-bit one", fileName, pcx.bitsPerPixel * pcx.planes,
               pcx.bitsPerPixel, pcx.planes);
        return false;
    }
    if (!bitmap.Create(pcx.width, pcx.height, 8)) return false;
    u8* out = bitmap.data.data();
    // Rows of the index bitmap are width bytes apart.
    for (int y = 0; y < pcx.height; y++, out += pcx.width) {
        if (!pcx.NextLine()) {
            bitmap.Free();
            return false;
        }
        if (pcx.bitsPerPixel == 8) {
            std::memcpy(out, pcx.line.data(), size_t(pcx.width));
        } else {
            // The most significant bit comes first: pixel 10 is bit 5 of byte 1.
            for (int x = 0; x < pcx.width; x++) out[x] = pcx.line[size_t(x >> 3)] >> (7 - (x & 7)) & 1;
        }
    }
    return true;
}
