/*
 * The back ends of a run are opened in a fixed order: captures first, then the 3D imports, the
 * clock, the sound driver, and finally the display output. Headless output is installed before any
 * window, so it stays when there is no window or the window fails. CloseBackEnds undoes all of
 * this, and OpenBackEnds also calls it when the window fails. CaptureFrame feeds each frame to
 * every capture still open.
 */
#include "app/backends.h"

#include <cstdio>

#include "base/logbook.h"
#include "base/parallel.h"
#include "molt/moltddrw.h"
#include "platform/audio.h"
#include "platform/audio_output.h"
#include "platform/output.h"
#include "platform/window.h"

namespace {

// These read the display layer's globals at each call, so the engine sees the current device and
// settings.
render::Device3D* CurrentDevice3D() { return D3Ddevice; }

bool HardwareFiltering() { return dd_hardware; }

bool WBufferAllowed() { return dd_wBufferAllowed; }

// The sink list is filled in order: the video sink, then PNG frames. A PNG sink that cannot open
// returns false, and the caller clears what was pushed.
bool OpenCaptures(const ViewerOptions& o, BackEnds* b) {
    std::string error;
    std::string framesDir = o.captureDir;
    b->wavPath = o.wavFile;
    if (!o.videoFile.empty()) {
        const bool encoder = platform::FfmpegAvailable();
        if (b->wavPath.empty()) {
            b->wavPath = o.videoFile + ".wav";
            // With an encoder, the WAV only feeds the video and is deleted at close. Without one,
            // it is kept beside the frames.
            b->wavIsTemporary = encoder;
        }
        if (encoder) {
            b->captures.push_back(platform::OpenVideoSink(o.videoFile, o.fpsNum, o.fpsDen, b->wavPath));
        } else {
            // No encoder: the frames and the sound beside the file name.
            framesDir = o.videoFile + ".frames";
            std::fprintf(stderr, "zelt2view: ffmpeg not found; writing PNG frames to %s and the sound to %s\n",
                         framesDir.c_str(), b->wavPath.c_str());
        }
    }
    if (!framesDir.empty()) {
        auto frames = platform::OpenPngSink(framesDir, &error);
        if (!frames) {
            std::fprintf(stderr, "zelt2view: %s\n", error.c_str());
            return false;
        }
        b->captures.push_back(std::move(frames));
    }
    return true;
}

}  // namespace

std::unique_ptr<render::Device3D> NewDevice3D() {
    // Two threads draw, and the scenes' loops share them.
    SetParallelThreads(2);
    // Two drawing threads, matching the two parallel threads set above.
    return render::CreateSoftwareDevice3D(2);
}

const _t3Dimport& Engine3DImports() {
    // The table is built once, on the first call.
    static const _t3Dimport imports{CurrentDevice3D, HardwareFiltering, WBufferAllowed, LogWrite};
    return imports;
}

bool OpenBackEnds(const ViewerOptions& o, bool headless, bool fullscreen, const char* caption, BackEnds* b) {
    if (!OpenCaptures(o, b)) {
        b->captures.clear();
        return false;
    }
    Get3DAPI(Engine3DImports());
    // Captures follow the fixed-step clock too, so their frames and sound stay in step; an
    // author's run follows the wall clock whatever it shows or records.
    if (!o.author && !o.watch && (headless || o.fpsGiven || !b->captures.empty() || !o.wavFile.empty())) {
        b->fixedClock = std::make_unique<platform::FixedStepTicks>(o.fpsNum, o.fpsDen);
        platform::SetTickSource(b->fixedClock.get());
    }
    if (!b->wavPath.empty())
        platform::AudioSelectDriver(platform::WavAudioDriver(), b->wavPath, u64(o.wavLimit));
    else
        platform::AudioSelectDriver(headless ? platform::NullAudioDriver() : platform::SdlAudioDriver());
    // Headless output is chosen before any window, so it stays when there is no window or the
    // window fails.
    platform::UseDisplayOutput(platform::HeadlessOutput());
    if (!headless) {
        platform::WindowSettings settings;
        settings.title = caption;
        settings.fullscreen = fullscreen;
        settings.scale = o.scale;
        settings.scaleFit = o.scaleFit;
        if (!platform::OpenWindow(settings)) {
            // This closes the captures and the clock opened above.
            CloseBackEnds(*b);
            return false;
        }
        platform::UseDisplayOutput(platform::WindowOutput());
        b->window = true;
    }
    return true;
}

void CaptureFrame(BackEnds& b, const platform::FrameView& frame, long number) {
    std::string error;
    // erase returns the next element, so a failed capture is dropped and never sees later frames.
    for (auto it = b.captures.begin(); it != b.captures.end();) {
        if ((*it)->Add(frame, number, &error)) {
            ++it;
            continue;
        }
        std::fprintf(stderr, "zelt2view: %s\n", error.c_str());
        it = b.captures.erase(it);
    }
}

void CloseBackEnds(BackEnds& b) {
    std::string error;
    for (auto& capture : b.captures)
        if (!capture->Finish(&error)) std::fprintf(stderr, "zelt2view: %s\n", error.c_str());
    b.captures.clear();
    // The temporary WAV is removed only after every capture has finished.
    if (b.wavIsTemporary) std::remove(b.wavPath.c_str());
    if (b.window) platform::CloseWindow();
    b.window = false;
    platform::UseDisplayOutput(platform::HeadlessOutput());
    // The tick source is cleared before the fixed clock it points to is freed.
    platform::SetTickSource(nullptr);
    b.fixedClock.reset();
}
