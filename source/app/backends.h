// The back ends of a run, chosen once at start from the options, each from its table of
// operations: where frames are shown (a window or nowhere), where the sound goes (a device,
// nowhere or a WAV file), which clock drives the frames (steady or fixed-step), and where
// frames are captured (PNG files, a video), and the 3D device with what the 3D engine is given.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine3d/engine3d.h"
#include "platform/capture.h"
#include "platform/clock.h"

struct BackEnds {
    bool window = false;
    std::unique_ptr<platform::FixedStepTicks> fixedClock;  // null: the steady clock
    std::vector<std::unique_ptr<platform::FrameSink>> captures;
    std::string wavPath;     // where the sound goes: --wav, or the sound on its way into --video
    bool wavIsTemporary = false;
};

// The 3D device for the display layer (InitDD), made anew at every mode set-up: the software
// rasterizer on two threads, which the scenes' shared loops use as well.
std::unique_ptr<render::Device3D> NewDevice3D();

// What the 3D engine imports (Get3DAPI): the display layer's device (with its screen window),
// the renderer's filtering, the w-buffer option and the logbook.
const _t3Dimport& Engine3DImports();

// Chooses and opens the back ends, and gives the 3D engine its imports; false, after a line on standard error, when one cannot be
// opened (nothing is left open then). A headless run has no window and no sound device.
bool OpenBackEnds(const ViewerOptions& options, bool headless, bool fullscreen, const char* caption,
                  BackEnds* backEnds);

// Hands the frame to every capture; a capture that fails says why and is dropped.
void CaptureFrame(BackEnds& backEnds, const platform::FrameView& frame, long number);

// Completes the captures (after the sound library was freed, so the WAV is complete), closes
// the window and returns to the steady clock.
void CloseBackEnds(BackEnds& backEnds);
