#include "textures/tga.h"

#include <cstddef>
#include <vector>

namespace {
constexpr int kHeaderSize = 18;
}

bool ReadPictureTGA(const char* fileName, _tPicture& picture, std::string* refusal) {
    picture.Free();
    u8 header[kHeaderSize];
    std::vector<u8> data;
    if (!ReadPictureFile(fileName, header, kHeaderSize, data)) return false;
    if (header[2] != 10 || header[16] != 32) {
        Refuse(refusal, "%s is a %i-bit TGA of image type %i; TGA files are read as run-length coded true colour "
               "(image type 10) with 32 bits per pixel only", fileName, header[16], header[2]);
        return false;
    }
    const int width = header[12] | header[13] << 8;
    const int height = header[14] | header[15] << 8;
    // The image ID, then a colour map when one is present (type 10 does not use it).
    std::size_t position = header[0];
    if (header[1] == 1) position += std::size_t(header[5] | header[6] << 8) * std::size_t((header[7] + 7) / 8);
    if (position > data.size()) return false;
    // A packet of 5 bytes gives at most 128 pixels: a header promising more than the file
    // can hold is refused before the picture's memory is taken.
    const long long pixels = (long long)width * height;
    if (width < 1 || height < 1 || pixels > (long long)(data.size() - position) * 26) return false;
    if (!picture.Create(width, height)) return false;

    // Decoded in file order into rows counted from the top. Rows are stored bottom first
    // unless the descriptor's origin bit says top first.
    const bool topFirst = header[17] & 0x20;
    const int rowStep = topFirst ? 1 : -1;
    int x = 0, row = topFirst ? 0 : height - 1;
    long long left = pixels;
    auto put = [&](const u8* bgra) {
        u8* out = picture.pixels.data() + (std::size_t(row) * std::size_t(width) + std::size_t(x)) * 4;
        out[0] = bgra[3];
        out[1] = bgra[2];
        out[2] = bgra[1];
        out[3] = bgra[0];
        if (++x == width) {
            x = 0;
            row += rowStep;
        }
        left--;
    };
    while (left > 0) {
        if (position >= data.size()) {
            picture.Free();
            return false;
        }
        const u8 packet = data[position++];
        long long count = (packet & 0x7F) + 1;
        if (count > left) count = left;  // a packet running past the picture is cut
        if (packet & 0x80) {
            if (data.size() - position < 4) {
                picture.Free();
                return false;
            }
            const u8* pixel = data.data() + position;
            position += 4;
            while (count--) put(pixel);
        } else {
            if ((long long)(data.size() - position) < count * 4) {
                picture.Free();
                return false;
            }
            while (count--) {
                put(data.data() + position);
                position += 4;
            }
        }
    }
    picture.redBits = picture.greenBits = picture.blueBits = picture.alphaBits = 8;
    return true;
}
