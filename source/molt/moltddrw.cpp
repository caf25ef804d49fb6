/*
 * Brings up a software display and a 3D device through global state. InitDD picks a device from a
 * fixed table, and DDChangeDevice builds its 16-bit mode list and chooses a start mode from the
 * requested screen size. DDChangeMode sets the frame size and computes a centred screen window and
 * channel masks into the vm_ globals. It then picks a renderer, creates surfaces and a z-buffer,
 * makes the device through the stored factory and sets render states. The DDS* and D3Ddevice
 * pointers are set only once every step has succeeded. Any failure passed to DD_FAIL logs the
 * error and releases everything.
 */
#include "molt/moltddrw.h"

#include <cstdarg>
#include <cstdio>

#include "base/dxerrors.h"
#include "base/logbook.h"
#include "platform/output.h"

using render::Device3D;
using render::Surface;
using render::SurfaceFormat;

// Current mode: full size, window (virtual) size, the window rectangle with x1 and y1 exclusive,
// bits and bytes per pixel, and each channel's mask, shift and length.
int vm_width, vm_height, vm_vwidth, vm_vheight, vm_x0, vm_y0, vm_x1, vm_y1, vm_bpp, vm_bypp;
u32 vm_rmask, vm_gmask, vm_bmask;
int vm_rshift, vm_gshift, vm_bshift, vm_rlen, vm_glen, vm_blen;
bool vm_15bit;

bool dd_hardware;
int dd_maxZDepth;
int dd_minTexWidth, dd_minTexHeight, dd_maxTexWidth, dd_maxTexHeight;
int dd_flips;
bool dd_wBufferAllowed = true;
// The requested screen size picks the start mode. DDChangeDevice copies it into the requested
// window size, which ComputeScreenWindow uses once and then resets to 0.
int dd_requestedScreenWidth = 640, dd_requestedScreenHeight = 480;
int dd_requestedWindowWidth, dd_requestedWindowHeight;
bool dd_fullscreen = true;
bool dd_rgb555 = false;
// When set and it returns true for the current mode index, the z-buffer counts as failed, which
// starts the mode fallback.
bool (*dd_zbufferFailsInMode)(int mode) = nullptr;

// These are views of the g_ owners below, not owners. They are set only after a mode is fully set
// up and are nulled by ReleaseModeObjects.
render::Surface* DDSprimary;
render::Surface* DDSsecondary;
render::Surface* DDStemporary;
render::Device3D* D3Ddevice;

namespace {

// What the software display stand-in reports. These values decide golden output, so they
// are fixed rather than read from the machine.
struct DisplayDevice {
    const char* description;
    const char* name;
    bool has3D;
};
// InitDD makes the last entry with has3D the default device.
const DisplayDevice kDevices[] = {{"Software display", "display", true}};

// Only sizes that fit the desktop enter the mode list, in this order, so mode indices depend on
// the desktop size.
const int kModeSizes[][2] = {{320, 200},  {320, 240},   {400, 300},   {480, 360},   {512, 384},   {640, 400},
                             {640, 480},  {800, 600},   {960, 720},   {1024, 768},  {1152, 864},  {1280, 1024},
                             {1600, 1200}, {1920, 1080}, {2000, 1600}, {3000, 2000}, {4000, 3000}};

struct Renderer {
    std::string name, description;
    bool hardware;
    int zDepth;
    int minTexWidth, minTexHeight, maxTexWidth, maxTexHeight;
};

struct Mode {
    int width, height, bpp, refresh;
    u32 rmask, gmask, bmask;
};

std::vector<Mode> g_modes;
std::vector<Renderer> g_renderers;
// All of these are -1 when unset. g_initialMode is the mode DDChangeDevice chose, and
// g_previousMode lets DDChangeMode detect a failed retry of the initial mode.
int g_currentDevice = -1, g_currentMode = -1, g_previousMode = -1, g_initialMode = -1;
int g_currentRenderer = -1, g_rendererOverride = -1;
// g_zbufferRetry records that the fallback to the initial mode has already been tried.
bool g_zbufferFailed = false, g_zbufferRetry = false;

std::unique_ptr<Surface> g_primary, g_secondary, g_temporary, g_zbuffer;
std::unique_ptr<Device3D> g_device;
Device3DFactory g_makeDevice = nullptr;

const char kSource[] = "source\\molt\\moltddrw";

// The error report of a failed display call: logged, everything released, and shown.
bool ReportError(int line, const char* message, HRESULT result) {
    // The colon is printed only when the message is not empty.
    LogWrite("%s(%d)%c %s (%s)", kSource, line, *message ? ':' : ' ', message, D3DErrorName(result));
    if (g_zbufferFailed) LogWrite("Initializing z-buffer failed!");
    // Everything is released so a failed call leaves no half-built mode. Returning false lets
    // callers write "return DD_FAIL(...)".
    DDReleaseAll();
    std::fprintf(stderr, "zelt2view: Error occured! %s(%d): %s (%s)\n", kSource, line, message,
                 D3DErrorName(result));
    return false;
}
// __LINE__ records the line of the failing call.
#define DD_FAIL(result) ReportError(__LINE__, "DirectDraw call failed - return FALSE", result)

// dd_rgb555 chooses the 16-bit layout shared by the screen surfaces, temporary surfaces and mode
// masks.
SurfaceFormat ScreenFormat() { return dd_rgb555 ? SurfaceFormat::Xrgb1555 : SurfaceFormat::Rgb565; }

// Shift (zero bits below) and length (one bits) of a channel mask.
void MaskShape(u32 mask, int& shift, int& length) {
    shift = length = 0;
    // Only the lowest contiguous run of one bits counts. Example: 0x07E0 gives shift 5 and length
    // 6.
    if (!mask) return;
    while (!(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    while (mask & 1) {
        mask >>= 1;
        length++;
    }
}

// One character per bit, most significant first: 'R', 'G', 'B' for bits of the masks.
std::string ChannelString(int bits, u32 r, u32 g, u32 b) {
    std::string s;
    for (int i = bits - 1; i >= 0; i--) {
        u32 bit = 1u << i;
        // Example: bits 16 with masks 0xF800, 0x07E0 and 0x001F gives "RRRRRGGGGGGBBBBB".
        s += (r & bit) ? 'R' : (g & bit) ? 'G' : (b & bit) ? 'B' : '0';
    }
    return s;
}

std::string Binary(u32 value, int digits) {
    std::string s;
    // Example: Binary(5, 4) gives "0101".
    for (int i = digits - 1; i >= 0; i--) s += (value >> i & 1) ? '1' : '0';
    return s;
}

// Releases the set-up of a mode (not the lists).
void ReleaseModeObjects() {
    // The device is released first, while the surfaces it was given as a render target still
    // exist.
    g_device.reset();
    g_primary.reset();
    g_secondary.reset();
    g_temporary.reset();
    g_zbuffer.reset();
    D3Ddevice = nullptr;
    // Nulling the globals stops callers from reading surfaces that have been freed.
    DDSprimary = DDSsecondary = DDStemporary = nullptr;
}

bool BuildModeList() {
    g_modes.clear();
    int desktopWidth = 0, desktopHeight = 0;
    platform::ActiveDisplayOutput().desktopSize(&desktopWidth, &desktopHeight);
    render::PixelFormat pf = render::DescribeFormat(ScreenFormat());
    // Windowed: each fitting size is listed once at 16 bits with refresh 0.
    if (!dd_fullscreen) {
        for (const auto& size : kModeSizes)
            if (size[0] <= desktopWidth && size[1] <= desktopHeight)
                g_modes.push_back({size[0], size[1], 16, 0, pf.redMask, pf.greenMask, pf.blueMask});
    } else {
        // The stand-in's display offers each size at 8, 16, 24 and 32 bits; only 16 enters.
        for (const auto& size : kModeSizes) {
            if (size[0] > desktopWidth || size[1] > desktopHeight) continue;
            // Full screen: each fitting size is logged at four depths. 8-bit is skipped, 24- and
            // 32-bit are logged with 8-8-8 masks but not added, and only 16-bit enters, with
            // refresh 60.
            for (int bits : {8, 16, 24, 32}) {
                int w = size[0], h = size[1];
                if (bits == 8) {
                    LogWrite("%i x %i x 8bit paletted mode detected! not enlisted...", w, h);
                    continue;
                }
                u32 r = pf.redMask, g = pf.greenMask, b = pf.blueMask;
                if (bits != 16) {
                    r = 0xFF0000;
                    g = 0x00FF00;
                    b = 0x0000FF;
                }
                int shift, rl, gl, bl;
                // The shift is discarded; only the lengths are needed for the log text, such as
                // "RGB565".
                MaskShape(r, shift, rl);
                MaskShape(g, shift, gl);
                MaskShape(b, shift, bl);
                LogWrite("Found %i x %i x %ibit mode (RGB%i%i%i = %s)! %senlisted...", w, h, bits, rl, gl, bl,
                         ChannelString(bits, r, g, b).c_str(), bits == 16 ? "" : "not ");
                if (bits == 16) g_modes.push_back({w, h, 16, 60, r, g, b});
            }
        }
    }
    return !g_modes.empty();
}

// The stand-in's two renderers: the rasterizer presented as a hardware device (linear
// filtering, dithering) and again as the reference software device.
void EnumerateRenderers() {
    g_renderers.clear();
    // Index 0 is the hardware entry and index 1 the software entry; these indices are what the
    // renderer override refers to.
    g_renderers.push_back({"Software rasterizer", "Software rasterizer", true, 32, 1, 1, 2048, 2048});
    g_renderers.push_back({"Reference rasterizer", "Reference rasterizer", false, 32, 1, 1, 2048, 2048});
}

bool ChooseRenderer() {
    EnumerateRenderers();
    int software = -1, hardware = -1;
    for (size_t i = 0; i < g_renderers.size(); i++) {
        const Renderer& r = g_renderers[i];
        LogWrite("%s", "");
        LogWrite("  *D3DDEVICE*");
        LogWrite("  lpGUID == %i, %s device", int(i) + 1, r.hardware ? "hardware" : "software");
        LogWrite("  name: %s, description: %s", r.name.c_str(), r.description.c_str());
        LogWrite("  maximum z-buffer depth is %i bits, and 3D clipping is %ssupported", r.zDepth, "");
        LogWrite("  texture sizes can range from %i times %i to %i times %i", r.minTexWidth, r.minTexHeight,
                 r.maxTexWidth, r.maxTexHeight);
        // These limits are overwritten for each renderer, so they end up holding the last listed
        // renderer's values.
        dd_minTexWidth = r.minTexWidth;
        dd_minTexHeight = r.minTexHeight;
        dd_maxTexWidth = r.maxTexWidth;
        dd_maxTexHeight = r.maxTexHeight;
        if (r.hardware && hardware < 0) hardware = int(i);
        if (!r.hardware && software < 0) software = int(i);
    }
    LogWrite("%s", "");
    LogWrite("  Found RGB software renderer: %i", software >= 0);
    LogWrite("  Found RGB hardware renderer: %i", hardware >= 0);
    // The first hardware renderer is preferred; the first software renderer is the fallback.
    if (hardware >= 0) {
        LogWrite("  Of course, we use the HARDWARE renderer!");
        g_currentRenderer = hardware;
    } else if (software >= 0) {
        LogWrite("  Suck, using ugly SOFTWARE renderer... ;-)");
        g_currentRenderer = software;
    } else {
        LogWrite("  Bl\xE4h! Neither HARDWARE nor SOFTWARE renderer! What for a sucking system ;-)");
        g_currentRenderer = -1;
        return false;
    }
    // The override is DDChangeMode's renderer argument; -1 and out-of-range values are ignored.
    if (g_rendererOverride >= 0 && g_rendererOverride < int(g_renderers.size())) {
        LogWrite("  Selection override!");
        g_currentRenderer = g_rendererOverride;
        const Renderer& r = g_renderers[size_t(g_currentRenderer)];
        LogWrite("  Using \"%s\" instead (%s renderer)!", r.name.c_str(), r.hardware ? "hardware" : "software");
    }
    // dd_hardware later selects filtering, dithering and subpixel states in
    // SetDefaultRenderStates.
    dd_hardware = g_renderers[size_t(g_currentRenderer)].hardware;
    dd_maxZDepth = g_renderers[size_t(g_currentRenderer)].zDepth;
    return true;
}

void ComputeScreenWindow(const Mode& mode) {
    vm_width = mode.width;
    vm_height = mode.height;
    // A requested window size of 0 or less, or one larger than the mode, becomes the full mode
    // size. Example: mode 800x600 with request 640x480 gives x0=80, y0=60, x1=720, y1=540.
    vm_vwidth = dd_requestedWindowWidth > vm_width || dd_requestedWindowWidth < 1 ? vm_width : dd_requestedWindowWidth;
    vm_vheight = dd_requestedWindowHeight > vm_height || dd_requestedWindowHeight < 1 ? vm_height : dd_requestedWindowHeight;
    vm_x0 = (vm_width - vm_vwidth) / 2;
    vm_y0 = (vm_height - vm_vheight) / 2;
    vm_x1 = vm_x0 + vm_vwidth;
    vm_y1 = vm_y0 + vm_vheight;
    vm_bpp = mode.bpp;
    // Rounds bits up to whole bytes: 16 gives 2 and 15 gives 2.
    vm_bypp = (vm_bpp + 7) >> 3;
    vm_rmask = mode.rmask;
    vm_gmask = mode.gmask;
    vm_bmask = mode.bmask;
    MaskShape(vm_rmask, vm_rshift, vm_rlen);
    MaskShape(vm_gmask, vm_gshift, vm_glen);
    MaskShape(vm_bmask, vm_bshift, vm_blen);
    // The reset means a later mode change covers the whole mode unless a new window size is
    // requested.
    dd_requestedWindowWidth = dd_requestedWindowHeight = 0;
}

void LogScreenWindow() {
    LogWrite("%s", "");
    LogWrite("GRAPHIC MODE #%i", g_currentMode);
    LogWrite(" width: %i", vm_width);
    LogWrite(" height: %i", vm_height);
    LogWrite(" virtual width: %i", vm_vwidth);
    LogWrite(" virtual height: %i", vm_vheight);
    // The end coordinates are logged as inclusive, hence the -1.
    LogWrite(" screen window: (%i|%i)-(%i|%i)", vm_x0, vm_y0, vm_x1 - 1, vm_y1 - 1);
    LogWrite(" bits per pixel: %i", vm_bpp);
    LogWrite(" bytes per pixel: %i", vm_bypp);
    LogWrite(" Bitmasks:");
    LogWrite("  start:%2d   len:%2d   mask:%s", vm_rshift, vm_rlen, Binary(vm_rmask, vm_bpp).c_str());
    LogWrite("  start:%2d   len:%2d   mask:%s", vm_gshift, vm_glen, Binary(vm_gmask, vm_bpp).c_str());
    LogWrite("  start:%2d   len:%2d   mask:%s", vm_bshift, vm_blen, Binary(vm_bmask, vm_bpp).c_str());
    // A 5-bit green channel marks the 1-5-5-5 layout.
    vm_15bit = vm_glen == 5;
    if (vm_15bit) LogWrite("  15bit compatible mode enabled!");
}

// The default render states, in the order the device gets them.
bool SetDefaultRenderStates() {
    using namespace render;
    // Linear filtering is used with the hardware renderer and nearest filtering otherwise.
    const u32 filter = dd_hardware ? D3DFILTER_LINEAR : D3DFILTER_NEAREST;
    const std::pair<RenderState, u32> states[] = {
        {D3DRENDERSTATE_ANTIALIAS, 0},
        {D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
        {D3DRENDERSTATE_WRAPU, 0},
        {D3DRENDERSTATE_WRAPV, 0},
        {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRENDERSTATE_LASTPIXEL, 0},
        {D3DRENDERSTATE_TEXTUREMAG, filter},
        {D3DRENDERSTATE_TEXTUREMIN, filter},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
        {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
        {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRENDERSTATE_ZENABLE, D3DZB_TRUE},
        {D3DRENDERSTATE_ZWRITEENABLE, 1},
        {D3DRENDERSTATE_DITHERENABLE, dd_hardware ? 1u : 0u},
        {D3DRENDERSTATE_SPECULARENABLE, 0},
        {D3DRENDERSTATE_SUBPIXEL, dd_hardware ? 1u : 0u},
        {D3DRENDERSTATE_SUBPIXELX, 0},
        {D3DRENDERSTATE_TEXTUREADDRESSU, D3DTADDRESS_WRAP},
        {D3DRENDERSTATE_TEXTUREADDRESSV, D3DTADDRESS_WRAP},
    };
    // Stops at the first state the device rejects.
    for (const auto& [state, value] : states)
        if (g_device->SetRenderState(state, value) != D3D_OK) return false;
    return true;
}

}  // namespace

bool InitDD(Device3DFactory makeDevice) {
    // The factory is kept for every later DDChangeMode, including the fallbacks and the calls
    // after DDReleaseAll.
    g_makeDevice = makeDevice;
    g_currentDevice = -1;
    int defaultDevice = -1;
    int count = 0;
    for (const DisplayDevice& device : kDevices) {
        LogWrite("%s", "");
        LogWrite("*DIRECTDRAW DEVICE*");
        LogWrite("lpGUID == %i", count == 0 ? 0 : count);
        LogWrite("%s", device.description);
        LogWrite("%s", device.name);
        LogWrite("Adding to device list");
        // If no device has has3D, defaultDevice stays -1 and device 0 is used.
        if (device.has3D) defaultDevice = count;
        count++;
    }
    if (count == 0) return DD_FAIL(DDERR_GENERIC);
    return DDChangeDevice(defaultDevice >= 0 ? defaultDevice : 0);
}

bool DDChangeDevice(int device) {
    const int deviceCount = int(std::size(kDevices));
    if (device < 0 || device >= deviceCount) return DD_FAIL(DDERR_INVALIDPARAMS);
    g_modes.clear();
    ReleaseModeObjects();
    g_currentDevice = device;
    LogWrite("%s", "");
    LogWrite("Selecting device #%i", device);
    LogWrite("%s", kDevices[device].name);
    LogWrite("%s", kDevices[device].description);

    if (!BuildModeList()) {
        // The next device may offer modes; the last one reports.
        if (device + 1 < deviceCount) return DDChangeDevice(device + 1);
        return DD_FAIL(DDERR_UNSUPPORTEDMODE);
    }
    int initial = -1;
    // An exact size match wins, then a match on width only, then mode 0; in each pass the last
    // match wins. Example: a request of 640x350 picks the last 640-wide mode.
    for (size_t i = 0; i < g_modes.size(); i++)
        if (g_modes[i].width == dd_requestedScreenWidth && g_modes[i].height == dd_requestedScreenHeight) initial = int(i);
    if (initial < 0)
        for (size_t i = 0; i < g_modes.size(); i++)
            if (g_modes[i].width == dd_requestedScreenWidth) initial = int(i);
    if (initial < 0) initial = 0;
    g_initialMode = initial;
    g_currentMode = initial;
    g_previousMode = -1;
    // The window starts at the requested size, so a start mode larger than the request centres a
    // window of that size.
    dd_requestedWindowWidth = dd_requestedScreenWidth;
    dd_requestedWindowHeight = dd_requestedScreenHeight;
    // Passing -1 keeps the mode chosen above and leaves g_previousMode at -1.
    return DDChangeMode(-1, -1);
}

bool DDChangeMode(int mode, int renderer) {
    using namespace render;
    ReleaseModeObjects();
    g_rendererOverride = renderer;
    // With -1 the current mode is retried; otherwise the mode it replaces is remembered for the
    // z-buffer fallback.
    if (mode != -1) {
        g_previousMode = g_currentMode;
        g_currentMode = mode;
    }
    if (g_currentMode < 0 || g_currentMode >= int(g_modes.size())) return DD_FAIL(DDERR_INVALIDMODE);
    LogWrite("%s", "");
    LogWrite("Trying to set mode #%i", g_currentMode);
    const Mode& m = g_modes[size_t(g_currentMode)];
    // The stand-in's desktop is always 16 bits, so a windowed start always passes the check
    // for a 16-bit desktop.
    if (!platform::ActiveDisplayOutput().setFrameSize(m.width, m.height, dd_fullscreen)) return DD_FAIL(DDERR_INVALIDMODE);
    ComputeScreenWindow(m);
    LogScreenWindow();

    if (!ChooseRenderer()) return DD_FAIL(DDERR_NODIRECTDRAWHW);

    // Both screen surfaces have the full mode size; the temporary surface below has only the
    // window size.
    g_primary = Surface::Create(m.width, m.height, ScreenFormat(), Surface::Placement::Video);
    g_secondary = Surface::Create(m.width, m.height, ScreenFormat(), Surface::Placement::Video);
    if (!g_primary || !g_secondary) return DD_FAIL(DDERR_OUTOFMEMORY);
    // Both screen surfaces are cleared to 0 before first use.
    if (g_secondary->Fill(nullptr, 0) != DD_OK || g_primary->Fill(nullptr, 0) != DD_OK) return false;
    g_temporary = Surface::Create(vm_vwidth, vm_vheight, ScreenFormat());
    if (!g_temporary) return DD_FAIL(DDERR_OUTOFMEMORY);

    LogWrite("zbuffer depth == %i", dd_maxZDepth);
    LogWrite("enumerating avaible zbuffer formats");
    SurfaceFormat zformat = SurfaceFormat::Z16;
    bool found = false;
    // The last depth format whose bit count equals the renderer's z depth is used. When none
    // matches, zfails is set and Z16 is never used.
    for (SurfaceFormat format : DepthFormats()) {
        PixelFormat pf = DescribeFormat(format);
        LogWrite("  %i bits, where %i bits are for z-buffer and %i bits for stencil buffer", pf.bitCount,
                 pf.bitCount - pf.stencilBits, pf.stencilBits);
        if (pf.bitCount == dd_maxZDepth) {
            zformat = format;
            found = true;
        }
    }
    bool zfails = !found || (dd_zbufferFailsInMode && dd_zbufferFailsInMode(g_currentMode));
    if (!zfails) g_zbuffer = Surface::Create(m.width, m.height, zformat, Surface::Placement::Video);
    if (!g_zbuffer) {
        g_zbufferFailed = true;
        LogWrite("Cannot create zbuffer! Trying another mode...");
        // Trace from DDChangeDevice with initial mode i: the first failure (previous -1) sets the
        // retry flag and retries i, with previous set to i. The second failure moves to mode 0, or
        // reports if i is 0. A failure in mode 0 after that reports.
        if (g_previousMode == g_initialMode && g_zbufferRetry) {
            if (g_currentMode == 0) return DD_FAIL(DDERR_NOZBUFFERHW);
            return DDChangeMode(0, -1);
        }
        g_zbufferRetry = true;
        return DDChangeMode(g_initialMode, -1);
    }
    // Success clears both flags, so a later failure starts the fallback from the beginning.
    g_zbufferFailed = false;
    g_zbufferRetry = false;

    g_device = g_makeDevice ? g_makeDevice() : nullptr;
    if (!g_device) return DD_FAIL(DDERR_GENERIC);
    // Rendering goes into the secondary surface, with the z-buffer attached.
    if (g_device->SetRenderTarget(g_secondary.get(), g_zbuffer.get()) != D3D_OK) return DD_FAIL(DDERR_GENERIC);
    Viewport viewport{vm_x0, vm_y0, vm_vwidth, vm_vheight, 0.0f, 1.0f};
    if (g_device->SetViewport(viewport) != D3D_OK) {
        // When the centred viewport is rejected, the window moves to the origin so DDOutputRect
        // matches the viewport.
        vm_x0 = vm_y0 = 0;
        vm_x1 = vm_vwidth;
        vm_y1 = vm_vheight;
        LogWrite(" setting screen window to: (%i|%i)-(%i|%i)", vm_x0, vm_y0, vm_x1, vm_y1);
        viewport.x = viewport.y = 0;
        HRESULT result = g_device->SetViewport(viewport);
        if (result != D3D_OK) return DD_FAIL(result);
    }
    if (!SetDefaultRenderStates()) return false;

    // The public pointers are set only here, after every step has succeeded.
    DDSprimary = g_primary.get();
    DDSsecondary = g_secondary.get();
    DDStemporary = g_temporary.get();
    D3Ddevice = g_device.get();
    LogWrite("DirectDraw/Direct3D initialization completed!");
    // Restores any surface that is already lost.
    DDRestoreAll();
    return true;
}

void DDFlip() {
    // Does nothing before a mode is set up.
    if (!g_primary || !g_secondary) return;
    dd_flips++;
    // Contents are swapped, not objects, so DDSprimary and DDSsecondary keep pointing at the same
    // surfaces.
    HRESULT result = g_primary->SwapContents(*g_secondary);
    // Retries while the surfaces are lost and restore succeeds; the frame is presented even if the
    // swap never succeeded.
    while (result == DDERR_SURFACELOST) {
        // Restoring the front of a chain restores its back buffer with it.
        if (g_primary->Restore() != DD_OK || g_secondary->Restore() != DD_OK) break;
        result = g_primary->SwapContents(*g_secondary);
    }
    platform::ActiveDisplayOutput().present(render::FrameOf(*g_primary));
}

void DDRestoreAll() {
    // Null and surfaces that are not lost are skipped.
    for (Surface* surface : {g_primary.get(), g_secondary.get(), g_temporary.get(), g_zbuffer.get()})
        if (surface && surface->IsLost()) surface->Restore();
}

// Surfaces marked lost here are recovered by DDRestoreAll or by the retry in DDFlip.
void DDLoseAll() { render::LoseVideoMemorySurfaces(); }

void DDReleaseAll() {
    // Resets everything except the stored factory; DDChangeDevice must run before any further mode
    // change.
    ReleaseModeObjects();
    g_modes.clear();
    g_renderers.clear();
    g_currentDevice = g_currentMode = g_previousMode = g_initialMode = g_currentRenderer = -1;
    g_rendererOverride = -1;
}

// Uses the current window size.
std::unique_ptr<Surface> DDCreateTemporarySurface() { return DDCreateTemporarySurface(vm_vwidth, vm_vheight); }

std::unique_ptr<Surface> DDCreateTemporarySurface(int width, int height) {
    // A width or height below 1 gives null.
    if (width < 1 || height < 1) return nullptr;
    return Surface::Create(width, height, ScreenFormat());
}

// The right and bottom edges are exclusive.
render::Rect DDOutputRect() { return {vm_x0, vm_y0, vm_x1, vm_y1}; }

int DDCurrentDevice() { return g_currentDevice; }
int DDCurrentMode() { return g_currentMode; }
int DDCurrentRenderer() { return g_currentRenderer; }

std::vector<DDModeInfo> DDModes() {
    std::vector<DDModeInfo> modes;
    // A position in this list is the mode index that DDChangeMode accepts.
    for (const Mode& m : g_modes) modes.push_back({m.width, m.height, m.bpp, m.refresh});
    return modes;
}

std::vector<DDDeviceInfo> DDDevices() {
    std::vector<DDDeviceInfo> devices;
    for (const DisplayDevice& d : kDevices) devices.push_back({d.name, d.description});
    return devices;
}

std::vector<std::string> DDRendererNames() {
    std::vector<std::string> names;
    // The list stays empty until a mode change has enumerated the renderers; a position in it is
    // DDChangeMode's renderer argument.
    for (const Renderer& r : g_renderers) names.push_back(r.name);
    return names;
}
