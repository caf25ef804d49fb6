// What the benchmarks drawing through llvmpipe share: GL set up to take our screen vertices,
// and a main that ends with the ratios measured.
#pragma once
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace osmesabench {

// Screen coordinates with y down, pixel centres at integers as ours (GL's lie at half
// pixels), depth z -> z; no dither, no culling, smooth shading.
inline void ScreenSpace(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.5, width - 0.5, height - 0.5, -0.5, 0.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DITHER);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
}

// The report the flags ask for, passed on unchanged, keeping each benchmark's real time per
// iteration (the median where repetitions give one).
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    explicit RatioReporter(benchmark::BenchmarkReporter* display) : display_(display) {}
    bool ReportContext(const Context& context) override {
        display_->SetOutputStream(&GetOutputStream());
        display_->SetErrorStream(&GetErrorStream());
        return display_->ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        // Repetitions come first, their aggregates after them.
        for (const Run& run : runs)
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
        display_->ReportRuns(runs);
    }
    void Finalize() override { display_->Finalize(); }
    double Time(const std::string& name) const {
        const auto time = times_.find(name);
        return time == times_.end() ? 0.0 : time->second;
    }
    const std::map<std::string, double>& Times() const { return times_; }

private:
    benchmark::BenchmarkReporter* display_;
    std::map<std::string, double> times_;
};

// Runs the benchmarks and prints one line of ratios: for each workload, llvmpipe's frame time
// over ours (`<workload>/ours/1thread` or `/2threads`) at equal threads, as LP_NUM_THREADS
// says (0 or 1: one thread; 2: two; unset: all cores, against both of ours). Where workloads
// have a fill ceiling (`<workload>/ceiling/1thread` or `/2threads`), a second line gives our
// frame time over it at equal threads.
inline int RunWithRatios(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::BenchmarkReporter* display = benchmark::CreateDefaultDisplayReporter();
    RatioReporter reporter(display);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* env = std::getenv("LP_NUM_THREADS");
    const std::string setting = env ? std::string("LP_NUM_THREADS=") + env : "all_cores";
    std::vector<std::string> ours;
    if (!env || std::atoi(env) <= 1) ours.push_back("1thread");
    if (!env || std::atoi(env) >= 2) ours.push_back("2threads");
    // ", workload threads ratio" for each workload named with `marker` and each of `threads`:
    // first over second, where second is the time of `<workload>/ours/<threads>`, and first
    // is the marked one's or, with `perThreads`, the time of `<workload><marker><threads>`.
    const auto ratios = [&reporter](const std::string& marker, bool perThreads, bool oursOver,
                                    const std::vector<std::string>& threadCounts) {
        std::string line;
        for (const auto& [name, time] : reporter.Times()) {
            const size_t at = name.find(marker);
            if (at == std::string::npos) continue;
            const std::string workload = name.substr(0, at);
            for (const std::string& threads : threadCounts) {
                if (perThreads ? name != workload + marker + threads + "/real_time" : name != workload + marker + "/real_time") continue;
                const double mine = reporter.Time(workload + "/ours/" + threads + "/real_time");
                if (mine <= 0.0 || time <= 0.0) continue;
                char ratio[128];
                std::snprintf(ratio, sizeof ratio, "%s%s %s %.2fx", line.empty() ? "" : ", ", workload.c_str(),
                              threads.c_str(), oursOver ? mine / time : time / mine);
                line += ratio;
            }
        }
        return line;
    };
    const std::string mesa = ratios("/llvmpipe/" + setting, false, false, ours);
    const std::string ceiling = ratios("/ceiling/", true, true, {"1thread", "2threads"});
    // After a console report on its output; after JSON or CSV, which scripts read, apart.
    FILE* out = dynamic_cast<benchmark::ConsoleReporter*>(display) ? stdout : stderr;
    std::fflush(stdout);
    if (!mesa.empty()) std::fprintf(out, "llvmpipe (%s) frame time over ours: %s\n", setting.c_str(), mesa.c_str());
    if (!ceiling.empty()) std::fprintf(out, "ours over the fill ceiling (frame time): %s\n", ceiling.c_str());
    benchmark::Shutdown();
    return 0;
}

}  // namespace osmesabench
