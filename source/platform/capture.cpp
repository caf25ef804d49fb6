/*
 * Turns 16-bit frames into packed 24-bit RGB and delivers them as numbered PNG files or through
 * ffmpeg. FrameToRgb24 serves both sinks. VideoSink starts ffmpeg on its first frame, using that
 * frame's size, and streams raw RGB to ffmpeg's standard input to build a lossless intermediate
 * file. Finish waits for that process, runs a second ffmpeg to encode H.264 with the optional WAV
 * as AAC, and deletes the intermediate. Spawn runs both processes without a shell.
 */
#include "platform/capture.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/numeric.h"

namespace platform {

// pitch is in bytes per source row, while the output rows are packed at width * 3. Rgb565 gives
// gBits 6 and rShift 11; the other format gives a 5-bit green mask and rShift 10.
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

// The file is closed on every path after fopen. The result is true only when libpng finished
// without error and fclose succeeded.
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
    // Frees whatever was created, also after a longjmp out of the writes above.
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

// Runs a program with arguments (no shell) and waits for it; with `input` the program's
// standard input is a pipe left open for the caller, and the pid is returned instead.
static int Spawn(const std::vector<std::string>& args, int* input) {
    int fds[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe's write end out of the exec'd child. The dup2 copy on descriptor 0
    // does not carry the flag, so the child keeps its input.
    if (input && pipe2(fds, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    // In the child, standard output goes to /dev/null while standard error is kept, so ffmpeg's
    // error log still appears. Exit code 127 reports a failed exec.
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
        // The parent drops the read end, so the program sees end of input once the caller closes
        // the write end.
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
    // Waits again when a signal interrupts the wait. A program killed by a signal gives -1.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool FfmpegAvailable() { return Spawn({"ffmpeg", "-version"}, nullptr) == 0; }

namespace {

class PngSink final : public FrameSink {
public:
    explicit PngSink(std::string directory) : directory_(std::move(directory)) {}
    bool Add(const FrameView& frame, long number, std::string* error) override {
        char name[32];
        // Frame 42 becomes frame-000042.png, so names sort in frame order up to frame 999999.
        std::snprintf(name, sizeof name, "frame-%06ld.png", number);
        // Written beside its name and renamed when whole, so a run stopped mid-frame, or a
        // full disk, never leaves a cut picture under a frame's name.
        const std::filesystem::path path = std::filesystem::path(directory_) / name, part = path.string() + ".part";
        std::error_code renamed;
        if (WritePng(frame, part.string())) {
            std::filesystem::rename(part, path, renamed);
            if (!renamed) return true;
        }
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        *error = std::string("cannot write ") + name + " in " + directory_;
        return false;
    }
    bool Finish(std::string*) override { return true; }

private:
    std::string directory_;
};

// Raw RGB frames piped into ffmpeg, encoded losslessly into a temporary file; Finish encodes
// the result with the sound.
class VideoSink final : public FrameSink {
public:
    VideoSink(std::string path, long fpsNum, long fpsDen, std::string wavPath)
        : path_(std::move(path)), videoOnly_(path_ + ".video.mkv"), wavPath_(std::move(wavPath)),
          fpsNum_(fpsNum), fpsDen_(fpsDen) {}
    // Covers a sink dropped without Finish: closing the pipe ends ffmpeg's input, and the wait
    // reaps the process.
    ~VideoSink() override {
        if (pipe_ >= 0) close(pipe_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    VideoSink(const VideoSink&) = delete;
    VideoSink& operator=(const VideoSink&) = delete;

    bool Add(const FrameView& frame, long, std::string* error) override {
        // Only the first frame starts ffmpeg; every later frame must have the same size, because
        // rawvideo input has a fixed frame size.
        if (pid_ <= 0 && !Start(frame.width, frame.height)) {
            *error = "cannot start ffmpeg";
            return false;
        }
        if (pipe_ < 0 || frame.width != width_ || frame.height != height_ || !WriteAll(FrameToRgb24(frame))) {
            *error = "ffmpeg stopped taking frames";
            return false;
        }
        return true;
    }

    bool Finish(std::string* error) override {
        // With no frame, no ffmpeg ran and no output exists, which still counts as success.
        if (pid_ <= 0) return true;  // no frame came
        // Closing the pipe gives ffmpeg end of input, so it completes the intermediate file and
        // exits.
        if (pipe_ >= 0) close(pipe_);
        pipe_ = -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ok) {
            std::vector<std::string> mux = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", videoOnly_};
            if (!wavPath_.empty()) mux.insert(mux.end(), {"-i", wavPath_});
            mux.insert(mux.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18"});
            if (!wavPath_.empty()) mux.insert(mux.end(), {"-c:a", "aac", "-b:a", "192k"});
            mux.push_back(path_);
            ok = Spawn(mux, nullptr) == 0;
        }
        // The intermediate is removed whether or not the final encode succeeded.
        std::remove(videoOnly_.c_str());
        if (!ok) *error = "ffmpeg could not finish " + path_;
        return ok;
    }

private:
    bool Start(int width, int height) {
        width_ = width;
        height_ = height;
        std::string size = std::to_string(width) + "x" + std::to_string(height);
        std::string rate = std::to_string(fpsNum_) + "/" + std::to_string(fpsDen_);
        // A broken pipe must end the write with an error, not the program.
        signal(SIGPIPE, SIG_IGN);
        pid_ = Spawn({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "rawvideo", "-pixel_format", "rgb24",
                      "-video_size", size, "-framerate", rate, "-i", "-", "-c:v", "ffv1", videoOnly_},
                     &pipe_);
        return pid_ > 0;
    }

    bool WriteAll(const std::vector<u8>& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            // write may accept only part of the bytes, so the loop resends the rest. A return of
            // 0, or an error such as EPIPE after ffmpeg exited, gives false.
            ssize_t n = write(pipe_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    }

    std::string path_, videoOnly_, wavPath_;
    long fpsNum_, fpsDen_;
    int width_ = 0, height_ = 0;
    int pipe_ = -1;
    // -1 until Start and again after Finish has reaped the process, so the destructor never waits
    // twice.
    int pid_ = -1;
};

}  // namespace

// Creates the whole directory tree up front; a directory that already exists is not an error.
std::unique_ptr<FrameSink> OpenPngSink(const std::string& directory, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        *error = "cannot create " + directory;
        return nullptr;
    }
    return std::make_unique<PngSink>(directory);
}

// An empty wavPath makes Finish encode the video without a sound track.
std::unique_ptr<FrameSink> OpenVideoSink(const std::string& path, long fpsNum, long fpsDen,
                                         const std::string& wavPath) {
    return std::make_unique<VideoSink>(path, fpsNum, fpsDen, wavPath);
}

}  // namespace platform
