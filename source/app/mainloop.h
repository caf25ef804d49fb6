// The message loop, the frame driver and shutdown: everything after start-up.
#pragma once

// Opens the window (unless headless), sets up the display, and runs the demo until it ends,
// fails or the window is closed. Returns the exit status.
int RunPlayer();
