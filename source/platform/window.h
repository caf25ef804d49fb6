// The player's window: an SDL window that shows the 16-bit frames scaled with their aspect
// kept, and turns SDL's events into the messages the window procedure handles. Keys arrive
// as Windows virtual-key codes. Only used with a display; headless runs never open it.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"

namespace platform {

enum class WindowMessageType {
    Activate,    // the window got the input focus
    Deactivate,  // it lost it
    KeyDown,     // vk holds the virtual-key code
    Close,       // the user asked to close the window
    MouseMove,   // x, y in frame pixels
};

struct WindowMessage {
    WindowMessageType type;
    int vk = 0;
    int x = 0, y = 0;
};

struct WindowSettings {
    std::string title;
    bool fullscreen = true;  // desktop fullscreen; Alt+Enter toggles
    int scale = 0;           // window scale factor, 0 for the largest that fits
    bool scaleFit = false;   // as large as the desktop allows, aspect kept
};

struct DisplayOutput;

// Opens the window. False with SDL's reason on standard error.
bool OpenWindow(const WindowSettings& settings);
// The output that shows frames in the open window.
const DisplayOutput& WindowOutput();
// Takes the next message; false when none is waiting.
bool PollWindowMessage(WindowMessage& message);
void CloseWindow();

// A message box over the window, when there is one.
void ShowMessageBox(const char* caption, const char* text);

// The period key, outside the script key table: the window still reports it (as Windows'
// VK_OEM_PERIOD), for the player's own use.
constexpr int kVkPeriod = 0xBE;

// The Windows virtual-key codes an SDL key code gives, in the order they reach the window
// procedure; none when the key has no code.
std::vector<int> VirtualKeysFromSdl(int sdlKeycode);

// The input snapshot the setup dialog polls from its own thread: keys by DirectInput scan
// code, mouse movement and wheel notches (positive away from the user) since the last
// snapshot, and buttons. The main thread publishes it. The pointer's position is in frame
// pixels: the window's scale and letterbox taken off (outside the frame it lies beyond its
// edges). Alt+Enter is the window's own and never shows as an Enter press.
struct InputSnapshot {
    u8 keys[256] = {};
    int mouseDx = 0, mouseDy = 0;
    int mouseX = 0, mouseY = 0;
    int wheel = 0;
    u8 buttons[3] = {};
};
InputSnapshot TakeInputSnapshot();

// Shows or hides the system's pointer over the window (the setup dialog draws its own); in
// fullscreen it stays hidden.
void ShowSystemPointer(bool visible);

}  // namespace platform
