// Where finished frames go: a window, or nowhere when headless. One table of operations is
// chosen at start; the display layer only talks to the active one.
#pragma once
#include "platform/frame.h"

namespace platform {

struct DisplayOutput {
    const char* name;
    // Size of the desktop the modes must fit.
    void (*desktopSize)(int* width, int* height);
    // Makes the output show frames of this size (the window's client area, scaled).
    bool (*setFrameSize)(int width, int height, bool fullscreen);
    // Shows the frame.
    void (*present)(const FrameView& frame);
};

// No window: a 1920x1080 desktop and frames that go nowhere (captures take them from the
// display layer's surfaces).
const DisplayOutput& HeadlessOutput();

void UseDisplayOutput(const DisplayOutput& output);
const DisplayOutput& ActiveDisplayOutput();

}  // namespace platform
