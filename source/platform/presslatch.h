// One key or button as a thread that polls its state sees it: every press shows as one change
// to down, also a tap over before the next look and two taps between two looks (the second
// waits for the next look, after an up).
#pragma once
#include "base/types.h"

namespace platform {

struct PressLatch {
    u8 pending = 0;  // presses no look has shown yet
    bool shownDown = false;

    void Press() {
        if (pending < 255) ++pending;
    }
    // What a look shows (0x80 down, 0 up), given the state now.
    u8 Show(u8 now) {
        bool down = (now & 0x80) != 0;
        if (shownDown && pending) {
            down = false;  // the up between the press shown last and the next one
        } else if (!shownDown && pending) {
            down = true;
            --pending;
        }
        shownDown = down;
        return down ? 0x80 : 0;
    }
};

}  // namespace platform
