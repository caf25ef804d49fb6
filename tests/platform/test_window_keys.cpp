// SDL key codes as the Windows virtual-key codes that the demo's key bindings name.
#include <SDL.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/presslatch.h"
#include "platform/window.h"

using platform::VirtualKeysFromSdl;

TEST(WindowKeys, SdlKeysGiveTheirVirtualKeys) {
    struct Case {
        SDL_Keycode key;
        std::vector<int> codes;
    } cases[] = {
        {SDLK_PRINTSCREEN, {0x2A, 0x2C}},  // PRINT, then SNAPSHOT
        {SDLK_KP_COMMA, {0x6C}},           // SEPERATOR
        {SDLK_SEPARATOR, {0x6C}},
        {SDLK_KP_PERIOD, {0x6E}},          // COMMA, the keypad's decimal key
        {SDLK_LSHIFT, {0x10}},
        {SDLK_RSHIFT, {0x10}},
        {SDLK_RALT, {0x12}},
        {SDLK_KP_ENTER, {0x0D}},
        {SDLK_z, {0x5A}},
        {SDLK_KP_0, {0x60}},
        {SDLK_KP_9, {0x69}},
        {SDLK_F12, {0x7B}},
        {SDLK_F13, {0x7C}},
        {SDLK_F24, {0x87}},
        {SDLK_UNKNOWN, {}},
        {SDLK_MUTE, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeysFromSdl(c.key), c.codes) << SDL_GetKeyName(c.key);
}

// Every key of the script's key table can be pressed, and no key gives a code outside it.
TEST(WindowKeys, EveryKeyOfTheKeyTableReachesTheDemo) {
    std::set<int> table = {0x08, 0x09, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x1B, 0x90, 0x91};
    for (int code = 0x20; code <= 0x39; code++) table.insert(code);  // SPACE to HELP, KEY_0 to KEY_9
    for (int code = 0x41; code <= 0x5D; code++) table.insert(code);  // KEY_A to KEY_Z, LEFTWIN to CONTEXTMENU
    for (int code = 0x60; code <= 0x87; code++) table.insert(code);  // NUMPAD0 to DIVIDE, F1 to F24
    ASSERT_EQ(table.size(), 106u);

    // SDL's key codes: the characters, and one per scan code for the other keys.
    std::vector<SDL_Keycode> keys;
    for (SDL_Keycode c = 1; c < 128; c++) keys.push_back(c);
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; scancode++)
        keys.push_back(SDL_SCANCODE_TO_KEYCODE(SDL_Scancode(scancode)));
    std::set<int> reached;
    for (SDL_Keycode key : keys)
        for (int code : VirtualKeysFromSdl(key)) {
            EXPECT_TRUE(table.count(code)) << SDL_GetKeyName(key) << " gives " << code;
            reached.insert(code);
        }
    std::vector<int> missing;
    for (int code : table)
        if (!reached.count(code)) missing.push_back(code);
    EXPECT_EQ(missing, std::vector<int>{});
}

// The dialog polls key states: each press must show as one change to down, however the taps
// and the looks interleave.
TEST(WindowKeys, EveryPressShowsOnceAsDown) {
    struct Step {
        const char* events;  // d: down, u: up, then a look
        const char* shown;   // what the looks show, one per look: D down, U up
    };
    const Step cases[] = {
        {"d|u|", "DU"},          // pressed and released between looks
        {"du|", "D"},            // a tap between two looks
        {"du|||", "DUU"},        // ... and it is over
        {"dudu|||", "DUD"},      // two taps between looks: down, an up, down again
        {"d|||u|", "DDDU"},      // held
        {"d|udu||", "DUD"},      // released, pressed and released again between looks
        {"d|ud|u||", "DUDU"},    // released and held again between looks
    };
    for (const Step& c : cases) {
        platform::PressLatch latch;
        u8 now = 0;
        std::string shown;
        for (const char* e = c.events; *e; ++e) {
            if (*e == 'd') now = 0x80, latch.Press();
            if (*e == 'u') now = 0;
            if (*e == '|') shown += latch.Show(now) ? 'D' : 'U';
        }
        EXPECT_EQ(shown, c.shown) << c.events;
    }
}

// The dialog's snapshot: Alt+Enter is the window's (full screen) and never shows as an Enter
// press, an Enter alone does; wheel notches add up until the next snapshot, a flipped wheel
// counted as the hand turned it.
TEST(WindowKeys, SnapshotLeavesOutAltEnterAndCountsTheWheel) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    auto key = [](SDL_Scancode code, SDL_Keycode sym, Uint16 mod, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    };
    auto wheel = [](int y, Uint32 direction) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        e.wheel.direction = direction;
        SDL_PushEvent(&e);
    };
    auto drain = [] {
        std::vector<int> codes;
        platform::WindowMessage message{platform::WindowMessageType::Close};
        while (platform::PollWindowMessage(message))
            if (message.type == platform::WindowMessageType::KeyDown) codes.push_back(message.vk);
        return codes;
    };
    constexpr int kEnter = 0x1C, kPadEnter = 0x9C;
    platform::TakeInputSnapshot();
    key(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, true);
    key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true);
    key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LALT, true);
    key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, false);
    key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LALT, false);
    key(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE, false);
    wheel(-1, SDL_MOUSEWHEEL_NORMAL);
    wheel(-2, SDL_MOUSEWHEEL_NORMAL);
    wheel(1, SDL_MOUSEWHEEL_FLIPPED);
    EXPECT_EQ(drain(), std::vector<int>{0x12}) << "only the Alt key reaches a demo";
    platform::InputSnapshot snapshot = platform::TakeInputSnapshot();
    EXPECT_EQ(snapshot.keys[kEnter], 0);
    EXPECT_EQ(snapshot.keys[kPadEnter], 0);
    EXPECT_EQ(snapshot.wheel, -4);
    EXPECT_EQ(platform::TakeInputSnapshot().wheel, 0);

    key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, true);
    key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, false);
    EXPECT_EQ(drain(), std::vector<int>{0x0D});
    EXPECT_EQ(platform::TakeInputSnapshot().keys[kEnter], 0x80);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}
