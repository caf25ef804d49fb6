// The setup dialog without a display: its tree, captions and lists, the resources it loads
// (and the failure of each), the screen-size slider and the pointer size, the keyboard and
// pointer reaching the requests, and the legibility of its font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "app/backends.h"
#include "gen/fonts.h"
#include "gen/imagewrite.h"
#include "gen/pictures.h"
#include "gui/setupdialog.h"
#include "guitest.h"
#include "molt/moltddrw.h"
#include "script/scanner.h"
#include "timeline/registry.h"
#include "view3d/view3d.h"

namespace {

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The viewer's resources as the build writes them, by the names the dialog asks for.
void AddResources(picturetest::MemoryFiles& files) {
    files.Add("fonts\\arial.pcx", Bytes(gen::EncodePcx8(gen::GuiFontSheet(), gen::GreyPalette())));
    files.Add("pictures\\menuback.pcx", Bytes(gen::EncodePcx24(gen::MenuBackPicture(160, 120))));
    for (int size : TSetupDialog::kPointerSizes) {
        char bitmap[32], mask[32];
        std::snprintf(bitmap, sizeof bitmap, "mousebtmp%02d.pcx", size);
        std::snprintf(mask, sizeof mask, "mousemask%02d.pcx", size);
        files.Add(bitmap, Bytes(gen::EncodePcx24(gen::PointerBitmap(size))));
        files.Add(mask, Bytes(gen::EncodePcx1(gen::PointerMask(size))));
    }
}

// Two demos, the second the default, and optionally a collection title.
struct Collection {
    explicit Collection(bool titled) {
        if (titled) collection.title = "Sample demos";
        for (const char* title : {"First", "Second"}) {
            auto demo = std::make_unique<_tDemoDescriptor>();
            demo->title = title;
            demo->description = std::string("About ") + title;
            collection.list.push_back(demo.get());
            collection.descriptors.push_back(std::move(demo));
        }
        collection.defaultDemo = collection.list[1];
    }
    _tDemoCollection collection;
};

class SetupDialog : public ::testing::Test {
protected:
    void SetUp() override {
        AddResources(files);
        ZELTinit();
        Init3DCommands();
        dd_fullscreen = false;
        dd_requestedScreenWidth = 640;
        dd_requestedScreenHeight = 480;
        ASSERT_TRUE(InitDD(NewDevice3D));
    }
    void TearDown() override {
        dialog.Release();
        DDReleaseAll();
        Release3DCommands();
        ZELTfree();
    }
    // Built, laid out and drawn once: the state a viewer first sees.
    void Show(bool titled = true, SoundSettings sound = {}) {
        collection = std::make_unique<Collection>(titled);
        ASSERT_TRUE(dialog.initgame(&collection->collection, sound));
        ASSERT_TRUE(dialog.loadgame());
        ASSERT_TRUE(dialog.Render());
    }
    template <class T>
    T* Named(std::string_view name) {
        auto* element = dynamic_cast<T*>(dialog.Find(name));
        EXPECT_NE(element, nullptr) << name;
        return element;
    }
    std::vector<std::string> Texts(std::string_view listName) {
        std::vector<std::string> texts;
        auto* list = Named<TDDLGList>(listName);
        for (int i = 0; list && i < list->Count(); i++) texts.push_back(list->Entry(i)->text);
        return texts;
    }
    // One poll with these keys down (and nothing else), the pointer at (x, y).
    void Poll(std::initializer_list<int> keys, int x = 0, int y = 0, bool button = false, int wheel = 0) {
        _tSetupInput input;
        for (int key : keys) input.keys[size_t(key)] = 0x80;
        input.buttons[0] = button ? 0x80 : 0;
        input.x = x;
        input.y = y;
        input.wheel = wheel;
        input.time = now;
        now += 10;  // the input thread's pace
        dialog.Poll(input);
        dialog.Render();
    }
    void Tap(int key) {
        Poll({key});
        Poll({});
    }
    // Where a point of an element lies on the screen window: every element's rectangle is
    // relative to its parent.
    std::pair<int, int> OnScreen(const TDDLGElement& element, int x, int y) {
        for (const TDDLGElement* p = element.Parent(); p; p = p->Parent()) x += p->Rect().x0, y += p->Rect().y0;
        // The pointer comes on the whole mode, where the dialog need not fill the screen window.
        x += dialog.Placement().x0;
        y += dialog.Placement().y0;
        return {x, y};
    }
    void ClickAt(std::pair<int, int> at) {
        Poll({}, at.first, at.second);
        Poll({}, at.first, at.second, true);
        Poll({}, at.first, at.second);
    }
    std::pair<int, int> Middle(const TDDLGElement& element) {
        const _tGUIRect r = element.Rect();
        return OnScreen(element, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    }
    void Click(const TDDLGElement& element) { ClickAt(Middle(element)); }
    // The middle of a list's row (counted from the first entry, which must be in view).
    std::pair<int, int> Row(const TDDLGList& list, int index) {
        const _tGUIRect inner = list.InnerRect();
        const int row = index - list.FirstVisible();
        return OnScreen(list, inner.x0 + 8, inner.y0 + row * list.RowHeight() + list.RowHeight() / 2);
    }
    // Tab until the element has the focus.
    void TabTo(const TDDLGElement* element) {
        for (int i = 0; i < 60 && dialog.Root()->Focus() != element; i++) Tap(kDDLGScanTab);
        ASSERT_EQ(dialog.Root()->Focus(), element) << element->Name();
    }
    void ResetRequests() {
        dialog.requests.launchRequested = dialog.requests.applyVideo = dialog.requests.exitRequested = false;
        dialog.requests.mode = dialog.requests.renderer = -1;
        dialog.requests.screenWidth = dialog.requests.screenHeight = 0;
    }
    // The second "Change device": the renderer's.
    TDDLGButton* RendererButton() {
        auto* page = Named<TDDLGTabSheet>("setupdlg_videosetup");
        std::vector<TDDLGButton*> found;
        for (int i = 0; page && i < page->ChildCount(); i++)
            if (page->Child(i)->Name() == "setupdlg_chgvdevice")
                found.push_back(dynamic_cast<TDDLGButton*>(page->Child(i)));
        return found.size() == 2 ? found[1] : nullptr;
    }

    // The dialog again, in another mode and screen window (0: the whole mode).
    void ShowInMode(int width, int height, int windowWidth = 0, int windowHeight = 0) {
        dialog.Release();
        DDReleaseAll();
        dd_requestedScreenWidth = width;
        dd_requestedScreenHeight = height;
        ASSERT_TRUE(InitDD(NewDevice3D));
        if (windowWidth) {
            dd_requestedWindowWidth = windowWidth;  // as "Change screen size" asks for it
            dd_requestedWindowHeight = windowHeight;
            ASSERT_TRUE(DDChangeMode(-1, DDCurrentRenderer()));
            ASSERT_EQ(vm_vwidth, windowWidth);
        }
        Show();
    }
    // The frame on screen: the dialog drawn, then the page shown, its pixels as 8-bit r, g, b.
    struct Rgb {
        double r, g, b;
    };
    void ShowPage(int index) {
        ASSERT_TRUE(Named<TDDLGPageControl>("setupdlg_pagectrl")->SelectPage(index));
        ASSERT_TRUE(dialog.Render());
    }
    Rgb Pixel(int x, int y) {
        void* bits = nullptr;
        int pitch = 0;
        EXPECT_EQ(DDSprimary->Lock(nullptr, &bits, &pitch), DD_OK);
        const u16 p = reinterpret_cast<const u16*>(static_cast<const u8*>(bits) + size_t(y) * size_t(pitch))[x];
        DDSprimary->Unlock();
        return {((p >> 11) & 31) * 255.0 / 31, ((p >> 5) & 63) * 255.0 / 63, (p & 31) * 255.0 / 31};
    }
    static double Luminance(const Rgb& c) {
        auto linear = [](double v) {
            v /= 255;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    }
    static double Contrast(const Rgb& a, const Rgb& b) {
        const double la = Luminance(a), lb = Luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
    // An element's rectangle on the frame.
    _tGUIRect OnScreen(const TDDLGElement& element, _tGUIRect r) {
        for (const TDDLGElement* p = element.Parent(); p; p = p->Parent()) r = r.Offset(p->Rect().x0, p->Rect().y0);
        const _tGUIRect placed = dialog.Placement();
        return r.Offset(placed.x0, placed.y0);
    }
    // Text in a rectangle as a viewer measures it: the commonest pixel is what lies behind,
    // the one of the highest contrast to it the text at full coverage.
    struct Measured {
        Rgb text, back;
        double contrast;
    };
    Measured MeasureText(const _tGUIRect& r) {
        std::map<std::tuple<double, double, double>, int> counts;
        for (int y = r.y0; y <= r.y1; y++)
            for (int x = r.x0; x <= r.x1; x++) {
                const Rgb c = Pixel(x, y);
                counts[{c.r, c.g, c.b}]++;
            }
        auto common = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
        const Rgb back{std::get<0>(common->first), std::get<1>(common->first), std::get<2>(common->first)};
        Measured m{back, back, 1};
        for (const auto& [c, n] : counts) {
            const Rgb text{std::get<0>(c), std::get<1>(c), std::get<2>(c)};
            if (Contrast(text, back) > m.contrast) m = {text, back, Contrast(text, back)};
        }
        return m;
    }

    picturetest::MemoryFiles files;
    std::unique_ptr<Collection> collection;
    TSetupDialog dialog;
    long long now = 0;  // the input thread's clock
};

constexpr int kEscape = 0x01;

TEST_F(SetupDialog, TreeCaptionsAndPages) {
    Show();
    EXPECT_EQ(Named<TDDLGLabel>("setupdlg_title")->Caption(), "Configuration");
    EXPECT_EQ(Named<TDDLGButton>("setupdlg_exit")->Caption(), "Exit");
    EXPECT_EQ(Named<TDDLGButton>("letthegamestart")->Caption(), "3D performance test");
    EXPECT_EQ(Named<TDDLGButton>("launchdemo")->Caption(), "Launch the demo");
    auto* pages = Named<TDDLGPageControl>("setupdlg_pagectrl");
    std::vector<std::pair<std::string, std::string>> sheets;
    for (int i = 0; i < pages->PageCount(); i++) sheets.emplace_back(pages->Page(i)->Name(), pages->Page(i)->TabCaption());
    EXPECT_EQ(sheets, (std::vector<std::pair<std::string, std::string>>{{"setupdlg_demoselector", " Demo "},
                                                                          {"setupdlg_videosetup", " Video "},
                                                                          {"setupdlg_colors", " Colors "},
                                                                          {"setupdlg_soundsetup", " Sound "},
                                                                          {"setupdlg_3dinfo", " 3D Information "},
                                                                          {"setupdlg_zelt2info", " About ZELT2 "}}));
    EXPECT_EQ(pages->TabsFitting(), 6) << "every tab fits at 640 x 480";
    EXPECT_EQ(pages->Page(2)->ChildCount(), 0) << "the colours page is empty";

    EXPECT_EQ(Texts("setupdlg_demolist"), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(Named<TDDLGList>("setupdlg_demolist")->Selected(), 1) << "the default demo";
    EXPECT_EQ(dialog.CurrentDemo(), collection->collection.list[1]);
    EXPECT_EQ(Texts("setupdlg_soundcard"), (std::vector<std::string>{"No Sound", "Default"}));
    EXPECT_EQ(Texts("setupdlg_soundfrequency"), (std::vector<std::string>{"11025 Hz", "22050 Hz", "33075 Hz", "44100 Hz"}));
    std::vector<std::string> buffers;
    for (int ms = 100; ms <= 1000; ms += 100) buffers.push_back(std::to_string(ms) + " ms");
    EXPECT_EQ(Texts("setupdlg_soundbuflen"), buffers);
    EXPECT_EQ(Texts("setupdlg_soundDSbuflen"), buffers);
    for (const char* name : {"setupdlg_sound16bit", "setupdlg_soundstereo", "setupdlg_soundinterpolation",
                             "setupdlg_soundnoDS", "setupdlg_videowbuffer"})
        EXPECT_NE(dialog.Find(name), nullptr) << name;

    // Video: the display's modes, the current one selected; devices and renderers.
    const std::vector<std::string> modes = Texts("setupdlg_vmodeslist");
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes[size_t(DDCurrentMode())], "640x480 16bit");
    EXPECT_EQ(Named<TDDLGList>("setupdlg_vmodeslist")->Selected(), DDCurrentMode());
    EXPECT_EQ(Texts("setupdlg_vdeviceslist"), (std::vector<std::string>{"Software display"}));
    EXPECT_EQ(Texts("setupdlg_vrdeviceslist"), DDRendererNames());
    EXPECT_EQ(Named<TDDLGLabel>("setupdlg_vidovres_lb")->Caption(), "640 x 480");

    // The information pages: the active mode, and the registries with their ids.
    const std::vector<std::string> info = Texts("setupdlg_3dinfolist");
    EXPECT_NE(std::find(info.begin(), info.end(), "Active video mode"), info.end());
    auto* about = Named<TDDLGList>("setupdlg_zelt2infolist");
    auto row = [&](const std::string& left) -> const _tSetupInfoRow* {
        for (int i = 0; i < about->Count(); i++)
            if (about->Entry(i)->text == left) return static_cast<const _tSetupInfoRow*>(about->Entry(i)->value);
        return nullptr;
    };
    ASSERT_NE(row("Version"), nullptr);
    EXPECT_EQ(row("Version")->right, "1.0.0 Win32 DirectX 6.1");
    ASSERT_NE(row("Registered ZELT2 commands:"), nullptr);
    EXPECT_EQ(row("Registered ZELT2 commands:")->right, "their IDs:");
    EXPECT_EQ(row("Registered ZELT2 commands:")->r, 255) << "headings are white";
    ASSERT_NE(row("nop"), nullptr);
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", ZELTfindCommand("nop")->id);
    EXPECT_EQ(row("nop")->right, id);
    EXPECT_EQ(row("nop")->r, 127) << "values are grey";
    ASSERT_NE(row("Registered view3D subcommands:"), nullptr);
    for (const _tZELT3Dcommand* command : Registered3DCommands())
        EXPECT_NE(row(command->name ? command->name : cScanner::TokenName(command->token)), nullptr);
}

TEST_F(SetupDialog, DemoTitleLabelOnlyWithACollectionTitle) {
    for (bool titled : {true, false}) {
        Show(titled);
        EXPECT_EQ(dialog.Find("setupdlg_demosel_title") != nullptr, titled);
        dialog.Release();
    }
}

TEST_F(SetupDialog, SoundControlsStartFromTheSettings) {
    SoundSettings sound;
    sound.deviceEntry = 0;  // nosound
    sound.frequencyEntry = 2;
    sound.stereo = false;
    sound.interpolation = false;
    sound.bufferEntry = 4;
    sound.deviceBufferEntry = 9;
    Show(true, sound);
    SoundSettings chosen = dialog.Sound();
    EXPECT_EQ(chosen.deviceEntry, 0);
    EXPECT_EQ(chosen.frequencyEntry, 2);
    EXPECT_TRUE(chosen.bits16);
    EXPECT_FALSE(chosen.stereo);
    EXPECT_FALSE(chosen.interpolation);
    EXPECT_EQ(chosen.bufferEntry, 4);
    EXPECT_EQ(chosen.deviceBufferEntry, 9);
    EXPECT_FALSE(Named<TDDLGCheckbox>("setupdlg_soundnoDS")->Enabled()) << "nothing to disable here";

    // What the viewer changes reaches the settings, and from them the library's tuning.
    Named<TDDLGCheckbox>("setupdlg_soundinterpolation")->SetChecked(true);
    Named<TDDLGList>("setupdlg_soundbuflen")->Select(1);
    Named<TDDLGList>("setupdlg_soundDSbuflen")->Select(2);
    chosen = dialog.Sound();
    const platform::AudioTuning tuning = SoundTuning(chosen);
    EXPECT_TRUE(tuning.interpolation);
    EXPECT_EQ(tuning.aheadMs, 200u);
    EXPECT_EQ(tuning.deviceBufferMs, 300u);

    // The defaults are what plays when nothing is chosen.
    dialog.Release();
    Show(true, {});
    EXPECT_TRUE(Named<TDDLGCheckbox>("setupdlg_soundinterpolation")->Checked());
    EXPECT_EQ(Named<TDDLGList>("setupdlg_soundbuflen")->Selected(), 0);
    EXPECT_EQ(Named<TDDLGList>("setupdlg_soundDSbuflen")->Selected(), 0);
}

TEST(SetupDialogSizes, ScreenSizeFromTheSlider) {
    struct Case {
        int k, modeWidth, modeHeight, width, height;
    } cases[] = {
        {40, 640, 480, 640, 480}, {30, 800, 600, 480, 360}, {20, 1920, 1080, 320, 180},
        {7, 640, 480, 112, 84},   {5, 640, 480, 80, 60},    {3, 640, 480, 48, 36},
        {1, 640, 480, 16, 36},  // never below 36 lines
        {2, 640, 400, 32, 36},    {25, 1920, 1080, 400, 224},  // 225 rounded down to a multiple of 4
    };
    for (const Case& c : cases) {
        int width, height;
        TSetupDialog::ScreenSizeFor(c.k, c.modeWidth, c.modeHeight, &width, &height);
        EXPECT_EQ(width, c.width) << c.k;
        EXPECT_EQ(height, c.height) << c.k << " in " << c.modeWidth << "x" << c.modeHeight;
    }
}

TEST(SetupDialogSizes, PointerSizeForTheScreenWindow) {
    struct Case {
        int height, size;
    } cases[] = {{480, 32}, {240, 16}, {200, 16}, {1080, 64}, {600, 40}, {768, 48}, {960, 64}, {100, 12}, {1, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(TSetupDialog::kPointerSizes[size_t(TSetupDialog::PointerEntry(c.height))], c.size) << c.height;
    for (int height = 1; height <= 4000; height++) EXPECT_NE(TSetupDialog::PointerEntry(height), 0) << height;
}

TEST_F(SetupDialog, ScreenSizeButtonOnlyForADifferentSize) {
    Show();
    auto* bar = Named<TDDLGScrollBar>("setupdlg_vidovres_sb");
    auto* button = Named<TDDLGButton>("setupdlg_vidovreschange");
    EXPECT_EQ(bar->Value(), 40);
    EXPECT_FALSE(button->Enabled()) << "the current size";
    bar->SetValue(30);
    EXPECT_EQ(Named<TDDLGLabel>("setupdlg_vidovres_lb")->Caption(), "480 x 360");
    EXPECT_TRUE(button->Enabled());
    ASSERT_TRUE(Named<TDDLGPageControl>("setupdlg_pagectrl")->SelectPage(1));
    Click(*button);
    EXPECT_EQ(dialog.requests.screenWidth, 480);
    EXPECT_EQ(dialog.requests.screenHeight, 360);
    EXPECT_TRUE(dialog.requests.applyVideo);
}

TEST_F(SetupDialog, ChangeModeOnlyForAnotherMode) {
    Show();
    auto* modes = Named<TDDLGList>("setupdlg_vmodeslist");
    auto* change = Named<TDDLGButton>("setupdlg_chgvmode");
    ASSERT_TRUE(Named<TDDLGPageControl>("setupdlg_pagectrl")->SelectPage(1));
    Click(*change);
    EXPECT_FALSE(dialog.requests.applyVideo) << "the current mode changes nothing";
    EXPECT_EQ(dialog.requests.mode, -1);
    modes->Select(DDCurrentMode() + 1);
    Click(*change);
    EXPECT_TRUE(dialog.requests.applyVideo);
    EXPECT_EQ(dialog.requests.mode, DDCurrentMode() + 1);
}

TEST_F(SetupDialog, KeyboardFocusStartsOnLaunch) {
    Show();
    EXPECT_EQ(dialog.Root()->Focus(), dialog.Find("launchdemo"));
    Tap(kDDLGScanReturn);
    EXPECT_TRUE(dialog.requests.launchRequested);
    EXPECT_FALSE(dialog.requests.exitRequested);
}

TEST_F(SetupDialog, ShiftTabInOnePollAndTheTestUntilEscape) {
    Show();
    Poll({kDDLGScanLeftShift, kDDLGScanTab});  // both down before the poll
    Poll({});
    EXPECT_EQ(dialog.Root()->Focus(), dialog.Find("letthegamestart"));
    Tap(kDDLGScanSpace);
    EXPECT_TRUE(dialog.requests.test3DRunning);
    Tap(kEscape);
    EXPECT_FALSE(dialog.requests.test3DRunning) << "Escape ends the test";
    EXPECT_FALSE(dialog.requests.exitRequested) << "and only the test";
    Tap(kEscape);
    EXPECT_TRUE(dialog.requests.exitRequested) << "in the dialog Escape is Exit";
}

TEST_F(SetupDialog, PointerPressesExitAndPicksADemo) {
    Show();
    auto* list = Named<TDDLGList>("setupdlg_demolist");
    const _tGUIRect inner = list->InnerRect();
    const auto [x, y] = OnScreen(*list, inner.x0 + 4, inner.y0 + 1);  // the first row
    Poll({}, x, y);
    Poll({}, x, y, true);
    Poll({}, x, y);
    EXPECT_EQ(dialog.CurrentDemo(), collection->collection.list[0]);
    Click(*dialog.Find("setupdlg_exit"));
    EXPECT_TRUE(dialog.requests.exitRequested);
}

// With the keyboard alone: every page, a demo launched from its list, a mode, a screen size
// and a renderer changed, the 3D test started and ended, and Exit.
TEST_F(SetupDialog, KeyboardOnlyWalk) {
    Show();
    auto* pages = Named<TDDLGPageControl>("setupdlg_pagectrl");
    TabTo(pages);
    for (int page = 1; page < pages->PageCount(); page++) {
        Tap(kDDLGScanRight);
        EXPECT_EQ(pages->ActiveIndex(), page);
    }
    for (int i = 0; i < pages->PageCount(); i++) Tap(kDDLGScanLeft);
    ASSERT_EQ(pages->ActiveIndex(), 0);

    TabTo(dialog.Find("setupdlg_demolist"));
    Tap(kDDLGScanUp);
    Tap(kDDLGScanReturn);
    EXPECT_TRUE(dialog.requests.launchRequested) << "Return on the list plays its demo";
    EXPECT_EQ(dialog.CurrentDemo(), collection->collection.list[0]);
    ResetRequests();

    TabTo(pages);
    Tap(kDDLGScanRight);
    TabTo(dialog.Find("setupdlg_vmodeslist"));
    Tap(kDDLGScanDown);
    TabTo(dialog.Find("setupdlg_chgvmode"));
    Tap(kDDLGScanReturn);
    EXPECT_EQ(dialog.requests.mode, DDCurrentMode() + 1);
    EXPECT_TRUE(dialog.requests.applyVideo);
    ResetRequests();
    TabTo(dialog.Find("setupdlg_vidovres_sb"));
    Tap(kDDLGScanLeft);
    TabTo(dialog.Find("setupdlg_vidovreschange"));
    Tap(kDDLGScanReturn);
    EXPECT_EQ(dialog.requests.screenWidth, 624);
    EXPECT_EQ(dialog.requests.screenHeight, 468);
    ResetRequests();
    TabTo(dialog.Find("setupdlg_vrdeviceslist"));
    Tap(kDDLGScanDown);
    TabTo(RendererButton());
    Tap(kDDLGScanReturn);
    EXPECT_EQ(dialog.requests.renderer, 1);
    EXPECT_TRUE(dialog.requests.applyVideo);

    TabTo(dialog.Find("letthegamestart"));
    Tap(kDDLGScanReturn);
    EXPECT_TRUE(dialog.requests.test3DRunning);
    Tap(kEscape);
    EXPECT_FALSE(dialog.requests.test3DRunning);
    TabTo(dialog.Find("setupdlg_exit"));
    Tap(kDDLGScanReturn);
    EXPECT_TRUE(dialog.requests.exitRequested);
}

// With the pointer alone: every tab, a double click on a demo, a mode, a screen size by the
// wheel, a renderer, the 3D test started and ended by clicks, and Exit.
TEST_F(SetupDialog, MouseOnlyWalk) {
    Show();
    auto* pages = Named<TDDLGPageControl>("setupdlg_pagectrl");
    auto tab = [&](int index) {
        const TDDLGTabSheet* page = pages->Page(index);
        return OnScreen(*pages, pages->Rect().x0 + page->TabX() + page->TabWidth() / 2,
                        pages->Rect().y0 + pages->TabAreaHeight() / 2);
    };
    for (int page : {1, 2, 3, 4, 5, 0}) {
        ClickAt(tab(page));
        EXPECT_EQ(pages->ActiveIndex(), page);
    }

    auto* demos = Named<TDDLGList>("setupdlg_demolist");
    ClickAt(Row(*demos, 0));
    EXPECT_FALSE(dialog.requests.launchRequested) << "one click only picks";
    ClickAt(Row(*demos, 0));
    EXPECT_TRUE(dialog.requests.launchRequested) << "a double click plays";
    EXPECT_EQ(dialog.CurrentDemo(), collection->collection.list[0]);
    ResetRequests();

    ClickAt(tab(1));
    auto* modes = Named<TDDLGList>("setupdlg_vmodeslist");
    ClickAt(Row(*modes, DDCurrentMode() + 1));
    now += 1000;  // not a double click
    Click(*dialog.Find("setupdlg_chgvmode"));
    EXPECT_EQ(dialog.requests.mode, DDCurrentMode() + 1);
    ResetRequests();
    auto* slider = Named<TDDLGScrollBar>("setupdlg_vidovres_sb");
    const auto middle = Middle(*slider);
    Poll({}, middle.first, middle.second);
    Poll({}, middle.first, middle.second, false, -1);
    EXPECT_EQ(slider->Value(), 39);
    Click(*dialog.Find("setupdlg_vidovreschange"));
    EXPECT_EQ(dialog.requests.screenWidth, 624);
    ResetRequests();
    ClickAt(Row(*Named<TDDLGList>("setupdlg_vrdeviceslist"), 1));
    Click(*RendererButton());
    EXPECT_EQ(dialog.requests.renderer, 1);

    Click(*dialog.Find("letthegamestart"));
    EXPECT_TRUE(dialog.requests.test3DRunning);
    ClickAt({10, 10});
    EXPECT_FALSE(dialog.requests.test3DRunning) << "a click ends the test";
    EXPECT_FALSE(dialog.requests.exitRequested);
    Click(*dialog.Find("setupdlg_exit"));
    EXPECT_TRUE(dialog.requests.exitRequested);
}

// Alt+Return is the window's: it neither launches nor presses anything; Return alone does.
TEST_F(SetupDialog, AltReturnIsNotAPress) {
    Show();
    for (int alt : {kDDLGScanLeftAlt, kDDLGScanRightAlt}) {
        Poll({alt});
        Poll({alt, kDDLGScanReturn});
        Poll({alt});
        Poll({});
    }
    Poll({kDDLGScanLeftAlt, kDDLGScanReturn});  // both within one poll
    Poll({});
    EXPECT_FALSE(dialog.requests.launchRequested);
    Tap(kDDLGScanReturn);
    EXPECT_TRUE(dialog.requests.launchRequested);
}

// A held arrow key moves once, then again after 400 ms and 25 times a second while held; a
// late poll sends one repeat, not the ones it missed.
TEST_F(SetupDialog, HeldArrowKeysRepeat) {
    Show();
    ASSERT_TRUE(Named<TDDLGPageControl>("setupdlg_pagectrl")->SelectPage(5));
    auto* about = Named<TDDLGList>("setupdlg_zelt2infolist");
    ASSERT_GT(about->Count(), 20);
    ASSERT_TRUE(dialog.Root()->SetFocus(about));
    auto holdUntil = [&](long long until) {
        while (now <= until) Poll({kDDLGScanDown});
    };
    const long long start = now;
    holdUntil(start + 390);
    EXPECT_EQ(about->Selected(), 0);
    holdUntil(start + 400);
    EXPECT_EQ(about->Selected(), 1);
    holdUntil(start + 1000);
    EXPECT_EQ(about->Selected(), 16);  // the press and 16 repeats
    Poll({});
    now += 1000;
    Poll({});
    EXPECT_EQ(about->Selected(), 16);

    const long long again = now;
    holdUntil(again + 400);
    EXPECT_EQ(about->Selected(), 18);
    now = again + 700;
    Poll({kDDLGScanDown});
    Poll({kDDLGScanDown});
    EXPECT_EQ(about->Selected(), 19);
}

// Capital letters of the text font are at least 12 pixels high at 640 x 480.
TEST_F(SetupDialog, CapitalsAreLegibleAt480Lines) {
    Show();
    const _tGUIFont& font = dialog.Font(1);
    EXPECT_EQ(font.height, 20);
    for (char c : std::string("EHT")) {
        const _tGUIGlyph* glyph = font.Glyph(c);
        ASSERT_NE(glyph, nullptr);
        int top = -1, bottom = -1;
        for (int y = 0; y < font.height; y++)
            for (int x = 0; x < glyph->width; x++)
                if (glyph->bitmap[size_t(y * glyph->width + x)] >= 128) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        EXPECT_GE(bottom - top + 1, 12) << c;
    }
}

// Each resource missing or damaged stops the dialog with its own message, never a crash.
TEST_F(SetupDialog, DamagedOrMissingResourcesFail) {
    struct Case {
        const char* file;
        bool missing;
        const char* message;
    } cases[] = {
        {"pictures\\menuback.pcx", true, "pictures\\menuback.pcx could not be loaded!"},
        {"pictures\\menuback.pcx", false, "pictures\\menuback.pcx could not be loaded!"},
        {"fonts\\arial.pcx", true, "fonts\\arial.pcx could not be loaded!"},
        {"fonts\\arial.pcx", false, "fonts\\arial.pcx could not be loaded!"},
        {"mousebtmp24.pcx", false, "Mouse cursor bitmap could not be loaded!"},
        {"mousemask64.pcx", true, "Mouse cursor mask could not be loaded!"},
    };
    for (const Case& c : cases) {
        picturetest::MemoryFiles broken;
        AddResources(broken);
        if (c.missing) broken.files.erase(c.file);
        else broken.files[c.file].resize(140);  // the header and a little of the picture
        std::vector<std::string> lines;
        SetLogObserver([&](std::string_view line) { lines.emplace_back(line); });
        testing::internal::CaptureStderr();
        TSetupDialog failing;
        Collection demos(true);
        EXPECT_FALSE(failing.initgame(&demos.collection, {})) << c.file;
        testing::internal::GetCapturedStderr();
        SetLogObserver(nullptr);
        ASSERT_FALSE(lines.empty()) << c.file;
        EXPECT_EQ(lines.back().rfind("error return in setupdialog.cpp line ", 0), 0u) << lines.back();
        EXPECT_NE(lines.back().find(std::string(": ") + c.message), std::string::npos) << lines.back();
    }
}

}  // namespace

namespace {

// Every text at least 4.5:1 against what lies behind it, measured on the frame at 640 x 480
// and at 1920 x 1080: information rows, the active and the other tabs (visibly dimmer), a
// button, the video page's captions and a check box's caption.
TEST_F(SetupDialog, TextsStandOutFromTheirBackground) {
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1920, 1080}}) {
        ASSERT_NO_FATAL_FAILURE(ShowInMode(width, height));
        const std::string size = std::to_string(width) + "x" + std::to_string(height) + ": ";
        const int border = std::max(1, height / 240);  // the bevels' width, left out of the measures
        auto* pages = Named<TDDLGPageControl>("setupdlg_pagectrl");
        ShowPage(4);
        auto* info = Named<TDDLGList>("setupdlg_3dinfolist");
        const _tGUIRect firstRow = OnScreen(*info, info->InnerRect());
        const int rowHeight = info->RowHeight();
        const Measured value = MeasureText({(firstRow.x0 + firstRow.x1) / 2, firstRow.y0, firstRow.x1, firstRow.y0 + rowHeight - 1});
        EXPECT_GE(value.contrast, 4.5) << size << "value row " << value.text.g << " on " << value.back.g;
        EXPECT_GE(value.text.g, 120) << size << "at least the colour the rows are given";

        auto tab = [&](int index) {
            const TDDLGTabSheet* page = pages->Page(index);
            const _tGUIRect r{page->TabX(), 0, page->TabX() + page->TabWidth() - 1, pages->TabAreaHeight() - 1};
            return MeasureText(OnScreen(*pages, r.Offset(pages->Rect().x0, pages->Rect().y0).Inset(border + 1)));
        };
        const Measured active = tab(4), other = tab(1);
        EXPECT_GE(active.contrast, 4.5) << size << "active tab";
        EXPECT_GE(other.contrast, 4.5) << size << "other tab";
        EXPECT_GE(Luminance(active.text), 1.5 * Luminance(other.text)) << size << "the others visibly dimmer";

        const TDDLGElement* launch = dialog.Find("launchdemo");
        EXPECT_GE(MeasureText(OnScreen(*launch, launch->Rect().Inset(border + 1))).contrast, 4.5) << size << "button";
        ShowPage(1);
        for (const char* name : {"setupdlg_vmodeslist_lb", "setupdlg_vdeviceslist_lb", "setupdlg_vrdeviceslist_lb"}) {
            const TDDLGElement* label = Named<TDDLGLabel>(name);
            EXPECT_GE(MeasureText(OnScreen(*label, label->Rect())).contrast, 4.5) << size << name;
        }
        ShowPage(3);
        const TDDLGElement* stereo = dialog.Find("setupdlg_soundstereo");
        const _tGUIRect box = stereo->Rect();
        EXPECT_GE(MeasureText(OnScreen(*stereo, _tGUIRect{box.x0 + box.y1 - box.y0 + 1, box.y0, box.x1, box.y1})).contrast, 4.5) << size << "Stereo";
    }
}

// The information pages' two columns fit beside each other whatever the screen: no left text
// reaches the value column, no value runs under the scroll bar.
TEST_F(SetupDialog, InformationColumnsFit) {
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1920, 1080}, std::pair{320, 200}}) {
        ASSERT_NO_FATAL_FAILURE(ShowInMode(width, height));
        for (const char* name : {"setupdlg_3dinfolist", "setupdlg_zelt2infolist"}) {
            auto* list = Named<TDDLGList>(name);
            const int inner = list->InnerRect().x1 - list->InnerRect().x0 + 1;
            const int pad = std::max(2, list->RowHeight() / 4);
            EXPECT_GE(list->RowHeight(), dialog.Font(0).height) << name;
            for (int i = 0; i < list->Count(); i++) {
                const auto* row = static_cast<const _tSetupInfoRow*>(list->Entry(i)->value);
                const int left = GUITextWidth(list->Font(), row->left), right = GUITextWidth(list->Font(), row->right);
                if (row->r != 255 || !row->right.empty()) {
                    EXPECT_LT(left, row->column) << width << " " << row->left;
                }
                EXPECT_LE(pad + row->column + right, inner) << width << " " << row->left << " " << row->right;
            }
        }
    }
}

// However small the demo's screen window, the dialog keeps 640 x 480 (or the whole mode when
// that is smaller), centred in the mode, with its lists still showing their rows.
TEST_F(SetupDialog, SmallScreenWindowKeepsAUsableDialog) {
    struct Case {
        int modeWidth, modeHeight, windowWidth, windowHeight;
        _tGUIRect placed;
    } cases[] = {
        {640, 480, 16, 36, {0, 0, 639, 479}},
        {1920, 1080, 400, 224, {640, 300, 1279, 779}},
        {800, 600, 480, 360, {80, 60, 719, 539}},
        {320, 200, 16, 36, {0, 0, 319, 199}},
        {1920, 1080, 1920, 1080, {0, 0, 1919, 1079}},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(ShowInMode(c.modeWidth, c.modeHeight, c.windowWidth, c.windowHeight));
        const _tGUIRect placed = dialog.Placement();
        EXPECT_EQ(std::tie(placed.x0, placed.y0, placed.x1, placed.y1), std::tie(c.placed.x0, c.placed.y0, c.placed.x1, c.placed.y1))
            << c.windowWidth << "x" << c.windowHeight << " in " << c.modeWidth << "x" << c.modeHeight;
        EXPECT_GE(Named<TDDLGList>("setupdlg_vrdeviceslist")->VisibleRows(), 2);
        // The dialog is on screen there, the pointer works in its coordinates.
        EXPECT_NE(Luminance(Pixel(placed.x1 - 1, placed.y1 - 1)), 0.0);
        Click(*dialog.Find("setupdlg_exit"));
        EXPECT_TRUE(dialog.requests.exitRequested);
        dialog.requests.exitRequested = false;
    }
}

// The input thread reads nothing of the display: the pointer comes on the whole mode and the
// dialog maps it through the placement it was laid out for, while the main thread may be
// moving the screen window (here halfway through shrinking it to 400 x 224).
TEST_F(SetupDialog, PointerMapsThroughTheDialogsOwnPlacement) {
    ASSERT_NO_FATAL_FAILURE(ShowInMode(1920, 1080, 1600, 900));
    const int x0 = vm_x0, y0 = vm_y0;
    vm_x0 = 760;
    vm_y0 = 428;
    Click(*dialog.Find("setupdlg_exit"));
    vm_x0 = x0;
    vm_y0 = y0;
    EXPECT_TRUE(dialog.requests.exitRequested);
}

// The focus frame: at least 2 pixels of amber, each at least 3:1 against the black edge
// outside it and the button's face inside it.
TEST_F(SetupDialog, FocusFrameIsWideAndStandsOut) {
    Show();
    const TDDLGElement* launch = dialog.Find("launchdemo");
    ASSERT_TRUE(launch->Focused());
    const _tGUIRect r = OnScreen(*launch, launch->Rect());
    const int y = (r.y0 + r.y1) / 2;
    int amber = 0;
    while (Contrast(Pixel(r.x0 + 1 + amber, y), Pixel(r.x0, y)) >= 3 && amber < 8) amber++;
    EXPECT_GE(amber, 2);
    const Rgb face = Pixel(r.x0 + 1 + amber + 1, y);
    EXPECT_GE(Contrast(Pixel(r.x0 + 1, y), face), 3.0);
    EXPECT_GE(Contrast(Pixel(r.x0 + amber, y), face), 3.0);
    EXPECT_GE(Contrast(Pixel(r.x0 + 1, y), Pixel(r.x0 - 1, y)), 3.0) << "against the background beside it";
}

}  // namespace
