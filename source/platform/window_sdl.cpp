/*
 * Implements the window on SDL's video subsystem, with all state in file-level globals. OpenWindow
 * creates the window and a vsync renderer, SdlFrameSize records the frame size and sets the
 * renderer's logical size, and SdlPresent streams each frame into a texture of the frame's pixel
 * format. PollWindowMessage runs on the main thread, turning SDL events into window messages while
 * publishing key, button, pointer and wheel state under g_inputMutex. TakeInputSnapshot, called
 * from the dialog's thread, copies that state through the press latches and zeroes the accumulated
 * deltas.
 */
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/output.h"
#include "platform/presslatch.h"
#include "platform/window.h"

namespace platform {

namespace {

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
// Size of the frames the texture is built for. It stays zero until the first SdlFrameSize, and
// ShowFullscreen checks it before sizing a window.
int g_frameWidth = 0, g_frameHeight = 0;
FrameFormat g_textureFormat = FrameFormat::Rgb565;
WindowSettings g_settings;
// Starting true means a focus-gained event before any loss gives no Activate message.
bool g_focused = true;
bool g_pointerVisible = true;  // over a window; never in fullscreen
// Filled when one key press gives more than one code. PollWindowMessage hands these out before
// reading SDL again, and CloseWindow clears them.
std::deque<int> g_pendingKeys;  // further codes of the last key press

// Guards g_input and both latch arrays, which are shared between the event thread and the snapshot
// thread.
std::mutex g_inputMutex;
InputSnapshot g_input;
// Every press of a key or button shows in the dialog's snapshots.
PressLatch g_keyLatches[256];
PressLatch g_buttonLatches[3];

void SdlDesktopSize(int* width, int* height) {
    SDL_DisplayMode mode;
    // Falls back to 1920x1080 when SDL cannot report the mode of display 0.
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w;
        *height = mode.h;
    } else {
        *width = 1920;
        *height = 1080;
    }
}

// The window size for a frame: the chosen scale, or the largest whole scale that fits the
// desktop with room for the window frame, at least 1.
void WindowSizeFor(int width, int height, int* outWidth, int* outHeight) {
    int desktopWidth, desktopHeight;
    SdlDesktopSize(&desktopWidth, &desktopHeight);
    // Only 90% of each desktop dimension is used, computed in integer arithmetic: a width of 1920
    // gives 1728.
    int usableWidth = desktopWidth * 9 / 10, usableHeight = desktopHeight * 9 / 10;
    if (g_settings.scaleFit) {
        // scaleFit takes a possibly fractional factor from the tighter axis. A 640x480 frame on
        // 1728x972 gives min(2.7, 2.025) = 2.025, so the window is 1296x972.
        double fit = std::min(double(usableWidth) / width, double(usableHeight) / height);
        *outWidth = std::max(1, int(width * fit));
        *outHeight = std::max(1, int(height * fit));
        return;
    }
    int scale = g_settings.scale;
    if (scale <= 0) {
        // Takes a whole scale from the tighter axis, never below 1 even when the frame is larger
        // than the desktop, then caps it at 2. For example, 320x240 on 1728x972 gives min(5, 4) =
        // 4, which is capped to 2, so the window is 640x480.
        scale = std::max(1, std::min(usableWidth / width, usableHeight / height));
        scale = std::min(scale, 2);
    }
    *outWidth = width * scale;
    *outHeight = height * scale;
}

// The bounds of the display the window is on (the first before there is a window).
SDL_Rect DisplayBounds() {
    SDL_Rect bounds = {0, 0, 0, 0};
    // SDL_GetWindowDisplayIndex returns a negative value on failure, which is clamped to display
    // 0.
    const int index = g_window ? SDL_GetWindowDisplayIndex(g_window) : 0;
    if (SDL_GetDisplayBounds(std::max(index, 0), &bounds) != 0) SdlDesktopSize(&bounds.w, &bounds.h);
    return bounds;
}

// Desktop fullscreen, or a window sized for the frame. On X fullscreen is the window
// manager's doing: without one the window keeps its place and size while the renderer scales
// for the whole screen. So the window covers the display before it asks, and takes its own
// size back after.
void ShowFullscreen(bool fullscreen) {
    if (fullscreen) {
        // A window that is already fullscreen is not moved or resized again.
        if (!(SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN_DESKTOP)) {
            const SDL_Rect bounds = DisplayBounds();
            SDL_SetWindowPosition(g_window, bounds.x, bounds.y);
            SDL_SetWindowSize(g_window, bounds.w, bounds.h);
        }
        SDL_SetWindowFullscreen(g_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(g_window, 0);
    // With no frame size yet there is nothing to size the window for, so it keeps its current
    // size.
    if (!g_frameWidth || !g_frameHeight) return;
    int w, h, oldW, oldH;
    WindowSizeFor(g_frameWidth, g_frameHeight, &w, &h);
    SDL_GetWindowSize(g_window, &oldW, &oldH);
    SDL_SetWindowSize(g_window, w, h);
    // A new mode keeps the window on the screen, centred.
    if (w != oldW || h != oldH) SDL_SetWindowPosition(g_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool SdlFrameSize(int width, int height, bool fullscreen) {
    if (!g_window) return false;
    // A new frame size discards the texture, and SdlPresent builds one at the new size on the next
    // frame.
    if (g_texture && (width != g_frameWidth || height != g_frameHeight)) {
        SDL_DestroyTexture(g_texture);
        g_texture = nullptr;
    }
    g_frameWidth = width;
    g_frameHeight = height;
    ShowFullscreen(fullscreen);
    // Aspect kept; whole-number scaling whenever the output is large enough for it.
    SDL_RenderSetLogicalSize(g_renderer, width, height);
    return true;
}

void SdlPresent(const FrameView& frame) {
    if (!g_renderer) return;
    // The texture is built lazily at the presented frame's size and rebuilt when the pixel format
    // changes. If creation fails the frame is dropped, and the next present tries again because
    // g_texture is still null.
    if (!g_texture || frame.format != g_textureFormat) {
        if (g_texture) SDL_DestroyTexture(g_texture);
        g_textureFormat = frame.format;
        Uint32 format = g_textureFormat == FrameFormat::Xrgb1555 ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_RGB565;
        g_texture = SDL_CreateTexture(g_renderer, format, SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
        if (!g_texture) return;
    }
    // The whole frame is copied using its own pitch. Null rectangles stretch the texture over the
    // logical size, and the black clear fills the letterbox bars.
    SDL_UpdateTexture(g_texture, nullptr, frame.memory, frame.pitch);
    SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_renderer);
    SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
    SDL_RenderPresent(g_renderer);
}

// The table that WindowOutput hands out; it lives as long as the program, so UseDisplayOutput may
// keep its address.
const DisplayOutput kSdlOutput = {"window", SdlDesktopSize, SdlFrameSize, SdlPresent};

void ToggleFullscreen() {
    if (!g_window) return;
    // fullscreen holds the state before the toggle. The pointer is shown only when leaving
    // fullscreen while the dialog wants it visible.
    bool fullscreen = (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    ShowFullscreen(!fullscreen);
    SDL_ShowCursor(fullscreen && g_pointerVisible ? SDL_ENABLE : SDL_DISABLE);
}

// DirectInput scan code (set 1) of an SDL scancode, for the setup dialog's key states.
int DirectInputScanCode(SDL_Scancode code) {
    static const struct {
        SDL_Scancode sdl;
        u8 dik;
    } table[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
        {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
        {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
        {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
        {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
        {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
        {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
        {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
        {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
        {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
        {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
        {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B},
        {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
        {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33},
        {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
        {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41},
        {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47},
        {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A},
        {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
        {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
        {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
        {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_KP_ENTER, 0x9C},
        {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
        {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF},
        {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2},
        {SDL_SCANCODE_DELETE, 0xD3},
    };
    // Searches the table linearly; a code that is not listed gives 0, which PublishKey treats as
    // no key.
    for (const auto& entry : table)
        if (entry.sdl == code) return entry.dik;
    return 0;
}

void PublishKey(SDL_Scancode code, bool down, bool repeat) {
    int dik = DirectInputScanCode(code);
    if (!dik) return;
    std::lock_guard<std::mutex> lock(g_inputMutex);
    // The held state follows every event at once. The latch records presses separately, so a tap
    // between two snapshots is not lost.
    g_input.keys[dik] = down ? 0x80 : 0;
    // Auto-repeat updates the held state but adds no press, so holding a key counts as one press.
    if (down && !repeat) g_keyLatches[dik].Press();
}

// The code of a key that gives one.
int OneVirtualKey(int key) {
    // Letters, digits and function keys map by their offset into the range: SDLK_c is two past
    // SDLK_a, so it gives 0x41 + 2 = 0x43.
    if (key >= SDLK_a && key <= SDLK_z) return 0x41 + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return 0x30 + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + (key - SDLK_F1);
    if (key >= SDLK_F13 && key <= SDLK_F24) return 0x7C + (key - SDLK_F13);
    // Keypad 1 to 9 map to 0x61 to 0x69; keypad 0 comes after keypad 9 in SDL's order, so the
    // switch maps it separately.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + (key - SDLK_KP_1);
    switch (key) {
        case SDLK_ESCAPE: return 0x1B;
        case SDLK_BACKSPACE: return 0x08;
        case SDLK_TAB: return 0x09;
        case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
        case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
        case SDLK_LALT: case SDLK_RALT: return 0x12;
        case SDLK_PAUSE: return 0x13;
        case SDLK_CAPSLOCK: return 0x14;
        case SDLK_SPACE: return 0x20;
        case SDLK_PAGEUP: return 0x21;
        case SDLK_PAGEDOWN: return 0x22;
        case SDLK_END: return 0x23;
        case SDLK_HOME: return 0x24;
        case SDLK_LEFT: return 0x25;
        case SDLK_UP: return 0x26;
        case SDLK_RIGHT: return 0x27;
        case SDLK_DOWN: return 0x28;
        case SDLK_SELECT: return 0x29;
        case SDLK_EXECUTE: return 0x2B;
        case SDLK_INSERT: return 0x2D;
        case SDLK_DELETE: return 0x2E;
        case SDLK_HELP: return 0x2F;
        case SDLK_LGUI: return 0x5B;
        case SDLK_RGUI: return 0x5C;
        case SDLK_APPLICATION: return 0x5D;
        case SDLK_KP_0: return 0x60;
        case SDLK_KP_MULTIPLY: return 0x6A;
        case SDLK_KP_PLUS: return 0x6B;
        case SDLK_KP_COMMA: case SDLK_SEPARATOR: return 0x6C;
        case SDLK_KP_MINUS: return 0x6D;
        case SDLK_KP_PERIOD: return 0x6E;
        case SDLK_KP_DIVIDE: return 0x6F;
        case SDLK_NUMLOCKCLEAR: return 0x90;
        case SDLK_SCROLLLOCK: return 0x91;
        default: return 0;
    }
}

}  // namespace

std::vector<int> VirtualKeysFromSdl(int key) {
    // Print Screen is labelled Print as often as not: a script may name it either way.
    if (key == SDLK_PRINTSCREEN) return {0x2A, 0x2C};
    int vk = OneVirtualKey(key);
    if (!vk) return {};
    return {vk};
}

bool OpenWindow(const WindowSettings& settings) {
    g_settings = settings;
    // Each later failure path quits the video subsystem again, either directly or through
    // CloseWindow.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "zelt2view: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    // Without a display SDL falls back to a driver that shows nothing; a window nobody can
    // see is a failure, unless that driver was asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // The fallback driver is accepted only when SDL_VIDEODRIVER names that same driver, compared
    // case-insensitively.
    if (driver && (!SDL_strcmp(driver, "offscreen") || !SDL_strcmp(driver, "dummy")) &&
        !(asked && !SDL_strcasecmp(asked, driver))) {
        std::fprintf(stderr, "zelt2view: cannot open a window: no display (use --headless to play without one)\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // The player owns the whole screen while it runs: no screen saver.
    SDL_DisableScreenSaver();
    // A fullscreen window covers the display from the start, with or without a window manager.
    SDL_Rect place = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480};
    // g_window does not exist yet, so DisplayBounds reads the first display.
    if (settings.fullscreen) place = DisplayBounds();
    g_window = SDL_CreateWindow(settings.title.c_str(), place.x, place.y, place.w, place.h,
                                SDL_WINDOW_RESIZABLE | (settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (g_window) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!g_window || !g_renderer) {
        std::fprintf(stderr, "zelt2view: cannot open a window: %s\n", SDL_GetError());
        // CloseWindow frees whichever of the window and renderer exist and quits the video
        // subsystem.
        CloseWindow();
        return false;
    }
    // Nearest filtering keeps pixels sharp. The hint applies to textures created after it, and the
    // texture is only made later, in SdlPresent.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Integer scaling is off, so the logical size fills as much of the output as the aspect ratio
    // allows.
    SDL_RenderSetIntegerScale(g_renderer, SDL_FALSE);
    if (settings.fullscreen) SDL_ShowCursor(SDL_DISABLE);
    return true;
}

const DisplayOutput& WindowOutput() { return kSdlOutput; }

void CloseWindow() {
    if (g_texture) SDL_DestroyTexture(g_texture);
    if (g_renderer) SDL_DestroyRenderer(g_renderer);
    if (g_window) SDL_DestroyWindow(g_window);
    g_texture = nullptr;
    g_renderer = nullptr;
    g_window = nullptr;
    // Codes queued for a press in this window must not reach a later window.
    g_pendingKeys.clear();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool PollWindowMessage(WindowMessage& message) {
    // Queued codes are returned first, so every code of one press arrives in order on consecutive
    // calls.
    if (!g_pendingKeys.empty()) {
        message = {WindowMessageType::KeyDown, g_pendingKeys.front()};
        g_pendingKeys.pop_front();
        return true;
    }
    SDL_Event event;
    // Events that make no message, such as wheel, buttons, repeated focus changes and keys without
    // codes, are consumed and the loop continues. False means SDL's queue is empty.
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                message = {WindowMessageType::Close};
                return true;
            case SDL_WINDOWEVENT:
                // g_focused drops a focus event that matches the current state, so Activate and
                // Deactivate messages alternate.
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !g_focused) {
                    g_focused = true;
                    message = {WindowMessageType::Activate};
                    return true;
                }
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && g_focused) {
                    g_focused = false;
                    message = {WindowMessageType::Deactivate};
                    return true;
                }
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    message = {WindowMessageType::Close};
                    return true;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                SDL_Keycode key = event.key.keysym.sym;
                // Alt+Enter is consumed entirely: it sets no snapshot key and sends no KeyDown.
                // Its release still reaches PublishKey, which only clears the held state.
                if (event.type == SDL_KEYDOWN && (key == SDLK_RETURN || key == SDLK_KP_ENTER) &&
                    (event.key.keysym.mod & KMOD_ALT)) {
                    // Checked before the snapshot sees the key: Enter would start the demo.
                    if (!event.key.repeat) ToggleFullscreen();
                    break;
                }
                PublishKey(event.key.keysym.scancode, event.type == SDL_KEYDOWN, event.key.repeat != 0);
                // Releases only update the snapshot. Auto-repeats are not filtered here, so they
                // send KeyDown again.
                if (event.type == SDL_KEYUP) break;
                std::vector<int> codes = VirtualKeysFromSdl(key);
                // VirtualKeysFromSdl gives no code for the period key, so kVkPeriod is substituted
                // here.
                if (key == SDLK_PERIOD) codes = {kVkPeriod};
                if (codes.empty()) break;
                // The queue is always empty at this point, because queued codes are drained before
                // SDL is polled.
                g_pendingKeys.assign(codes.begin() + 1, codes.end());
                message = {WindowMessageType::KeyDown, codes.front()};
                return true;
            }
            case SDL_MOUSEMOTION: {
                {
                    std::lock_guard<std::mutex> lock(g_inputMutex);
                    // Relative motion accumulates until TakeInputSnapshot zeroes it, while the
                    // absolute position is simply overwritten.
                    g_input.mouseDx += event.motion.xrel;
                    g_input.mouseDy += event.motion.yrel;
                    // The renderer's logical size has already mapped the position to frame pixels.
                    g_input.mouseX = event.motion.x;
                    g_input.mouseY = event.motion.y;
                }
                message = {WindowMessageType::MouseMove, 0, event.motion.x, event.motion.y};
                return true;
            }
            case SDL_MOUSEWHEEL: {
                std::lock_guard<std::mutex> lock(g_inputMutex);
                // A flipped wheel has its sign inverted so that positive still means away from the
                // user.
                g_input.wheel += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // Left is 0 and right is 1; every other button, middle or extra, shares slot 2.
                int index = event.button.button == SDL_BUTTON_LEFT ? 0 : event.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
                std::lock_guard<std::mutex> lock(g_inputMutex);
                g_input.buttons[index] = event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
                if (event.type == SDL_MOUSEBUTTONDOWN) g_buttonLatches[index].Press();
                // Button events also carry the position, which keeps mouseX and mouseY current at
                // the click.
                g_input.mouseX = event.button.x;
                g_input.mouseY = event.button.y;
                break;
            }
            default:
                break;
        }
    }
    return false;
}

InputSnapshot TakeInputSnapshot() {
    std::lock_guard<std::mutex> lock(g_inputMutex);
    InputSnapshot snapshot = g_input;
    // Keys and buttons come from the latches rather than the raw state, so a press released before
    // this call still shows as down on a snapshot.
    for (int i = 0; i < 256; i++) snapshot.keys[i] = g_keyLatches[i].Show(g_input.keys[i]);
    for (int i = 0; i < 3; i++) snapshot.buttons[i] = g_buttonLatches[i].Show(g_input.buttons[i]);
    // Deltas and wheel are reset only here, so each one covers exactly the span between two
    // snapshots; keys and positions persist.
    g_input.mouseDx = g_input.mouseDy = g_input.wheel = 0;
    return snapshot;
}

void ShowSystemPointer(bool visible) {
    g_pointerVisible = visible;
    // In fullscreen only the setting is stored; ToggleFullscreen applies it when the window leaves
    // fullscreen.
    if (g_window && !(SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN_DESKTOP))
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void ShowMessageBox(const char* caption, const char* text) {
    if (g_window) SDL_ShowSimpleMessageBox(0, caption, text, g_window);
}

}  // namespace platform
