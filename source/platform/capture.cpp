#include "platform/capture.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/numeric.h"

namespace platform {

std::vector<u8> FrameToRgb24(const FrameView& frame) {
    // 5-6-5 or 5-5-5: blue in the low five bits, green above it, red above green.
    const int gBits = frame.format == FrameFormat::Rgb565 ? 6 : 5;
    const int rShift = 5 + gBits;
    std::vector<u8> rgb(size_t(frame.width) * frame.height * 3);
    u8* out = rgb.data();
    for (int y = 0; y < frame.height; y++) {
        const u16* row = reinterpret_cast<const u16*>(frame.memory + size_t(y) * frame.pitch);
        for (int x = 0; x < frame.width; x++) {
            u32 p = row[x];
            *out++ = u8(ExpandChannel((p >> rShift) & 31, 5));
            *out++ = u8(ExpandChannel((p >> 5) & ((1u << gBits) - 1), gBits));
            *out++ = u8(ExpandChannel(p & 31, 5));
        }
    }
    return rgb;
}

bool WritePng(const FrameView& frame, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<u8> rgb = FrameToRgb24(frame);
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png))) ok = false;  // libpng reports errors by longjmp
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Fast compression: captures are written every frame.
        png_set_compression_level(png, 1);
        png_write_info(png, info);
        for (int y = 0; y < frame.height; y++) png_write_row(png, rgb.data() + size_t(y) * frame.width * 3);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

// Runs a program with arguments (no shell) and waits for it; with `input` the program's
// standard input is a pipe left open for the caller, and the pid is returned instead.
static int Spawn(const std::vector<std::string>& args, int* input) {
    int fds[2] = {-1, -1};
    if (input && pipe2(fds, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        if (input) dup2(fds[0], 0);
        int devnull = open("/dev/null", O_RDWR);
        if (!input) dup2(devnull, 0);
        dup2(devnull, 1);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (input) {
        close(fds[0]);
        if (pid < 0) {
            close(fds[1]);
            return -1;
        }
        *input = fds[1];
        return pid;
    }
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool FfmpegAvailable() { return Spawn({"ffmpeg", "-version"}, nullptr) == 0; }

VideoWriter::~VideoWriter() {
    if (pipe_ >= 0) close(pipe_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

bool VideoWriter::Start(const std::string& path, int width, int height, long fpsNum, long fpsDen) {
    path_ = path;
    videoOnly_ = path + ".video.mkv";
    width_ = width;
    height_ = height;
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string rate = std::to_string(fpsNum) + "/" + std::to_string(fpsDen);
    // A broken pipe must end the write with an error, not the program.
    signal(SIGPIPE, SIG_IGN);
    pid_ = Spawn({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "rawvideo", "-pixel_format", "rgb24",
                  "-video_size", size, "-framerate", rate, "-i", "-", "-c:v", "ffv1", videoOnly_},
                 &pipe_);
    return pid_ > 0;
}

bool VideoWriter::AddFrame(const FrameView& frame) {
    if (pipe_ < 0 || frame.width != width_ || frame.height != height_) return false;
    std::vector<u8> rgb = FrameToRgb24(frame);
    size_t done = 0;
    while (done < rgb.size()) {
        ssize_t n = write(pipe_, rgb.data() + done, rgb.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool VideoWriter::Finish(const std::string& wavPath) {
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    std::vector<std::string> mux = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", videoOnly_};
    if (!wavPath.empty()) mux.insert(mux.end(), {"-i", wavPath});
    mux.insert(mux.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18"});
    if (!wavPath.empty()) mux.insert(mux.end(), {"-c:a", "aac", "-b:a", "192k"});
    mux.push_back(path_);
    bool ok = Spawn(mux, nullptr) == 0;
    std::remove(videoOnly_.c_str());
    return ok;
}

}  // namespace platform
