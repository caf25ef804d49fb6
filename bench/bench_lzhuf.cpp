// LZHUF decoding speed, ours against liblhasa's -lh1- decoder on the same streams.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <lha_decoder.h>
}

#include "molt/decompress.h"

namespace {

// Each input is exactly 1 MiB, 1,048,576 bytes.
constexpr size_t kSize = 1 << 20;

// Random words from a fixed list, seeded so the text is the same every run. The limit is drawn
// afresh after every word, so a sentence ends after 7 to 18 words. A sentence ends with a newline
// one time in five, and words are separated by a comma one time in nine.
std::vector<u8> EnglishText() {
    static const char* const words[] = {
        "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with",
        "be", "by", "on", "not", "he", "this", "are", "or", "his", "from", "at", "which",
        "but", "have", "an", "had", "they", "you", "were", "their", "one", "all", "we", "can",
        "her", "has", "there", "been", "if", "more", "when", "will", "would", "who", "so",
        "no", "she", "other", "its", "may", "these", "what", "them", "than", "some", "him",
        "time", "into", "only", "do", "could", "new", "about", "two", "any", "then", "first",
        "demo", "picture", "music", "scene", "texture", "frame", "light", "camera", "object",
        "between", "through", "because", "without", "another", "something", "important",
        "government", "development", "particular", "information", "understand", "sequence"};
    std::mt19937 random(1);
    std::string text;
    size_t sentence = 0;
    while (text.size() < kSize) {
        std::string word = words[random() % std::size(words)];
        // Capitalises the first word of each sentence; every listed word starts with a lowercase
        // ASCII letter.
        if (sentence == 0) word[0] = char(word[0] - 'a' + 'A');
        text += word;
        if (++sentence > 6 + random() % 12) {
            text += random() % 5 == 0 ? ".\n" : ". ";
            sentence = 0;
        } else {
            text += random() % 9 == 0 ? ", " : " ";
        }
    }
    // Truncates to exactly kSize, possibly in the middle of a word.
    text.resize(kSize);
    return {text.begin(), text.end()};
}

// Machine code and its tables: this program's own file, repeated when short.
std::vector<u8> Executable() {
    // If the file cannot be read, bytes is empty, the loop is skipped and the data becomes kSize
    // zero bytes.
    std::ifstream file("/proc/self/exe", std::ios::binary);
    std::vector<u8> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<u8> data;
    while (!bytes.empty() && data.size() < kSize) data.insert(data.end(), bytes.begin(), bytes.end());
    data.resize(kSize);
    return data;
}

// Rows of a picture with long runs and recurring patterns.
std::vector<u8> Repetitive() {
    std::vector<u8> data;
    std::mt19937 random(2);
    // Each step writes a run of 16 to 315 bytes of one value from 0 to 7. It then writes the 32
    // characters "0123456789abcdef" twice, each raised by that value.
    while (data.size() < kSize) {
        const u8 colour = u8(random() % 8);
        const size_t run = 16 + random() % 300;
        data.insert(data.end(), run, colour);
        for (int i = 0; i < 32; ++i) data.push_back(u8("0123456789abcdef"[i % 16] + colour));
    }
    data.resize(kSize);
    return data;
}

// A read cursor over the encoded stream for liblhasa's callback.
struct Source {
    const u8* data;
    size_t left;
};

// Copies at most what is left and advances the cursor. It returns 0 once the stream is used up.
size_t ReadSource(void* buffer, size_t length, void* user) {
    auto* source = static_cast<Source*>(user);
    const size_t n = std::min(length, source->left);
    std::memcpy(buffer, source->data, n);
    source->data += n;
    source->left -= n;
    return n;
}

bool DecodeWithLhasa(const std::vector<u8>& stream, std::vector<u8>& output) {
    // The decoder type is looked up once. The const_cast is there because the function takes a
    // non-const char*.
    static LHADecoderType* const type = lha_decoder_for_name(const_cast<char*>("-lh1-"));
    Source source{stream.data(), stream.size()};
    // The decoder is given the expected decoded length. It is created and freed on every call, so
    // the liblhasa figure includes that cost.
    LHADecoder* decoder = lha_decoder_new(type, ReadSource, &source, output.size());
    if (!decoder) return false;
    size_t done = 0;
    // Stops when the output is full or a read yields nothing. The call succeeds only if every byte
    // was filled.
    while (done < output.size()) {
        const size_t n = lha_decoder_read(decoder, output.data() + done, output.size() - done);
        if (n == 0) break;
        done += n;
    }
    lha_decoder_free(decoder);
    return done == output.size();
}

struct Input {
    const char* name;
    std::vector<u8> data;
    std::vector<u8> stream;
};

// Encodes once, then checks that both decoders restore the input exactly. On a mismatch it exits
// with status 1, so no benchmark ever times a decoder that gives wrong output.
void Register(Input& input) {
    input.stream = EncodeLzhuf(input.data.data(), input.data.size());
    std::vector<u8> check(input.data.size());
    if (!DecodeLzhuf(input.stream.data(), input.stream.size(), check.data(), check.size()) ||
        check != input.data) {
        std::fprintf(stderr, "%s: our decoder does not give the input back\n", input.name);
        std::exit(1);
    }
    // Zeroing first keeps bytes left from our decode from hiding a short liblhasa output.
    std::fill(check.begin(), check.end(), 0);
    if (!DecodeWithLhasa(input.stream, check) || check != input.data) {
        std::fprintf(stderr, "%s: liblhasa does not give the input back\n", input.name);
        std::exit(1);
    }
    std::printf("%s: %zu bytes encode to %zu\n", input.name, input.data.size(), input.stream.size());

    // The lambdas hold input by reference, so each Input must outlive the benchmark runs.
    benchmark::RegisterBenchmark((std::string("DecodeLzhuf/") + input.name).c_str(),
                                 [&input](benchmark::State& state) {
                                     // Allocated before the timed loop so allocation is not
                                     // measured.
                                     std::vector<u8> output(input.data.size());
                                     for (auto _ : state) {
                                         bool ok = DecodeLzhuf(input.stream.data(), input.stream.size(),
                                                               output.data(), output.size());
                                         benchmark::DoNotOptimize(ok);
                                     }
                                     // Decode rates count decoded bytes and encode rates count
                                     // input bytes, so all three are in uncompressed bytes per
                                     // second.
                                     state.SetBytesProcessed(int64_t(state.iterations() * output.size()));
                                 });
    benchmark::RegisterBenchmark((std::string("EncodeLzhuf/") + input.name).c_str(),
                                 [&input](benchmark::State& state) {
                                     for (auto _ : state) {
                                         auto stream = EncodeLzhuf(input.data.data(), input.data.size());
                                         benchmark::DoNotOptimize(stream.data());
                                     }
                                     state.SetBytesProcessed(int64_t(state.iterations() * input.data.size()));
                                 });
    benchmark::RegisterBenchmark((std::string("Lhasa_lh1/") + input.name).c_str(),
                                 [&input](benchmark::State& state) {
                                     std::vector<u8> output(input.data.size());
                                     for (auto _ : state) {
                                         bool ok = DecodeWithLhasa(input.stream, output);
                                         benchmark::DoNotOptimize(ok);
                                     }
                                     state.SetBytesProcessed(int64_t(state.iterations() * output.size()));
                                 });
}

}  // namespace

int main(int argc, char** argv) {
    // Static so the references captured in Register stay valid. Generation and the round-trip
    // checks run before Initialize, even when a filter selects none of the benchmarks.
    static Input inputs[] = {{"text", EnglishText(), {}},
                             {"binary", Executable(), {}},
                             {"repetitive", Repetitive(), {}}};
    for (Input& input : inputs) Register(input);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
