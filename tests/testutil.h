// Helpers shared by the tests: scratch directories and the locations of test data.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testutil {

// A fresh empty directory, removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Changes the working directory for the scope and restores it afterwards.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& dir);
    ~ScopedCwd();

private:
    std::filesystem::path old_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Runs a program with arguments in a directory and collects what it printed.
struct RunResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};
RunResult RunProgram(const std::vector<std::string>& command, const std::filesystem::path& cwd);

// A program built by this build (zelt2view, deriv).
std::string BuiltProgram(const std::string& name);

// True when the shell finds the program (Xvfb, ffmpeg ...).
bool HaveProgram(const std::string& name);

// An 8-bit RGB PNG (as the player's captures write them); false when it cannot be read.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // rows top to bottom
    unsigned Pixel(int x, int y) const {
        const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
        return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
    }
};
bool ReadPng(const std::filesystem::path& path, RgbImage& image);

// The third-party corpus beside the checkout, or empty when it is not there.
std::filesystem::path CorpusDir();

}  // namespace testutil

// Skips the current test, saying so, when the corpus is absent.
#define REQUIRE_CORPUS()                                                              \
    do {                                                                              \
        if (testutil::CorpusDir().empty()) GTEST_SKIP() << "../shared/corpus absent"; \
    } while (0)
