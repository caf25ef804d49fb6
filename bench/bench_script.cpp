// Scanner throughput on a large generated script with defines and macros, and Evaluate
// calls of a three-component Kochanek-Bartels track of 100 keys.
#include <cmath>
#include <string>

#include <benchmark/benchmark.h>

#include "anim/interpolators.h"
#include "molt/lookup.h"
#include "script/scanner.h"

namespace {

// The script starts with four defines and a line comment, then adds 20000 entry lines. Each line
// uses both macros, a block comment, a `$` number (i % 4096, so 0..4095 repeating), an exponent
// number and a quoted path. For i = 7 the line holds "7.5", "($7, 7e-2)" and "pic7.pcx".
std::string GeneratedScript() {
    std::string text =
        "#define W 320\n"
        "#define H 240\n"
        "#define MID(a, b) ((a) + (b)) / 2\n"
        "#define RGB(r, g, b) (r / 255.0, g / 255.0, b / 255.0)\n"
        "// a generated pipeline\n";
    for (int i = 0; i < 20000; i++) {
        std::string n = std::to_string(i);
        text += "entry " + n + ".5 : MID(W, H) : wobble { color RGB(" + n + ", 128, 64); /* note */ position " +
                "interpolate kbspline { 0 : (W, H), relative 1 : ($" + std::to_string(i % 4096) + ", " + n +
                "e-2) }; file \"pictures\\\\pic" + n + ".pcx\"; }\n";
    }
    return text;
}

void BM_ScannerTokens(benchmark::State& state) {
    std::string text = GeneratedScript();
    ClearOpeners();
    // Every name opens the same in-memory text. The lambda holds `text` by reference, so the
    // openers are cleared before `text` goes out of scope.
    RegisterOpener([&text](const char*, int) -> std::unique_ptr<TStream> {
        return std::make_unique<TMemFile>(reinterpret_cast<u8*>(text.data()), i32(text.size()), true);
    });
    long long tokens = 0;
    for (auto _ : state) {
        cScanner scanner;
        long long count = 0;
        // Counts each token up to kTokEnd. On a quote token it calls ReadString before the next
        // NextToken.
        auto countTokens = [](cScanner& s, void* user) {
            long long& n = *static_cast<long long*>(user);
            for (; s.Token != kTokEnd; s.NextToken()) {
                n++;
                if (s.Token == kTokQuote) s.ReadString();
            }
        };
        if (!scanner.ParseFile("bench.zs", countTokens, &count)) state.SkipWithError("parse failed");
        // Tokens add up over all iterations, so the rate below is total tokens over total timed
        // run.
        tokens += count;
    }
    ClearOpeners();
    state.counters["tokens/s"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ScannerTokens)->Unit(benchmark::kMillisecond);

void BM_KochanekBartelsEvaluate(benchmark::State& state) {
    cView3Di_kbsplines track(3);
    for (int k = 0; k < 100; k++) {
        float v[3] = {std::sin(k * 0.3f), std::cos(k * 0.7f), float(k % 7)};
        // Keys sit at frames 0..99, three floats each.
        track.AddKey(float(k), v, 0.1f * float(k % 3), -0.2f, 0.3f, 0, 0);
    }
    track.Prepare();
    float t = 0;
    for (auto _ : state) {
        track.Evaluate(t);
        benchmark::DoNotOptimize(track.values.data());
        // Steps by 0.37 and wraps back into the key range, e.g. 98.9 → 99.27 → 0.27.
        t += 0.37f;
        if (t > 99) t -= 99;
    }
    state.counters["evaluations/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KochanekBartelsEvaluate);

}  // namespace

BENCHMARK_MAIN();
