#include "platform/audio_sample.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// A read-only memory file for libsndfile's virtual I/O.
struct MemoryFile {
    const u8* data;
    sf_count_t size;
    sf_count_t pos;
};

sf_count_t MemLength(void* user) { return static_cast<MemoryFile*>(user)->size; }

sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : f->size;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    sf_count_t pos;
    if (__builtin_add_overflow(base, offset, &pos) || pos < 0) return -1;
    f->pos = pos;  // past the end is allowed, as with a file; reads there give nothing
    return f->pos;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    if (count <= 0 || f->pos >= f->size) return 0;
    sf_count_t n = std::min(count, f->size - f->pos);
    std::memcpy(ptr, f->data + f->pos, size_t(n));
    f->pos += n;
    return n;
}

sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

// A RIFF (WAV) or AIFF file rebuilt with only the chunks that hold the sound, each cut to the
// bytes that exist. libsndfile's readers of the other chunks (LIST and the like, which a
// player never needs) can spin for minutes on damaged ones. Empty for other formats.
std::vector<u8> SoundChunksOnly(const u8* data, size_t size) {
    if (size < 12) return {};
    const bool riff = std::memcmp(data, "RIFF", 4) == 0, rifx = std::memcmp(data, "RIFX", 4) == 0;
    const bool form = std::memcmp(data, "FORM", 4) == 0;
    if (!riff && !rifx && !form) return {};
    static const char* const kWave[] = {"fmt ", "fact", "data"};
    static const char* const kAiff[] = {"COMM", "SSND", "FVER"};
    const bool little = riff;
    auto get32 = [&](const u8* b) {
        return little ? u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24
                      : u32(b[3]) | u32(b[2]) << 8 | u32(b[1]) << 16 | u32(b[0]) << 24;
    };
    auto put32 = [&](u8* b, u32 v) {
        for (int i = 0; i < 4; ++i) b[little ? i : 3 - i] = u8(v >> (8 * i));
    };
    std::vector<u8> out(data, data + 12);
    for (size_t at = 12; at + 8 <= size;) {
        const size_t length = std::min<size_t>(get32(data + at + 4), size - at - 8);
        bool wanted = false;
        for (const char* id : form ? kAiff : kWave) wanted = wanted || std::memcmp(data + at, id, 4) == 0;
        if (wanted) {
            const size_t chunk = out.size();
            out.insert(out.end(), data + at, data + at + 8 + length);
            put32(out.data() + chunk + 4, u32(length));
            if (length & 1) out.push_back(0);
        }
        at += 8 + length + (length & 1);
    }
    put32(out.data() + 4, u32(out.size() - 8));
    return out;
}

u32 BytesPerValue(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:  // 16-bit PCM, and compressed formats decode to 16 bits
        return 2;
    }
}

}  // namespace

std::unique_ptr<AudioSample> AudioSample::Decode(const void* data, size_t size) {
    if (!data || size == 0) return nullptr;
    const std::vector<u8> rebuilt = SoundChunksOnly(static_cast<const u8*>(data), size);
    MemoryFile file{static_cast<const u8*>(data), sf_count_t(size), 0};
    if (!rebuilt.empty()) file = {rebuilt.data(), sf_count_t(rebuilt.size()), 0};
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf) return nullptr;
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> closer(sf, sf_close);
    if (info.channels < 1 || info.samplerate <= 0) return nullptr;
    // Values stay nominally in -1..1 for float files too (no clipping by libsndfile).
    sf_command(sf, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);

    const int inChannels = info.channels;
    const int outChannels = inChannels == 1 ? 1 : 2;
    // Read in blocks until the decoder stops: the header's frame count is not trusted.
    const sf_count_t blockFrames = std::max(1, 16384 / inChannels);
    std::vector<float> block(size_t(blockFrames) * size_t(inChannels));
    std::vector<float> values;
    size_t frames = 0;
    for (;;) {
        sf_count_t n = sf_readf_float(sf, block.data(), blockFrames);
        if (n <= 0) break;
        if (frames + size_t(n) > kMaxFrames) return nullptr;
        for (sf_count_t i = 0; i < n; ++i)
            for (int c = 0; c < outChannels; ++c)
                values.push_back(block[size_t(i) * size_t(inChannels) + size_t(c)]);
        frames += size_t(n);
    }
    // What decoded before damage further on is kept, as a player would play it.
    if (frames == 0) return nullptr;
    // A damaged float file may hold NaN or infinities: they would poison the whole mix.
    for (float& v : values)
        if (!std::isfinite(v)) v = 0.0f;
    return std::unique_ptr<AudioSample>(new AudioSample(
        info.samplerate, outChannels, BytesPerValue(info.format) * u32(inChannels),
        std::move(values)));
}

}  // namespace platform
