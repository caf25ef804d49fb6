// The setup dialog: the viewer's own full-screen configuration dialog, where the viewer picks
// a demo, the video mode, screen size, display device and 3D renderer and the sound set-up,
// reads the display's capabilities, and launches the demo, the 3D performance test or leaves.
// The controls raise requests; the main loop acts on them.
#pragma once
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/list.h"
#include "gui/pagecontrol.h"
#include "gui/perftest3d.h"
#include "gui/scrollbar.h"
#include "gui/textviewer.h"
#include "molt/moltddrw.h"
#include "sound/sound.h"
#include "textures/picture.h"
#include "timeline/democollection.h"

// What the controls ask of the main loop. Written by the input thread, read by the main loop.
struct _tSetupRequests {
    std::atomic<bool> exitRequested{false};
    std::atomic<bool> test3DRunning{false};
    std::atomic<bool> launchRequested{false};
    std::atomic<bool> applyVideo{false};
    std::atomic<int> mode{-1};
    std::atomic<int> device{-1};
    std::atomic<int> renderer{-1};
    std::atomic<int> screenWidth{0}, screenHeight{0};
};

// One poll of the input devices: keys by scan code (bit 7 set while down), the four mouse
// buttons, the pointer on the whole mode (not the screen window, which a mode change moves),
// the wheel's notches since the last poll (positive away from the user), and the input
// thread's clock in milliseconds.
struct _tSetupInput {
    std::array<u8, 256> keys{};
    std::array<u8, 4> buttons{};
    int x = 0, y = 0;
    int wheel = 0;
    long long time = 0;
};

// A two-column information row, drawn as bright as its colour.
struct _tSetupInfoRow {
    std::string left, right;
    u8 r = 127, g = 127, b = 127;
    int column = 0;  // where the right text starts, from the left text's start
};

class TSetupDialog {
public:
    // Glyph heights of the four fonts at a screen-window height of 480.
    static constexpr std::array<int, 4> kFontHeights{16, 20, 30, 40};
    static constexpr std::array<int, 8> kPointerSizes{8, 12, 16, 24, 32, 40, 48, 64};
    static constexpr int kLoadingSteps = 8;

    TSetupDialog();
    ~TSetupDialog();
    TSetupDialog(const TSetupDialog&) = delete;
    TSetupDialog& operator=(const TSetupDialog&) = delete;

    // Loads the menu background, the GUI font and the pointers and builds the tree; false
    // after the "error return in ..." line when a resource cannot be had.
    bool initgame(const _tDemoCollection* collection, const SoundSettings& sound);
    // Lays the dialog out for the current screen window and fills the lists from the
    // display's state, drawing into DDStemporary; shows the loading screen on the way.
    bool loadgame();
    // The loading screen at step of total, through DDStemporary onto the screen.
    void Loading(int step, int total);
    // One frame: draws what changed and the pointer into DDStemporary and copies it onto
    // the back buffer at the screen window. False when the surface cannot be locked.
    bool Render();
    // A held arrow or page key repeats after this long, then at this interval.
    static constexpr long long kRepeatDelayMs = 400, kRepeatIntervalMs = 40;

    // One poll of the input thread; events go into the tree, Escape (or a click) ends the
    // 3D test, Escape asks to exit. Keys pressed with Alt belong to the window, not the
    // dialog. Nothing happens while Suspend holds the dialog.
    void Poll(const _tSetupInput& input);
    // Held by the main loop while it changes the display under the dialog.
    std::unique_lock<std::mutex> Suspend() { return std::unique_lock<std::mutex>(pollLock); }
    // Frees the tree and the resources (the dialog is done when the demo starts).
    void Release();

    _tSetupRequests requests;
    // Drawn instead of the dialog while requests.test3DRunning is set.
    TPerformanceTest3D& Test3D() { return test3D; }
    const _tDemoDescriptor* CurrentDemo() const { return currentDemo.load(); }
    SoundSettings Sound() const;
    bool WBufferAllowed() const;

    // Where the dialog lies on the back buffer: the screen window, or when that is smaller
    // than 640 x 480 (or the whole mode, when that is smaller still) such a rectangle
    // centred in the mode, so that it stays usable.
    _tGUIRect Placement() const { return {placeX, placeY, placeX + placeWidth - 1, placeY + placeHeight - 1}; }
    // Pointer size entry for a screen-window height.
    static int PointerEntry(int screenHeight);
    // The screen size the slider's value k stands for in a mode of width x height.
    static void ScreenSizeFor(int k, int modeWidth, int modeHeight, int* width, int* height);

    // For tests and the main loop: the tree and its named elements.
    TDDLGDialog* Root() const { return root.get(); }
    TDDLGElement* Find(std::string_view name) const;
    const _tGUIFont& Font(int index) const { return fonts[size_t(index)]; }
    // The target the dialog draws into when there is no DDStemporary (tests).
    void OpenOn(_tGUIPicture* target);

private:
    std::unique_ptr<TDDLGDialog> root;
    _tPicture menuBack;
    _tGUIFont baseFont;
    std::array<_tGUIFont, 4> fonts;
    std::array<_tGUIFont, 2> infoFonts;  // the information lists' own, when the text font is too wide
    std::array<_tPicture, 8> pointerBitmaps;
    std::array<_tBitmap, 8> pointerMasks;
    _tGUIPicture background;  // the menu background at the screen window's size
    _tGUIPicture pointer, pointerMask;
    _tGUIPicture screen;  // view of the locked canvas
    std::unique_ptr<render::Surface> canvas;  // the dialog's own, when larger than the screen window
    int placeX = 0, placeY = 0, placeWidth = 0, placeHeight = 0;
    std::mutex pollLock;
    _tSetupInput previous;
    bool havePrevious = false;
    int repeatKey = 0;  // the arrow or page key held, 0 for none
    long long repeatAt = 0;
    int pointerX = -1, pointerY = -1;
    std::atomic<const _tDemoDescriptor*> currentDemo{nullptr};
    const _tDemoCollection* collection = nullptr;
    std::vector<std::unique_ptr<_tSetupInfoRow>> infoRows, aboutRows;
    TPerformanceTest3D test3D;

    // Named controls the callbacks and the layout need.
    TDDLGLabel* title = nullptr;
    TDDLGButton *exitButton = nullptr, *testButton = nullptr, *launchButton = nullptr;
    TDDLGPageControl* pages = nullptr;
    TDDLGLabel* demoTitle = nullptr;
    TDDLGList *demoList = nullptr, *modeList = nullptr, *deviceList = nullptr, *rendererList = nullptr;
    TDDLGTextViewer* demoInfo = nullptr;
    TDDLGButton *modeButton = nullptr, *sizeButton = nullptr, *deviceButton = nullptr, *rendererButton = nullptr;
    TDDLGScrollBar* sizeBar = nullptr;
    TDDLGLabel* sizeLabel = nullptr;
    TDDLGCheckbox* wbuffer = nullptr;
    TDDLGList *soundCard = nullptr, *soundFrequency = nullptr, *soundBuffer = nullptr, *soundDSBuffer = nullptr;
    TDDLGCheckbox *sound16 = nullptr, *soundStereo = nullptr, *soundInterpolation = nullptr, *soundNoDS = nullptr;
    TDDLGList *infoList = nullptr, *aboutList = nullptr;
    std::vector<TDDLGLabel*> soundLabels;
    TDDLGLabel *modeCaption = nullptr, *deviceCaption = nullptr, *rendererCaption = nullptr;

    bool LoadResources();
    void Build(const SoundSettings& sound);
    void BuildDemoPage(TDDLGTabSheet& page);
    void BuildVideoPage(TDDLGTabSheet& page);
    void BuildSoundPage(TDDLGTabSheet& page, const SoundSettings& sound);
    void FillAbout();
    void FillVideo();
    void FillInfo();
    void Layout(int width, int height);
    void FitInfoList(TDDLGList* list, _tGUIFont& smaller);
    void PrepareScreen(int width, int height);
    void SelectDemo(int index);
    void SizeChanged();
    void KeyEvents(const _tSetupInput& input);
    void Place();
    // DDStemporary, or the dialog's own canvas when it is larger than the screen window.
    render::Surface* Canvas() const { return canvas ? canvas.get() : DDStemporary; }
    bool LockScreen();
    void UnlockAndShow();
};

// The key event character of a scan code, shifted or not; 0 when it has none.
char SetupKeyCharacter(int scanCode, bool shifted);
