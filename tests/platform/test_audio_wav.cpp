// The WAV writer: a file that players read while it is written, and its size limit.
#include <sndfile.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio_wav.h"
#include "testutil.h"

using platform::WavWriter;

namespace {

// What libsndfile reads of a WAV file: its frames as 16-bit stereo values.
std::vector<i16> ReadBack(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    if (!sf) return {};
    std::vector<i16> values(size_t(info.frames) * 2);
    const sf_count_t got = sf_readf_short(sf, values.data(), info.frames);
    sf_close(sf);
    values.resize(size_t(got) * 2);
    return values;
}

// Frames whose values count up from `from` (left) and down (right).
std::vector<i16> Ramp(int from, size_t frames) {
    std::vector<i16> values;
    for (size_t i = 0; i < frames; ++i) {
        values.push_back(i16(from + int(i)));
        values.push_back(i16(-from - int(i)));
    }
    return values;
}

}  // namespace

// A writer that is never closed (a killed run) leaves a file that reads up to the last
// second, and nothing it did not hold yet.
TEST(WavWriterTest, HeaderFollowsTheDataEverySecond) {
    testutil::TempDir dir;
    const auto path = dir.path() / "open.wav";
    const u32 rate = 1000;
    auto wav = WavWriter::Create(path.string(), rate);
    ASSERT_TRUE(wav);
    EXPECT_TRUE(ReadBack(path).empty());
    struct Step {
        size_t frames;     // written in this step, 300 at a time
        size_t readable;   // frames a reader finds after it
    };
    int next = 0;
    for (const Step& step : {Step{900, 0}, Step{300, 1200}, Step{900, 1200}, Step{300, 2400}}) {
        for (size_t done = 0; done < step.frames; done += 300) {
            const std::vector<i16> block = Ramp(next, 300);
            ASSERT_TRUE(wav->Write(block.data(), 300));
            next += 300;
        }
        EXPECT_EQ(ReadBack(path), Ramp(0, step.readable)) << "after " << next << " frames";
        EXPECT_GE(std::filesystem::file_size(path), 44 + 4 * u64(step.readable)) << "the data the header counts";
    }
    EXPECT_TRUE(wav->Close());
    EXPECT_EQ(ReadBack(path), Ramp(0, 2400));
}

// The size limit: a write that would pass it is refused whole, says why, and the file stays
// complete up to the frames before it.
TEST(WavWriterTest, StopsBeforeItsSizeLimit) {
    testutil::TempDir dir;
    const auto path = dir.path() / "full.wav";
    auto wav = WavWriter::Create(path.string(), 44100, 4000);  // 1000 frames
    ASSERT_TRUE(wav);
    const std::vector<i16> block = Ramp(0, 300);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(wav->Write(block.data(), 300));
    EXPECT_TRUE(wav->error().empty());
    EXPECT_FALSE(wav->Write(block.data(), 300));
    EXPECT_EQ(wav->error(), path.string() + " is full: a WAV file holds at most 4 GiB of sound");
    EXPECT_FALSE(wav->Write(block.data(), 1)) << "nothing after the limit, though one would fit";
    EXPECT_EQ(wav->frames(), 900u);
    EXPECT_TRUE(wav->Close()) << "a full file is complete";
    std::vector<i16> want;
    for (int i = 0; i < 3; ++i) want.insert(want.end(), block.begin(), block.end());
    EXPECT_EQ(ReadBack(path), want);
    EXPECT_EQ(std::filesystem::file_size(path), 44u + 3600u);

    // The format's own limit: the RIFF size of a full file just fits 32 bits.
    EXPECT_EQ(WavWriter::kMaxDataBytes + 44 - 8, 0xFFFFFFFFull);
}
