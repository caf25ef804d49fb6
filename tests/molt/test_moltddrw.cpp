// The display layer over the software display stand-in.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/backends.h"
#include "base/logbook.h"
#include "molt/moltddrw.h"

namespace {

// The fixture sends each log line into `log` and resets the requested display to 640x480,
// windowed, not RGB555, with no z-buffer failure hook. Teardown undoes this, because these
// settings are globals that would otherwise carry into the next test.
class DisplayLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // Each line is copied into `log`, so tests can look at the lines after the call that
        // logged them has returned.
        SetLogObserver([this](std::string_view line) { log.emplace_back(line); });
        dd_requestedScreenWidth = 640;
        dd_requestedScreenHeight = 480;
        dd_fullscreen = false;
        dd_rgb555 = false;
        // Null means creating the z-buffer fails in no mode; ZBufferFallback sets a predicate here
        // instead.
        dd_zbufferFailsInMode = nullptr;
    }
    void TearDown() override {
        // Released even when an ASSERT ended the test early, so the next test's InitDD starts from
        // nothing.
        DDReleaseAll();
        SetLogObserver({});
        dd_zbufferFailsInMode = nullptr;
        dd_rgb555 = false;
    }
    // Matches whole lines only, not substrings.
    bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

    std::vector<std::string> log;
};

}  // namespace

TEST_F(DisplayLayer, ScreenWindowFromTheRequestedSize) {
    struct Case {
        int requestedWidth, requestedHeight;
        int vwidth, vheight, x0, y0, x1, y1;
    } cases[] = {
        {640, 480, 640, 480, 0, 0, 640, 480},
        {320, 200, 320, 200, 0, 0, 320, 200},  // a mode of that size exists
        {0, 0, 320, 200, 0, 0, 320, 200},      // mode 0, whole mode
    };
    // Each case starts the display afresh and releases it, so one case's mode cannot influence the
    // next; a 0x0 request falls to mode 0, here 320x200.
    for (const Case& c : cases) {
        dd_requestedScreenWidth = c.requestedWidth;
        dd_requestedScreenHeight = c.requestedHeight;
        ASSERT_TRUE(InitDD(NewDevice3D));
        EXPECT_EQ(vm_vwidth, c.vwidth);
        EXPECT_EQ(vm_vheight, c.vheight);
        EXPECT_EQ(vm_x0, c.x0);
        EXPECT_EQ(vm_x1, c.x1);
        EXPECT_EQ(vm_y1, c.y1);
        DDReleaseAll();
    }
    // A smaller window in a larger mode is centred; a larger request takes the whole mode.
    dd_requestedScreenWidth = 640;
    dd_requestedScreenHeight = 480;
    ASSERT_TRUE(InitDD(NewDevice3D));
    // A window of 320x5000 in the 640x480 mode: the width is centred, x0 = (640-320)/2 = 160 and
    // x1 = 160+320 = 480, while the height 5000 exceeds 480 and so takes the whole mode height.
    dd_requestedWindowWidth = 320;
    dd_requestedWindowHeight = 5000;
    // With -1 for both arguments the mode and renderer stay as they are, and only the pending
    // window request is applied.
    ASSERT_TRUE(DDChangeMode(-1, -1));
    EXPECT_EQ(vm_x0, 160);
    EXPECT_EQ(vm_x1, 480);
    EXPECT_EQ(vm_vheight, 480);
    // The primary surface keeps the mode width, while the temporary surface and the output
    // rectangle follow the window.
    EXPECT_EQ(DDSprimary->Width(), 640);
    EXPECT_EQ(DDStemporary->Width(), 320);
    EXPECT_EQ(DDOutputRect().left, 160);
    EXPECT_EQ(dd_requestedWindowWidth, 0) << "the request is used up";
}

// The setup dialog's changes after the collection asked for 320x240: a mode change uses up
// the window request, a screen size change sets only the window, and a device change starts
// in the collection's mode again.
TEST_F(DisplayLayer, ScreenSizeAndScreenWindowStaySeparate) {
    // The expected mode index and size, the window (virtual) size, and the window's origin within
    // the mode.
    struct Window {
        int mode, width, height, vwidth, vheight, x0, y0;
    };
    // Each step also checks that the requested screen size is still 320x240, so only the window
    // may change.
    auto expect = [](const Window& want, const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(DDCurrentMode(), want.mode);
        EXPECT_EQ(vm_width, want.width);
        EXPECT_EQ(vm_height, want.height);
        EXPECT_EQ(vm_vwidth, want.vwidth);
        EXPECT_EQ(vm_vheight, want.vheight);
        EXPECT_EQ(vm_x0, want.x0);
        EXPECT_EQ(vm_y0, want.y0);
        EXPECT_EQ(dd_requestedScreenWidth, 320);
        EXPECT_EQ(dd_requestedScreenHeight, 240);
    };
    dd_requestedScreenWidth = 320;
    dd_requestedScreenHeight = 240;
    ASSERT_TRUE(InitDD(NewDevice3D));
    // Here 320x240 is mode 1, and mode 6 below is 640x480.
    expect({1, 320, 240, 320, 240, 0, 0}, "start");
    ASSERT_TRUE(DDChangeMode(6, -1));
    expect({6, 640, 480, 640, 480, 0, 0}, "mode change");
    dd_requestedWindowWidth = 400;
    dd_requestedWindowHeight = 300;
    ASSERT_TRUE(DDChangeMode(-1, -1));
    // A 400x300 window is centred in 640x480: (640-400)/2 = 120 and (480-300)/2 = 90.
    expect({6, 640, 480, 400, 300, 120, 90}, "screen size change");
    // The device change goes back to the mode for the unchanged 320x240 request, with the window
    // filling it.
    ASSERT_TRUE(DDChangeDevice(0));
    expect({1, 320, 240, 320, 240, 0, 0}, "device change");
}

// The default 640x480 request selects mode 6.
TEST_F(DisplayLayer, ModeListsAndLogLines) {
    ASSERT_TRUE(InitDD(NewDevice3D));
    std::vector<DDModeInfo> modes = DDModes();
    EXPECT_EQ(modes.size(), 13u) << "sizes above the 1920x1080 desktop are left out";
    EXPECT_EQ(modes.back().width, 1920);
    EXPECT_EQ(DDCurrentMode(), 6);
    std::vector<std::string> expected = {"GRAPHIC MODE #6",
                                         " width: 640",
                                         " height: 480",
                                         " virtual width: 640",
                                         " virtual height: 480",
                                         " screen window: (0|0)-(639|479)",
                                         " bits per pixel: 16",
                                         " bytes per pixel: 2",
                                         " Bitmasks:",
                                         "  start:11   len: 5   mask:1111100000000000",
                                         "  start: 5   len: 6   mask:0000011111100000",
                                         "  start: 0   len: 5   mask:0000000000011111"};
    // The mode report must appear as one unbroken run of lines in this order, starting at its
    // heading.
    auto at = std::find(log.begin(), log.end(), expected[0]);
    ASSERT_NE(at, log.end());
    EXPECT_EQ(std::vector<std::string>(at, at + long(expected.size())), expected);
    EXPECT_TRUE(Logged("  Of course, we use the HARDWARE renderer!"));
    EXPECT_TRUE(Logged("  32 bits, where 24 bits are for z-buffer and 8 bits for stencil buffer"));
    EXPECT_TRUE(Logged("DirectDraw/Direct3D initialization completed!"));
    EXPECT_TRUE(dd_hardware);
    EXPECT_FALSE(vm_15bit);
    DDReleaseAll();

    // In fullscreen with RGB555, only 16-bit modes are listed; the 32-bit and 8-bit paletted modes
    // are logged as not enlisted, and the 15-bit mode flag gets set.
    dd_fullscreen = true;
    dd_rgb555 = true;
    log.clear();
    ASSERT_TRUE(InitDD(NewDevice3D));
    for (const DDModeInfo& mode : DDModes()) EXPECT_EQ(mode.bpp, 16);
    EXPECT_TRUE(Logged("Found 640 x 480 x 32bit mode (RGB888 = 00000000RRRRRRRRGGGGGGGGBBBBBBBB)! not enlisted..."));
    EXPECT_TRUE(Logged("Found 640 x 480 x 16bit mode (RGB555 = 0RRRRRGGGGGBBBBB)! enlisted..."));
    EXPECT_TRUE(Logged("320 x 200 x 8bit paletted mode detected! not enlisted..."));
    EXPECT_TRUE(Logged("  15bit compatible mode enabled!"));
    EXPECT_TRUE(vm_15bit);
}

TEST_F(DisplayLayer, RendererOverride) {
    ASSERT_TRUE(InitDD(NewDevice3D));
    // The second argument selects a renderer override; 1 gives the software reference rasterizer,
    // which also sets the magnification filter to nearest.
    ASSERT_TRUE(DDChangeMode(-1, 1));
    EXPECT_TRUE(Logged("  Selection override!"));
    EXPECT_TRUE(Logged("  Using \"Reference rasterizer\" instead (software renderer)!"));
    EXPECT_FALSE(dd_hardware);
    u32 filter = 0;
    D3Ddevice->GetRenderState(render::D3DRENDERSTATE_TEXTUREMAG, &filter);
    EXPECT_EQ(filter, render::D3DFILTER_NEAREST);
    // A renderer index outside the list is treated as no override, so the hardware renderer
    // returns.
    ASSERT_TRUE(DDChangeMode(-1, 7)) << "an override outside the list is no override";
    EXPECT_TRUE(dd_hardware);
}

TEST_F(DisplayLayer, ZBufferFallback) {
    // Only mode 6 refuses a z-buffer: two failed attempts are logged before mode 0 succeeds.
    dd_zbufferFailsInMode = [](int mode) { return mode == 6; };
    ASSERT_TRUE(InitDD(NewDevice3D));
    EXPECT_EQ(DDCurrentMode(), 0) << "the initial mode failed twice, mode 0 works";
    EXPECT_EQ(std::count(log.begin(), log.end(), "Cannot create zbuffer! Trying another mode..."), 2);
    DDReleaseAll();

    log.clear();
    // When every mode refuses, InitDD gives up after three attempts, writes an error to stderr and
    // leaves no primary surface.
    dd_zbufferFailsInMode = [](int) { return true; };
    testing::internal::CaptureStderr();
    EXPECT_FALSE(InitDD(NewDevice3D));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error occured!"), std::string::npos);
    EXPECT_TRUE(Logged("Initializing z-buffer failed!"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "Cannot create zbuffer! Trying another mode..."), 3);
    EXPECT_EQ(DDSprimary, nullptr);
}

namespace {

// Devices made so far; a fresh software device each time, or none when refused.
int g_devicesMade = 0;
bool g_refuseDevices = false;
// A device factory that counts its calls and returns null while g_refuseDevices is set.
std::unique_ptr<render::Device3D> CountedDevice() {
    g_devicesMade++;
    return g_refuseDevices ? nullptr : render::CreateSoftwareDevice3D(1);
}

}  // namespace

TEST_F(DisplayLayer, EveryModeSetUpAsksTheFactoryForTheDevice) {
    g_devicesMade = 0;
    g_refuseDevices = false;
    // InitDD, DDChangeMode and DDChangeDevice each ask the factory for a device once.
    ASSERT_TRUE(InitDD(CountedDevice));
    EXPECT_EQ(g_devicesMade, 1);
    render::Device3D* first = D3Ddevice;
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(DDChangeMode(-1, -1));
    EXPECT_EQ(g_devicesMade, 2);
    ASSERT_TRUE(DDChangeDevice(0));
    EXPECT_EQ(g_devicesMade, 3);
    EXPECT_NE(D3Ddevice, nullptr);
    DDReleaseAll();

    // No device, no display: the start fails as a failed device call does.
    g_refuseDevices = true;
    // Captured only to keep the error message out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(InitDD(CountedDevice));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(D3Ddevice, nullptr);
    g_refuseDevices = false;
}

TEST_F(DisplayLayer, FlipSwapsAndRestores) {
    ASSERT_TRUE(InitDD(NewDevice3D));
    int flips = dd_flips;
    // The value is written to the back surface; after the flip it must be the primary's first
    // pixel.
    DDSsecondary->Fill(nullptr, 0x1234);
    DDFlip();
    EXPECT_EQ(dd_flips, flips + 1);
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_EQ(DDSprimary->Lock(nullptr, &bits, &pitch), DD_OK);
    EXPECT_EQ(*static_cast<u16*>(bits), 0x1234);
    DDSprimary->Unlock();

    // After every surface is marked lost, DDFlip restores both surfaces before swapping them, and
    // DDRestoreAll brings the temporary surface back.
    DDLoseAll();
    EXPECT_TRUE(DDSsecondary->IsLost());
    DDFlip();
    EXPECT_FALSE(DDSprimary->IsLost());
    EXPECT_FALSE(DDSsecondary->IsLost());
    DDLoseAll();
    DDRestoreAll();
    EXPECT_FALSE(DDStemporary->IsLost());
    // A new temporary surface takes the window width, not the mode width.
    auto extra = DDCreateTemporarySurface();
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->Width(), vm_vwidth);
}
