// The display device layer: display devices, screen modes, 3D renderers, the surfaces every
// effect draws into, the 3D device with its viewport and default render states, the flip,
// restoring lost surfaces and tearing it all down. Every step is logged.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/types.h"
#include "render/display.h"
#include "render/render3d.h"

// The video-mode description, read by all drawing code.
extern int vm_width, vm_height;     // mode (fullscreen) or client area (windowed)
extern int vm_vwidth, vm_vheight;   // the screen window the demo draws into
extern int vm_x0, vm_y0, vm_x1, vm_y1;  // the screen window inside the mode, x1/y1 exclusive
extern int vm_bpp, vm_bypp;
extern u32 vm_rmask, vm_gmask, vm_bmask;
extern int vm_rshift, vm_gshift, vm_bshift;
extern int vm_rlen, vm_glen, vm_blen;
extern bool vm_15bit;

extern bool dd_hardware;      // the chosen renderer counts as hardware
extern int dd_maxZDepth;      // of the chosen renderer
extern int dd_minTexWidth, dd_minTexHeight, dd_maxTexWidth, dd_maxTexHeight;
extern int dd_flips;          // presented frames
// The 3D drawing may depth-test with a w-buffer (the options zbuffer and wbuffer set it).
extern bool dd_wBufferAllowed;

// Requested screen size: 640x480 unless the demo collection's resolution replaces it; every
// device selection starts in the mode of that size.
extern int dd_requestedScreenWidth, dd_requestedScreenHeight;
// Requested screen window: set by a device selection (to the screen size) or by a change of
// the screen size in the setup dialog, and used up by the next mode set-up; below 1 or
// larger than the mode means the whole mode.
extern int dd_requestedWindowWidth, dd_requestedWindowHeight;
// Window mode, and whether the modes are 5-5-5 instead of 5-6-5.
extern bool dd_fullscreen;
extern bool dd_rgb555;

// The three surfaces the script names, and the 3D device rendering to DDSsecondary.
extern render::Surface* DDSprimary;
extern render::Surface* DDSsecondary;
extern render::Surface* DDStemporary;
extern render::Device3D* D3Ddevice;

// Makes the 3D device that draws into DDSsecondary; the display layer asks for a new one
// whenever it sets up a mode (at start, on a device or mode change).
using Device3DFactory = std::unique_ptr<render::Device3D> (*)();

bool InitDD(Device3DFactory makeDevice);
bool DDChangeDevice(int device);
bool DDChangeMode(int mode, int renderer);
// Shows the finished frame (DDSsecondary) and counts it.
void DDFlip();
// Restores every lost surface.
void DDRestoreAll();
// Marks every surface in video memory lost (the display's, and textures placed there), as a
// lost fullscreen focus or a mode change does; system-memory surfaces keep their content.
void DDLoseAll();
// Frees every list, surface and the device.
void DDReleaseAll();
// A further surface of the screen window's size (or the given one) in the mode's format;
// null on failure.
std::unique_ptr<render::Surface> DDCreateTemporarySurface();
std::unique_ptr<render::Surface> DDCreateTemporarySurface(int width, int height);
// The screen window as a rectangle of DDSsecondary (the output rectangle).
render::Rect DDOutputRect();

// Current selections, -1 for none.
int DDCurrentDevice();
int DDCurrentMode();
int DDCurrentRenderer();
// The mode list of the selected device (width, height, bits per pixel).
struct DDModeInfo {
    int width, height, bpp, refresh;
};
std::vector<DDModeInfo> DDModes();
// Names of the renderers of the selected device, in list order.
std::vector<std::string> DDRendererNames();
// The display devices, in list order.
struct DDDeviceInfo {
    std::string name, description;
};
std::vector<DDDeviceInfo> DDDevices();

// Test hook: when set, creating the z-buffer fails in the modes for which it returns true.
extern bool (*dd_zbufferFailsInMode)(int mode);
