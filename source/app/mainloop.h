// The message loop, the frame driver and shutdown: everything after start-up.
#pragma once

// Sound settings the setup dialog would offer, with their defaults: device entry 0 is
// "No Sound", 1 "Default", then the listed devices; frequency entry i is (i + 1) x 11025 Hz.
struct SoundSettings {
    int deviceEntry = 1;
    int frequencyEntry = 3;
    bool bits16 = true;
    bool stereo = true;
};

// Opens the window (unless headless), sets up the display, and runs the demo until it ends,
// fails or the window is closed. Returns the exit status.
int RunPlayer();
