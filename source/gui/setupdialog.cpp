/*
 * Builds and runs a full-screen configuration dialog: it loads a background picture, a font and
 * pointer bitmaps, builds a tree of controls on tab pages (demo choice, video, colours, sound, 3D
 * information, about), and lays them out scaled from a 640×480 design. Buttons and keys only set
 * flags in `requests`, which the caller reads; Sound() and WBufferAllowed() read the chosen
 * settings back. The expected order is initgame (resources, fonts, tree), then loadgame
 * (placement, lists, layout, a progress bar) or OpenOn, then Render and Poll each frame. Release
 * tears everything down and is what the destructor runs. Poll and Release share `pollLock`, so
 * teardown cannot run in the middle of event handling.
 */
#include "gui/setupdialog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "base/logbook.h"
#include "molt/moltddrw.h"
#include "platform/audio.h"
#include "script/scanner.h"
#include "textures/pcx.h"
#include "timeline/registry.h"
#include "view3d/view3d.h"

namespace {

// Shown as the first heading row of the About list.
const char kProgramName[] = "Orvo ZELT2 viewer for Win32 and DirectX 6.1";

// Index into the polled key array; only the poll where its high bit first appears counts as an
// Escape press.
constexpr int kScanEscape = 0x01;

// Logs where a resource failed; false for the caller to return.
bool ErrorReturn(int line, const char* message) {
    // `line` is the caller's __LINE__. The message goes to both the log and standard error, and
    // the false return lets a loader write `return ErrorReturn(...)`.
    LogWrite("error return in %s line %i: %s", "setupdialog.cpp", line, message);
    std::fprintf(stderr, "zelt2view: %s\n", message);
    return false;
}

// Bilinear sample of a true-colour picture (bytes a, r, g, b) at (u, v) in source pixels.
void Sample(const _tPicture& picture, float u, float v, int* r, int* g, int* b) {
    // Subtracting 0.5 turns pixel-centre coordinates into sample indices, and the clamp keeps edge
    // samples inside the picture. For example, u = 0.5 gives fx = 0, which reads pixel 0
    // unblended.
    const float fx = std::clamp(u - 0.5f, 0.0f, float(picture.width - 1));
    const float fy = std::clamp(v - 0.5f, 0.0f, float(picture.height - 1));
    const int x0 = int(fx), y0 = int(fy);
    // At the right and bottom edges the neighbour is clamped to the last pixel, so that column or
    // row blends with itself instead of reading past the buffer.
    const int x1 = std::min(x0 + 1, picture.width - 1), y1 = std::min(y0 + 1, picture.height - 1);
    const float tx = fx - float(x0), ty = fy - float(y0);
    // Pixels are 4 bytes each, row after row with no padding. Channel 0 (a) is never read.
    auto at = [&](int x, int y, int c) { return float(picture.pixels[(size_t(y) * size_t(picture.width) + size_t(x)) * 4 + size_t(c)]); };
    auto mix = [&](int c) {
        const float top = at(x0, y0, c) + (at(x1, y0, c) - at(x0, y0, c)) * tx;
        const float bottom = at(x0, y1, c) + (at(x1, y1, c) - at(x0, y1, c)) * tx;
        // The channel values are non-negative, so adding 0.5 before truncating rounds to the
        // nearest integer.
        return int(top + (bottom - top) * ty + 0.5f);
    };
    *r = mix(1);
    *g = mix(2);
    *b = mix(3);
}

// The picture stretched over a 16-bit picture of the given size.
void StretchPicture(const _tPicture& source, int width, int height, _tGUIPicture& out) {
    // If the picture cannot be created, nothing is drawn and `out` stays as Create left it.
    if (!out.Create(width, height, 16)) return;
    for (int y = 0; y < height; y++) {
        u16* row = out.Row16(y);
        for (int x = 0; x < width; x++) {
            int r, g, b;
            // The centre of each output pixel is mapped back to source coordinates. Stretching 320
            // to 640 wide, x = 0 maps to 0.25 and clamps to source pixel 0, while x = 1 maps to
            // 0.75, a quarter of the way towards pixel 1.
            Sample(source, (float(x) + 0.5f) * float(source.width) / float(width),
                   (float(y) + 0.5f) * float(source.height) / float(height), &r, &g, &b);
            row[x] = GUIColor(r, g, b);
        }
    }
}

// The pointer's bitmap in the screen format: black stays 0, the transparent colour; any other
// colour that would become 0 is kept just above it.
void PointerPicture(const _tPicture& source, _tGUIPicture& out) {
    if (!out.Create(source.width, source.height, 16)) return;
    for (int y = 0; y < source.height; y++)
        for (int x = 0; x < source.width; x++) {
            const u8* p = &source.pixels[(size_t(y) * size_t(source.width) + size_t(x)) * 4];
            u16 c = GUIColor(p[1], p[2], p[3]);
            // Converting to 16 bits can round a dark but non-black colour down to 0, which would
            // make it transparent. Such pixels get GUIColor(8, 8, 8) instead, or 1 if that also
            // converts to 0.
            if (!c && (p[1] | p[2] | p[3])) c = GUIColor(8, 8, 8) ? GUIColor(8, 8, 8) : 1;
            out.Row16(y)[x] = c;
        }
}

// Builds an 8-bit mask the same size as the source: 1 where the source byte is non-zero, 0
// elsewhere.
void MaskPicture(const _tBitmap& source, _tGUIPicture& out) {
    if (!out.Create(source.width, source.height, 8)) return;
    for (int y = 0; y < source.height; y++)
        for (int x = 0; x < source.width; x++) out.Row8(y)[x] = source.data[size_t(y) * size_t(source.width) + size_t(x)] ? 1 : 0;
}

// Space before a row's texts and between its columns.
int InfoPad(const _tGUIFont* font) { return std::max(2, font ? font->height / 4 : 0); }

// Two-column rows: the left text at the row's start, the right text in the column the list
// was laid out with, both in the row's own colour at full strength.
void DrawInfoRow(const TDDLGList& list, _tGUIPicture& target, const _tGUIRect& row, const _tGUIRect& clip,
                 const _tDDLGListEntry& entry, bool) {
    // FillRows stores each entry's value as a row owned by the dialog's row vector. An entry with
    // no row draws nothing.
    const auto* info = static_cast<const _tSetupInfoRow*>(entry.value);
    if (!info) return;
    const int pad = InfoPad(list.Font());
    _tGUITextColor color;
    color.BuildFull(info->r, info->g, info->b);
    DrawGUIText(target, clip, row.x0 + pad, row.y0, list.Font(), info->left, color);
    // `column` is the right column's offset from the row start, set by FitInfoList for the font
    // the list ended up with.
    DrawGUIText(target, clip, row.x0 + pad + info->column, row.y0, list.Font(), info->right, color);
}

// The parent takes ownership of the new element and returns a raw pointer to it. That pointer
// stays usable as long as the parent's tree lives.
template <class T>
T* AddNamed(TDDLGElementContainer& parent, std::string_view name) {
    return parent.Add(std::make_unique<T>(name));
}

TDDLGButton* AddButton(TDDLGElementContainer& parent, std::string_view name, std::string_view caption) {
    auto* button = AddNamed<TDDLGButton>(parent, name);
    button->SetCaption(caption);
    return button;
}

TDDLGLabel* AddLabel(TDDLGElementContainer& parent, std::string_view name, std::string_view caption) {
    auto* label = AddNamed<TDDLGLabel>(parent, name);
    label->SetCaption(caption);
    return label;
}

TDDLGCheckbox* AddCheckbox(TDDLGElementContainer& parent, std::string_view name, std::string_view caption) {
    auto* box = AddNamed<TDDLGCheckbox>(parent, name);
    box->SetCaption(caption);
    return box;
}

// A list with its scroll bar, named after it.
TDDLGList* AddList(TDDLGElementContainer& parent, std::string_view name) {
    auto* list = AddNamed<TDDLGList>(parent, name);
    // The bar is a sibling in the same parent, named after the list with "_sb" appended (e.g.
    // "setupdlg_demolist_sb"). Layout reaches it through the list's ScrollBar() and places it
    // along the list's right edge.
    auto* bar = AddNamed<TDDLGScrollBar>(parent, std::string(name) + "_sb");
    list->AttachScrollBar(bar);
    return list;
}

std::unique_ptr<_tSetupInfoRow> Row(std::string left, std::string right, bool heading = false) {
    auto row = std::make_unique<_tSetupInfoRow>();
    row->left = std::move(left);
    row->right = std::move(right);
    // Headings are white. FitInfoList uses r == 255 to recognise a heading, so plain rows must
    // keep the default colour.
    if (heading) row->r = row->g = row->b = 255;
    return row;
}

void FillRows(TDDLGList* list, std::vector<std::unique_ptr<_tSetupInfoRow>>& rows,
              std::vector<std::unique_ptr<_tSetupInfoRow>> fresh) {
    // The list is cleared before the old rows are replaced, because its entries point into them
    // and the move assignment frees them.
    list->Clear();
    rows = std::move(fresh);
    for (const auto& row : rows)
        if (_tDDLGListEntry* entry = list->Insert(list->Count(), row->left, row.get())) entry->draw = DrawInfoRow;
}

// The printf attribute lets the compiler check the arguments against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Output longer than 255 characters is cut off, and vsnprintf always terminates it.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A false value leaves the right column blank rather than printing "No".
const char* YesOrEmpty(bool yes) { return yes ? "Yes" : ""; }

}  // namespace

// Maps a scan code to the character it types, using the shifted column when a shift key is held.
// Codes not in the table give 0, meaning no character. The lookup is a linear scan, and the first
// matching entry wins.
char SetupKeyCharacter(int scanCode, bool shifted) {
    // Scan code, unshifted and shifted character (a German-free US layout).
    static const struct {
        u8 code;
        char plain, shift;
    } kTable[] = {
        {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
        {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
        {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
        {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
        {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
        {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
        {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
        {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
        {0x2F, 'v', 'V'}, {0x30, 'b', 'B'}, {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
        {0x34, '.', '>'}, {0x35, '/', '?'}, {0x37, '*', '*'}, {0x39, ' ', ' '}, {0x47, '7', '7'},
        {0x48, '8', '8'}, {0x49, '9', '9'}, {0x4A, '-', '-'}, {0x4B, '4', '4'}, {0x4C, '5', '5'},
        {0x4D, '6', '6'}, {0x4E, '+', '+'}, {0x4F, '1', '1'}, {0x50, '2', '2'}, {0x51, '3', '3'},
        {0x52, '0', '0'}, {0x53, '.', '.'}, {0xB5, '/', '/'}, {0x0F, '\t', '\t'}, {0x1C, '\r', '\r'},
        {0x9C, '\r', '\r'}, {0x0E, '\b', '\b'}, {0x01, '\x1B', '\x1B'},
    };
    for (const auto& entry : kTable)
        if (entry.code == scanCode) return shifted ? entry.shift : entry.plain;
    return 0;
}

TSetupDialog::TSetupDialog() = default;

TSetupDialog::~TSetupDialog() { Release(); }

int TSetupDialog::PointerEntry(int screenHeight) {
    // The wanted pointer height is 24 pixels on a 480-line screen, scaled by the screen height;
    // 600 lines ask for 30.
    const int desired = screenHeight * 24 / 480;
    int entry = 7;
    for (int i = 7; i >= 1; i--)
        if (desired < (kPointerSizes[size_t(i - 1)] + kPointerSizes[size_t(i)]) / 2) entry = i;
    return entry;
}

// Each bar step is 16 pixels of width, and the height follows the mode's aspect, rounded down to a
// multiple of 4 with a minimum of 36. For k = 40 on an 800×600 mode: 640 wide, 640·600/800 = 480
// high. For k = 1: 16 wide and 12 high, raised to 36. A mode width of 0 also gives 36.
void TSetupDialog::ScreenSizeFor(int k, int modeWidth, int modeHeight, int* width, int* height) {
    *width = 16 * k;
    *height = modeWidth > 0 ? *width * modeHeight / modeWidth / 4 * 4 : 0;
    *height = std::max(*height, 36);
}

bool TSetupDialog::LoadResources() {
    if (!ReadPicturePCX("pictures\\menuback.pcx", menuBack))
        return ErrorReturn(__LINE__, "pictures\\menuback.pcx could not be loaded!");
    if (!LoadDialogFont(baseFont))
        return ErrorReturn(__LINE__, "fonts\\arial.pcx could not be loaded!");
    // Each pointer size needs a colour bitmap and an index mask, named from the size with two
    // digits (size 9 gives "mousebtmp09.pcx"). The first file that fails stops loading; anything
    // already loaded stays until Release.
    for (size_t i = 0; i < kPointerSizes.size(); i++) {
        char name[32];
        std::snprintf(name, sizeof name, "mousebtmp%02d.pcx", kPointerSizes[i]);
        if (!ReadPicturePCX(name, pointerBitmaps[i])) return ErrorReturn(__LINE__, "Mouse cursor bitmap could not be loaded!");
        std::snprintf(name, sizeof name, "mousemask%02d.pcx", kPointerSizes[i]);
        if (!ReadIndexPCX(name, pointerMasks[i])) return ErrorReturn(__LINE__, "Mouse cursor mask could not be loaded!");
    }
    return true;
}

bool TSetupDialog::initgame(const _tDemoCollection* demoCollection, const SoundSettings& sound) {
    // Stored before Build because BuildDemoPage reads it. The collection is not owned, and Release
    // only forgets it.
    collection = demoCollection;
    if (!LoadResources()) return false;
    // Fonts for a 480-line screen window until the first layout scales them.
    for (size_t i = 0; i < fonts.size(); i++) ScaleGUIFont(baseFont, kFontHeights[i], fonts[i]);
    // Build runs only after the resources and fonts exist; its controls are sized later by Layout.
    Build(sound);
    return true;
}

void TSetupDialog::Build(const SoundSettings& sound) {
    // A new root replaces any earlier tree. Every named control pointer set below points into this
    // tree and is cleared again by Release.
    root = std::make_unique<TDDLGDialog>("setupdlg");
    title = AddLabel(*root, "setupdlg_title", "Configuration");
    title->SetAlignment(TDDLGLabel::kCentred);
    exitButton = AddButton(*root, "setupdlg_exit", "Exit");
    // The click handlers capture `this` and only set request flags; the caller decides what to do
    // with them.
    exitButton->SetOnClick([this](TDDLGButton&) { requests.exitRequested = true; });
    testButton = AddButton(*root, "letthegamestart", "3D performance test");
    testButton->SetOnClick([this](TDDLGButton&) { requests.test3DRunning = true; });
    launchButton = AddButton(*root, "launchdemo", "Launch the demo");
    launchButton->SetOnClick([this](TDDLGButton&) { requests.launchRequested = true; });
    pages = AddNamed<TDDLGPageControl>(*root, "setupdlg_pagectrl");

    // AddPage takes ownership of the sheet and returns it, so the page builders can fill it in
    // place.
    auto page = [this](std::string_view name, std::string_view caption) {
        auto sheet = std::make_unique<TDDLGTabSheet>(name);
        sheet->SetTabCaption(caption);
        return pages->AddPage(std::move(sheet));
    };
    BuildDemoPage(*page("setupdlg_demoselector", " Demo "));
    BuildVideoPage(*page("setupdlg_videosetup", " Video "));
    // The colours page stays empty; FillInfo lists colour controls as unsupported instead.
    page("setupdlg_colors", " Colors ");
    BuildSoundPage(*page("setupdlg_soundsetup", " Sound "), sound);
    infoList = AddList(*page("setupdlg_3dinfo", " 3D Information "), "setupdlg_3dinfolist");
    aboutList = AddList(*page("setupdlg_zelt2info", " About ZELT2 "), "setupdlg_zelt2infolist");
    // The About rows are filled once here. The 3D information rows wait for loadgame, which runs
    // after the video driver state is known.
    FillAbout();
}

void TSetupDialog::BuildDemoPage(TDDLGTabSheet& page) {
    // The title label exists only when the collection has a title, which is why Layout checks
    // demoTitle for null.
    if (collection && collection->title) demoTitle = AddLabel(page, "setupdlg_demosel_title", *collection->title);
    demoList = AddList(page, "setupdlg_demolist");
    demoInfo = AddNamed<TDDLGTextViewer>(page, "setupdlg_demoinfo");
    demoInfo->AttachScrollBar(AddNamed<TDDLGScrollBar>(page, "setupdlg_demoinfo_sb"));
    int preselect = -1;
    if (collection)
        for (_tDemoDescriptor* demo : collection->list) {
            // Count() before the insert is the index the demo is about to get. `preselect` stays
            // −1 when no demo is the default.
            if (demo == collection->defaultDemo) preselect = demoList->Count();
            demoList->Insert(demoList->Count(), demo->title, demo);
        }
    demoList->SetOnSelect([this](TDDLGList&, int index) { SelectDemo(index); });
    demoList->SetOnActivate([this](TDDLGList&, int) { requests.launchRequested = true; });
    demoList->Select(preselect);
    // SelectDemo also runs directly, so the description viewer matches the preselection right
    // after the page is built.
    SelectDemo(preselect);
}

void TSetupDialog::SelectDemo(int index) {
    // An entry's value is the descriptor pointer stored when it was inserted. A missing entry
    // leaves currentDemo null and the viewer empty.
    const _tDDLGListEntry* entry = demoList->Entry(index);
    const auto* demo = entry ? static_cast<const _tDemoDescriptor*>(entry->value) : nullptr;
    currentDemo = demo;
    demoInfo->Clear();
    if (demo && demo->description) demoInfo->AppendText(*demo->description);
}

void TSetupDialog::BuildVideoPage(TDDLGTabSheet& page) {
    modeCaption = AddLabel(page, "setupdlg_vmodeslist_lb", "Display mode:");
    modeList = AddList(page, "setupdlg_vmodeslist");
    modeButton = AddButton(page, "setupdlg_chgvmode", "Change mode");
    modeButton->SetOnClick([this](TDDLGButton&) {
        const int selected = modeList->Selected();
        // Clicking with nothing selected, or with the mode already in use, requests nothing.
        // Otherwise the index is recorded and applyVideo tells the caller to reset the display.
        if (selected < 0 || selected == DDCurrentMode()) return;
        requests.mode = selected;
        requests.applyVideo = true;
    });
    sizeBar = AddNamed<TDDLGScrollBar>(page, "setupdlg_vidovres_sb");
    sizeBar->SetOrientation(TDDLGScrollBar::kHorizontal);
    sizeBar->SetOnChange([this](TDDLGScrollBar&) { SizeChanged(); });
    sizeLabel = AddLabel(page, "setupdlg_vidovres_lb", "");
    sizeLabel->SetAlignment(TDDLGLabel::kCentred);
    sizeButton = AddButton(page, "setupdlg_vidovreschange", "Change screen size");
    sizeButton->SetOnClick([this](TDDLGButton&) {
        int width, height;
        // The size is recomputed from the bar. A click does nothing if either dimension equals the
        // current screen window; this matches SizeChanged, which enables the button only when both
        // differ.
        ScreenSizeFor(sizeBar->Value(), vm_width, vm_height, &width, &height);
        if (width == vm_vwidth || height == vm_vheight) return;
        requests.screenWidth = width;
        requests.screenHeight = height;
        requests.applyVideo = true;
    });
    deviceCaption = AddLabel(page, "setupdlg_vdeviceslist_lb", "Display device:");
    deviceList = AddList(page, "setupdlg_vdeviceslist");
    deviceButton = AddButton(page, "setupdlg_chgvdevice", "Change device");
    deviceButton->SetOnClick([this](TDDLGButton&) {
        const int selected = deviceList->Selected();
        if (selected < 0 || selected == DDCurrentDevice()) return;
        requests.device = selected;
        requests.applyVideo = true;
    });
    rendererCaption = AddLabel(page, "setupdlg_vrdeviceslist_lb", "3D renderer:");
    rendererList = AddList(page, "setupdlg_vrdeviceslist");
    rendererButton = AddButton(page, "setupdlg_chgvdevice", "Change device");
    rendererButton->SetOnClick([this](TDDLGButton&) {
        const int selected = rendererList->Selected();
        if (selected < 0 || selected == DDCurrentRenderer()) return;
        requests.renderer = selected;
        requests.applyVideo = true;
    });
    wbuffer = AddCheckbox(page, "setupdlg_videowbuffer", "Allow w buffering");
    // Starts from the global setting; WBufferAllowed reads the box back while the tree exists.
    wbuffer->SetChecked(dd_wBufferAllowed);
}

void TSetupDialog::BuildSoundPage(TDDLGTabSheet& page, const SoundSettings& sound) {
    soundLabels.push_back(AddLabel(page, "setupdlg_soundcard_lb", "Device:"));
    soundCard = AddList(page, "setupdlg_soundcard");
    // Entries 0 and 1 are fixed, and device descriptions follow from index 2.
    // SoundSettings::deviceEntry is an index into this combined list.
    soundCard->Insert(0, "No Sound");
    soundCard->Insert(1, "Default");
    std::string description;
    // Devices are enumerated from 0 until the description call returns false.
    for (int device = 0; platform::BASS_GetDeviceDescription(device, &description); device++)
        soundCard->Insert(soundCard->Count(), description);
    soundCard->Select(sound.deviceEntry);
    soundLabels.push_back(AddLabel(page, "setupdlg_soundquality", "Quality:"));
    sound16 = AddCheckbox(page, "setupdlg_sound16bit", "16 bit");
    sound16->SetChecked(sound.bits16);
    soundStereo = AddCheckbox(page, "setupdlg_soundstereo", "Stereo");
    soundStereo->SetChecked(sound.stereo);
    soundInterpolation = AddCheckbox(page, "setupdlg_soundinterpolation", "Interpolation");
    soundInterpolation->SetChecked(sound.interpolation);
    soundFrequency = AddList(page, "setupdlg_soundfrequency");
    // Entries 0..3 are 11025, 22050, 33075 and 44100 Hz.
    for (int i = 0; i < 4; i++) soundFrequency->Insert(i, Format("%i Hz", (i + 1) * 11025));
    soundFrequency->Select(sound.frequencyEntry);
    soundLabels.push_back(AddLabel(page, "setupdlg_soundadvanced", "Advanced:"));
    soundNoDS = AddCheckbox(page, "setupdlg_soundnoDS", "Disable DirectSound");
    soundNoDS->SetEnabled(false);  // the SDL output has nothing to turn off
    // The labels are pushed in the order Layout indexes them: Device, Quality, Advanced, Buffer,
    // DirectSound buffer (soundLabels[0..4]).
    soundLabels.push_back(AddLabel(page, "setupdlg_soundbuflen_lb", "Buffer:"));
    soundBuffer = AddList(page, "setupdlg_soundbuflen");
    soundLabels.push_back(AddLabel(page, "setupdlg_soundDSbuflen_lb", "DirectSound buffer:"));
    soundDSBuffer = AddList(page, "setupdlg_soundDSbuflen");
    // Both buffer lists run from 100 to 1000 ms, where entry i is (i + 1)·100 ms.
    for (int i = 0; i < 10; i++) {
        soundBuffer->Insert(i, Format("%i ms", (i + 1) * 100));
        soundDSBuffer->Insert(i, Format("%i ms", (i + 1) * 100));
    }
    soundBuffer->Select(sound.bufferEntry);
    soundDSBuffer->Select(sound.deviceBufferEntry);
}

void TSetupDialog::FillAbout() {
    std::vector<std::unique_ptr<_tSetupInfoRow>> rows;
    rows.push_back(Row(kProgramName, "", true));
    rows.push_back(Row("Version", "1.0.0 Win32 DirectX 6.1"));
    // Filled from the compiler's build date, time and version macros.
    rows.push_back(Row("Compiled on", __DATE__ " " __TIME__));
    rows.push_back(Row("Compiler used", "GNU C++ " __VERSION__));
    rows.push_back(Row("Rights", "", true));
    rows.push_back(Row("Copyright", "the ZELT2 developers"));
    rows.push_back(Row("Licence", "free to use, copy and show"));
    rows.push_back(Row("Contact", "", true));
    rows.push_back(Row("Demos and scripts", "see docs/authoring.md"));
    rows.push_back(Row("Credits", "", true));
    rows.push_back(Row("Code, effects and scenes", "the ZELT2 team"));
    rows.push_back(Row("Music and samples", "made by the build's generators"));
    const u32 version = platform::BASS_GetVersion();
    rows.push_back(Row("Module player", "BASS"));
    // The low 16 bits are printed first: a version word of 0x00020004 reads "version 4.2".
    rows.push_back(Row("", Format("version %i.%i", int(version & 0xFFFF), int(version >> 16))));
    rows.push_back(Row("Registered ZELT2 commands:", "their IDs:", true));
    // One row per registered command, in registry order, with its ID as eight hex digits.
    for (const _tZELTcommandEntry* command : ZELTcommands())
        rows.push_back(Row(command->keyword, Format("0x%08X", command->id)));
    const auto& subcommands = Registered3DCommands();
    if (!subcommands.empty()) {
        rows.push_back(Row("Registered view3D subcommands:", "", true));
        for (const _tZELT3Dcommand* command : subcommands)
            rows.push_back(Row(command->name ? command->name : cScanner::TokenName(command->token),
                               Format("0x%08X", command->id)));
    }
    FillRows(aboutList, aboutRows, std::move(rows));
}

void TSetupDialog::FillVideo() {
    // Each list is cleared and refilled from the driver's current state, then its selection is set
    // to the entry in use.
    modeList->Clear();
    for (const DDModeInfo& mode : DDModes())
        modeList->Insert(modeList->Count(), mode.refresh ? Format("%dx%d %dbit %i Hz", mode.width, mode.height, mode.bpp, mode.refresh)
                                                         : Format("%dx%d %dbit", mode.width, mode.height, mode.bpp));
    modeList->Select(DDCurrentMode());
    deviceList->Clear();
    for (const DDDeviceInfo& device : DDDevices()) deviceList->Insert(deviceList->Count(), device.description);
    deviceList->Select(DDCurrentDevice());
    rendererList->Clear();
    for (const std::string& name : DDRendererNames()) rendererList->Insert(rendererList->Count(), name);
    rendererList->Select(DDCurrentRenderer());
    // Step k means 16·k pixels of width, so the top step is the full mode width and a page is a
    // tenth of the range. On an 800-wide mode: range 1..50, page 5, and a 640-wide window starts
    // at 40.
    sizeBar->SetRange(1, std::max(1, vm_width / 16));
    sizeBar->SetPageSize(std::max(1, vm_width / 160));
    sizeBar->SetValue(vm_vwidth / 16);
    // Called directly because SetValue calls back only when the value changes, and the label must
    // show the size even when it does not.
    SizeChanged();
}

void TSetupDialog::SizeChanged() {
    int width, height;
    ScreenSizeFor(sizeBar->Value(), vm_width, vm_height, &width, &height);
    sizeLabel->SetCaption(Format("%i x %i", width, height));
    // Enabled only when both width and height differ from the current screen window.
    sizeButton->SetEnabled(width != vm_vwidth && height != vm_vheight);
}

void TSetupDialog::FillInfo() {
    std::vector<std::unique_ptr<_tSetupInfoRow>> rows;
    const std::vector<DDDeviceInfo> devices = DDDevices();
    const int device = DDCurrentDevice();
    // The device index is checked against the list so that a driver reporting no current device
    // still produces a row.
    if (device >= 0 && device < int(devices.size())) {
        rows.push_back(Row("Video device driver", devices[size_t(device)].name));
        rows.push_back(Row("Video device description", devices[size_t(device)].description));
        // The last field joins the channel bit counts, e.g. 5, 6, 5 prints "(565)".
        rows.push_back(Row("Active video mode", Format("%i x %i in %i bits (%i%i%i)", vm_vwidth, vm_vheight, vm_bpp,
                                                       vm_rlen, vm_glen, vm_blen)));
        rows.push_back(Row("3D hardware accelerator avaible", YesOrEmpty(true)));
        rows.push_back(Row("Surfaces in nonlocal video memory (AGP)", YesOrEmpty(false)));
        // The display's surfaces: two of the mode, the screen window's and a 32-bit z-buffer.
        const double bytes = double(vm_width) * vm_height * (2 * vm_bypp + 4) + double(vm_vwidth) * vm_vheight * vm_bypp;
        // For a 640×480 mode at 2 bytes per pixel with a window of the same size: 640·480·8 +
        // 640·480·2 = 3,072,000 bytes, shown as "2.93 MB".
        rows.push_back(Row("Video memory", Format("%0.2f MB", bytes / (1024.0 * 1024.0))));
    } else {
        rows.push_back(Row("Could not retrieve video device's capabilities!", ""));
    }
    const std::vector<std::string> renderers = DDRendererNames();
    const int renderer = DDCurrentRenderer();
    if (renderer >= 0 && renderer < int(renderers.size())) {
        rows.push_back(Row("3D device driver", renderers[size_t(renderer)]));
        rows.push_back(Row("Hardware rendering", YesOrEmpty(dd_hardware)));
        rows.push_back(Row("Maximum Z buffer depth", Format("%i bits", dd_maxZDepth)));
        rows.push_back(Row("Textures from nonlocal video memory (AGP)", YesOrEmpty(false)));
        rows.push_back(Row("Textures from system memory", YesOrEmpty(true)));
        rows.push_back(Row("Textures from video memory", YesOrEmpty(true)));
        rows.push_back(Row("Device can do 3D clipping", YesOrEmpty(true)));
        rows.push_back(Row("Minimum texture resolution", Format("%i times %i pels", dd_minTexWidth, dd_minTexHeight)));
        rows.push_back(Row("Maximum texture resolution", Format("%i times %i pels", dd_maxTexWidth, dd_maxTexHeight)));
        std::string culling = std::string(", CW") + ", CCW";
        // substr(2) drops the leading ", ", leaving "CW, CCW".
        rows.push_back(Row("Triangle culling", culling.substr(2)));
        for (const char* yes : {"Z buffer writing can be modified", "W buffer support", "Dithering supported",
                                "Subpixel accuracy", "Alpha blending (BOTHSRCALPHA)", "Alpha blending (BOTHINVSRCALPHA)",
                                "Gouraud shading with alpha interplation", "Gouraud shading in RGB model",
                                "Texture wrapping supported"})
            rows.push_back(Row(yes, YesOrEmpty(true)));
    } else {
        rows.push_back(Row("Could not retrieve 3D device's capabilities!", ""));
    }
    // The display offers no colour controls.
    for (const char* control : {"Color control", "Brightness control", "Color enable switch", "Contrast control",
                                "Gamma control", "Hue control", "Saturation control", "Sharpness control"})
        rows.push_back(Row(control, "Unsupported"));
    // FillRows swaps in the new rows only after clearing the list, so loadgame can call this
    // again.
    FillRows(infoList, infoRows, std::move(rows));
}

void TSetupDialog::Layout(int width, int height) {
    // Font heights scale with the screen height, never below 1 pixel: a 16-pixel font on a
    // 600-line screen becomes 20.
    for (size_t i = 0; i < fonts.size(); i++) ScaleGUIFont(baseFont, std::max(1, kFontHeights[i] * height / 480), fonts[i]);
    const _tGUIFont* text = &fonts[1];
    // Borders are 1 pixel per 240 lines, never below 1.
    const int border = std::max(1, height / 240);
    // sx and sy map 640×480 design coordinates onto the actual size. Scroll bars are width/48
    // thick with a minimum of 8, which is 13 pixels at 640.
    auto sx = [width](int v) { return v * width / 640; };
    auto sy = [height](int v) { return v * height / 480; };
    const int bar = std::max(8, width / 48);

    // Every control gets its font and border again: the fonts changed size.
    auto control = [&](TDDLGControl* c, const _tGUIFont* font) {
        c->SetFont(font);
        // Every control gets a font and border again because the fonts it points to have just been
        // rescaled. Controls whose Kind() is 4 get no border.
        c->SetBorder(c->Kind() == 4 ? 0 : border);
    };
    control(title, &fonts[3]);
    title->SetRect(0, sy(6), width - 1, sy(6) + fonts[3].height - 1);
    pages->SetTabFont(text);
    pages->SetBorder(border);
    pages->SetRect(sx(8), sy(54), width - 1 - sx(8), sy(416));
    // The button row keeps its design height unless the text and borders need more.
    const int buttonTop = sy(426), buttonBottom = std::max(sy(470), buttonTop + text->height + 4 * border + 4);
    control(exitButton, text);
    exitButton->SetRect(sx(8), buttonTop, sx(150), buttonBottom);
    control(testButton, text);
    testButton->SetRect(sx(166), buttonTop, sx(416), buttonBottom);
    control(launchButton, text);
    launchButton->SetRect(sx(432), buttonTop, width - 1 - sx(8), buttonBottom);

    // Inside a page: fractions of its size, in per mille.
    const TDDLGTabSheet* first = pages->Page(0);
    const int pw = first->Width(), ph = first->Height();
    auto px = [pw](int permille) { return permille * pw / 1000; };
    auto py = [ph](int permille) { return permille * ph / 1000; };
    const int line = text->height + 2 * border + 2;
    auto list = [&](TDDLGList* l, int x0, int y0, int x1, int y1) {
        control(l, text);
        // The list gives up its rightmost `bar` pixels, and its scroll bar fills exactly those: x1
        // − bar + 1 .. x1.
        l->SetRect(x0, y0, x1 - bar, y1);
        l->ScrollBar()->SetBorder(border);
        l->ScrollBar()->SetRect(x1 - bar + 1, y0, x1, y1);
    };
    auto button = [&](TDDLGButton* b, int x0, int y0, int x1) {
        control(b, text);
        b->SetRect(x0, y0, x1, y0 + line + 2 * border + 2);
    };
    auto label = [&](TDDLGLabel* l, int x0, int y0, int x1) {
        control(l, text);
        l->SetRect(x0, y0, x1, y0 + text->height - 1);
    };
    auto check = [&](TDDLGCheckbox* c, int x0, int y0) {
        control(c, text);
        // The checkbox is wide enough for a box about 1.5 text heights across plus the caption.
        c->SetRect(x0, y0, x0 + text->height + text->height / 2 + GUITextWidth(text, c->Caption()), y0 + text->height - 1);
    };

    // Demo page.
    int top = py(30);
    if (demoTitle) {
        label(demoTitle, px(20), top, px(980));
        top += line + py(20);
    }
    list(demoList, px(20), top, px(440), py(970));
    demoInfo->SetBorder(border);
    for (int i = 0; i < 4; i++) demoInfo->SetFont(i, &fonts[size_t(i)]);
    demoInfo->UseFont(1);
    demoInfo->SetRect(px(470), top, px(980) - bar, py(970));
    demoInfo->ScrollBar()->SetBorder(border);
    demoInfo->ScrollBar()->SetRect(px(980) - bar + 1, top, px(980), py(970));
    // The viewer's fonts and rect have changed, so the current description is loaded again.
    SelectDemo(demoList->Selected());

    // Video page: modes on the left; devices, renderers, screen size and the w-buffer beside,
    // each list under a small caption and two rows high at least.
    const _tGUIFont* small = &fonts[0];
    const int caption = small->height + border;
    const int buttonHeight = line + 2 * border + 3;
    auto captionAt = [&](TDDLGLabel* l, int x0, int y0, int x1) {
        control(l, small);
        l->SetRect(x0, y0, x1, y0 + small->height - 1);
    };
    captionAt(modeCaption, px(20), py(20), px(300));
    list(modeList, px(20), py(20) + caption, px(300), py(800));
    button(modeButton, px(20), py(830), px(300));
    int y = py(20);
    captionAt(deviceCaption, px(330), y, px(980));
    y += caption;
    // A list needs at least this height to show two rows inside its border.
    const int twoRows = 2 * text->height + 2 * border + 1;
    list(deviceList, px(330), y, px(980), std::max(py(180), y + twoRows));
    // Positions below chain from the laid-out rects, so a list that grew for two rows pushes its
    // button down.
    y = deviceList->Rect().y1 + py(15);
    button(deviceButton, px(330), y, px(640));
    y += buttonHeight + py(40);
    captionAt(rendererCaption, px(330), y, px(980));
    y += caption;
    list(rendererList, px(330), y, px(980), y + twoRows);
    y = rendererList->Rect().y1 + py(15);
    button(rendererButton, px(330), y, px(640));
    // The screen size controls start no higher than 64% of the page height, and always below the
    // renderer button.
    y = std::max(py(640), y + buttonHeight + py(30));
    label(sizeLabel, px(330), y, px(640));
    sizeBar->SetBorder(border);
    sizeBar->SetRect(px(330), y + line, px(640), y + line + bar);
    button(sizeButton, px(670), y, px(980));
    check(wbuffer, px(330), std::max(py(880), y + line + bar + py(40)));

    // Sound page.
    label(soundLabels[0], px(20), py(20), px(480));
    list(soundCard, px(20), py(20) + line, px(480), py(420));
    label(soundLabels[1], px(20), py(460), px(480));
    const int quality = py(460) + line;
    check(sound16, px(20), quality);
    check(soundStereo, px(20), quality + line);
    check(soundInterpolation, px(20), quality + 2 * line);
    // Tall enough for the four frequency entries.
    list(soundFrequency, px(270), quality, px(480), quality + 4 * text->height + 2 * border - 1);
    label(soundLabels[2], px(520), py(20), px(980));
    check(soundNoDS, px(520), py(20) + line);
    label(soundLabels[3], px(520), py(20) + 2 * line + py(20), px(980));
    list(soundBuffer, px(520), py(20) + 3 * line + py(20), px(980), py(560));
    label(soundLabels[4], px(520), py(600), px(980));
    list(soundDSBuffer, px(520), py(600) + line, px(980), py(970));

    // Information pages.
    list(infoList, px(10), py(20), px(990), py(980));
    list(aboutList, px(10), py(20), px(990), py(980));
    // Fitting uses each list's inner rect, so it runs after the lists are sized. Each list gets
    // its own spare font because the list keeps a pointer to whichever font it ends up with.
    FitInfoList(infoList, infoFonts[0]);
    FitInfoList(aboutList, infoFonts[1]);
    // Scrolls each list so its selection is visible at the new row height.
    for (TDDLGList* l : {demoList, modeList, deviceList, rendererList, soundCard, soundFrequency, soundBuffer, soundDSBuffer})
        l->ShowSelected();
}

// The right column starts after the widest left text that is not a heading standing alone;
// the list keeps the text font when both columns fit beside each other, else takes the
// largest smaller one that lets them, down to the small font.
void TSetupDialog::FitInfoList(TDDLGList* list, _tGUIFont& smaller) {
    const _tGUIRect inner = list->InnerRect();
    const int width = inner.x1 - inner.x0 + 1;
    // Tries the text font's height first, then one pixel less at a time, rescaling into `smaller`.
    // It stops at the first height that fits, or at the small font's height even if that does not
    // fit. If rescaling fails, the list keeps its old font.
    for (int height = fonts[1].height;; height--) {
        const _tGUIFont* font = &fonts[1];
        if (height < fonts[1].height) {
            if (!ScaleGUIFont(baseFont, height, smaller)) return;
            font = &smaller;
        }
        const int pad = InfoPad(font);
        int left = 0, right = 0;
        for (int i = 0; i < list->Count(); i++) {
            const auto* row = static_cast<const _tSetupInfoRow*>(list->Entry(i)->value);
            if (!row) continue;
            // A white row with no right text stands alone and does not widen the left column. A
            // heading with right text ("their IDs:") does.
            if (row->r != 255 || !row->right.empty()) left = std::max(left, GUITextWidth(font, row->left));
            right = std::max(right, GUITextWidth(font, row->right));
        }
        // Ideally the column sits two pads after the left texts, but it is pulled left so the
        // widest right text still ends a pad from the edge. With width 400, pad 4, left 150 and
        // right 200, the column is min(158, 192) = 158, which fits; with right 240 it becomes 152,
        // which is below 154, so a smaller font is tried.
        const int column = std::min(left + 2 * pad, width - 2 * pad - right);
        if (column >= left + pad || height <= fonts[0].height) {
            list->SetFont(font);
            for (int i = 0; i < list->Count(); i++)
                if (auto* row = static_cast<_tSetupInfoRow*>(list->Entry(i)->value)) row->column = std::max(0, column);
            return;
        }
    }
}

void TSetupDialog::PrepareScreen(int width, int height) {
    // The background is stretched to the dialog's exact size, and the pointer size is chosen from
    // its height.
    StretchPicture(menuBack, width, height, background);
    const size_t entry = size_t(PointerEntry(height));
    PointerPicture(pointerBitmaps[entry], pointer);
    MaskPicture(pointerMasks[entry], pointerMask);
}

void TSetupDialog::OpenOn(_tGUIPicture* target) {
    // The tree's lock is held while controls are rescaled and the tree is opened on the new
    // target.
    auto lock = root->LockTree();
    placeX = vm_x0;
    placeY = vm_y0;
    placeWidth = target->width;
    placeHeight = target->height;
    PrepareScreen(target->width, target->height);
    Layout(target->width, target->height);
    // The background is copied only if stretching it succeeded.
    if (background.pixels) GUICopyRect(*target, background, target->Bounds());
    root->Open(target);
    root->SetPointer(&pointer, &pointerMask);
    root->RequestShow();
    root->SetFocus(launchButton);
}

void TSetupDialog::Place() {
    // The dialog area is at least the screen window, and up to 640×480 within the mode. Each axis
    // is centred in the mode unless it equals the window's size. On a 1024×768 mode with a 320×240
    // window, this gives 640×480 at (192, 144).
    placeWidth = std::max(vm_vwidth, std::min(640, vm_width));
    placeHeight = std::max(vm_vheight, std::min(480, vm_height));
    placeX = placeWidth == vm_vwidth ? vm_x0 : (vm_width - placeWidth) / 2;
    placeY = placeHeight == vm_vheight ? vm_y0 : (vm_height - placeHeight) / 2;
    // An area the size of the window needs no canvas of its own. Otherwise the temporary surface
    // is recreated only when its size changes.
    if (placeWidth == vm_vwidth && placeHeight == vm_vheight)
        canvas.reset();
    else if (!canvas || canvas->Width() != placeWidth || canvas->Height() != placeHeight)
        canvas = DDCreateTemporarySurface(placeWidth, placeHeight);
}

bool TSetupDialog::LockScreen() {
    void* bits = nullptr;
    int pitch = 0;
    render::Surface* surface = Canvas();
    // `screen` becomes a 16-bit view of the locked surface, using the surface's pitch. Every
    // successful lock must be followed by Unlock before the surface is shown.
    if (!surface || surface->Lock(nullptr, &bits, &pitch) != DD_OK) return false;
    screen.View(bits, surface->Width(), surface->Height(), 16, pitch);
    return true;
}

void TSetupDialog::UnlockAndShow() {
    Canvas()->Unlock();
    // A separate canvas goes to its placed rect; without one, the target is the driver's output
    // rect. The flip then shows it.
    const render::Rect output = canvas ? render::Rect{placeX, placeY, placeX + placeWidth, placeY + placeHeight}
                                       : DDOutputRect();
    DDSsecondary->Blt(&output, *Canvas(), nullptr);
    DDFlip();
}

bool TSetupDialog::loadgame() {
    // Requires a built tree (initgame) and the driver's temporary surface.
    if (!root || !DDStemporary) return false;
    Place();
    int step = 0;
    Loading(++step, kLoadingSteps);
    // The tree lock is held through all the steps below, including the progress redraws.
    auto lock = root->LockTree();
    PrepareScreen(placeWidth, placeHeight);
    Loading(++step, kLoadingSteps);
    FillVideo();
    Loading(++step, kLoadingSteps);
    FillInfo();
    Loading(++step, kLoadingSteps);
    Layout(placeWidth, placeHeight);
    Loading(++step, kLoadingSteps);
    // The screen gets the background before and after the tree opens on it, with the surface
    // unlocked each time. A lock failure ends loading with false.
    if (!LockScreen()) return false;
    GUICopyRect(screen, background, screen.Bounds());
    Canvas()->Unlock();
    Loading(++step, kLoadingSteps);
    root->Open(&screen);
    root->SetPointer(&pointer, &pointerMask);
    Loading(++step, kLoadingSteps);
    Loading(++step, kLoadingSteps);
    if (!LockScreen()) return false;
    GUICopyRect(screen, background, screen.Bounds());
    Canvas()->Unlock();
    root->RequestShow();
    root->SetFocus(launchButton);
    return true;
}

void TSetupDialog::Loading(int step, int total) {
    render::Surface* surface = Canvas();
    // Before PrepareScreen, or after the canvas size changed, the background is restretched to the
    // surface so the progress box has something to sit on.
    if (!surface || !background.pixels || background.width != surface->Width() || background.height != surface->Height()) {
        // Before the background fits the dialog only the bar's progress is known.
        if (menuBack.width && surface) StretchPicture(menuBack, surface->Width(), surface->Height(), background);
    }
    // If the screen cannot be locked, the dialog asks to exit instead of drawing.
    if (!LockScreen()) {
        LogWrite("error return in %s line %i", "setupdialog.cpp", __LINE__);
        requests.exitRequested = true;
        return;
    }
    const int width = screen.width, height = screen.height;
    const _tGUIRect all = screen.Bounds();
    if (background.pixels) GUICopyRect(screen, background, all);
    const _tGUIFont& font = fonts[2];
    const int border = std::max(1, height / 240);
    // On a 640-wide screen with a 20-pixel font, the box is 560×84, centred.
    const int boxWidth = width * 7 / 8, boxHeight = width / 10 + font.height;
    const _tGUIRect box{(width - boxWidth) / 2, (height - boxHeight) / 2, (width - boxWidth) / 2 + boxWidth - 1,
                        (height - boxHeight) / 2 + boxHeight - 1};
    GUIFillRect(screen, all, box, GUIColor(kGUIFace));
    GUIBevel(screen, all, box, 2 * border, true);
    _tGUITextColor white;
    white.Build(255, 255, 255);
    const int textX = box.x0 + (boxWidth - GUITextWidth(&font, "Loading")) / 2;
    DrawGUIText(screen, all, textX, box.y0 + 3 * border, &font, "Loading", white);
    const _tGUIRect track{box.x0 + 4 * border, box.y0 + font.height + 6 * border, box.x1 - 4 * border, box.y1 - 4 * border};
    GUIWell(screen, all, track, border);
    const _tGUIRect inner = track.Inset(border);
    // The step is clamped to 0..total. With a 548-pixel inner track, step 3 of 8 fills 548·3/8 =
    // 205 pixels.
    const int filled = total > 0 ? (inner.x1 - inner.x0 + 1) * std::clamp(step, 0, total) / total : 0;
    if (filled > 0) {
        const _tGUIRect done{inner.x0, inner.y0, inner.x0 + filled - 1, inner.y1};
        GUIFillRect(screen, all, done, GUIColor(kGUISelection));
        GUIBevel(screen, all, done, border, true);
    }
    UnlockAndShow();
}

bool TSetupDialog::Render() {
    // Without a tree or a lockable screen nothing is drawn, and false is returned.
    if (!root || !LockScreen()) return false;
    root->Update();
    UnlockAndShow();
    return true;
}

void TSetupDialog::Poll(const _tSetupInput& input) {
    // If Release holds the lock, or another poll is running, this poll is skipped. A skipped
    // snapshot is not stored in `previous`, so edges are found against the last handled one.
    std::unique_lock<std::mutex> hold(pollLock, std::try_to_lock);
    if (!hold.owns_lock() || !root) return;
    const bool escape = (input.keys[kScanEscape] & 0x80) && !(havePrevious && (previous.keys[kScanEscape] & 0x80));
    // While the 3D test runs, no events reach the tree; only an Escape press or a new button-0
    // press ends it.
    if (requests.test3DRunning) {
        const bool click = (input.buttons[0] & 0x80) && !(havePrevious && (previous.buttons[0] & 0x80));
        if (escape || click) requests.test3DRunning = false;
        previous = input;
        havePrevious = true;
        return;
    }
    // Screen coordinates become dialog coordinates, clamped into the area. At placeX 192, an input
    // x of 100 becomes 0.
    const int x = std::clamp(input.x - placeX, 0, std::max(0, placeWidth - 1));
    const int y = std::clamp(input.y - placeY, 0, std::max(0, placeHeight - 1));
    _tDDLGEvent event;
    event.time = input.time;
    event.x = x;
    event.y = y;
    // A move event is sent only when the clamped position changes.
    if (x != pointerX || y != pointerY) {
        pointerX = x;
        pointerY = y;
        event.kind = kDDLGMove;
        root->Input(event, kDDLGPointerEvents);
    }
    // Only state changes produce button events, one per changed button.
    for (size_t b = 0; b < input.buttons.size(); b++) {
        const bool down = input.buttons[b] & 0x80, was = havePrevious && (previous.buttons[b] & 0x80);
        if (down == was) continue;
        event.kind = down ? kDDLGButtonDown : kDDLGButtonUp;
        event.button = int(b);
        root->Input(event, kDDLGPointerEvents);
    }
    // Unlike buttons, any non-zero wheel value is sent on every poll that reports it.
    if (input.wheel) {
        event.kind = kDDLGWheel;
        event.button = 0;
        event.wheel = input.wheel;
        root->Input(event, kDDLGPointerEvents);
    }
    KeyEvents(input);
    // Stored last, so every comparison above uses the previous snapshot.
    previous = input;
    havePrevious = true;
}

void TSetupDialog::KeyEvents(const _tSetupInput& input) {
    auto held = [&](int key) { return (input.keys[size_t(key)] & 0x80) != 0; };
    const bool shifted = held(kDDLGScanLeftShift) || held(kDDLGScanRightShift);
    const bool alt = held(kDDLGScanLeftAlt) || held(kDDLGScanRightAlt);
    auto send = [&](int key, bool down) {
        _tDDLGEvent keyEvent;
        keyEvent.kind = down ? kDDLGKeyDown : kDDLGKeyUp;
        keyEvent.key = key;
        keyEvent.character = SetupKeyCharacter(key, shifted);
        keyEvent.time = input.time;
        // Escape also closes the dialog when the tree's Input returns non-zero for the press.
        if (root->Input(keyEvent, kDDLGKeyEvents) != 0 && key == kScanEscape && down) requests.exitRequested = true;
    };
    // The shift keys first: Shift+Tab pressed within one poll is a backward Tab.
    std::array<int, 256> order;
    order[0] = kDDLGScanLeftShift;
    order[1] = kDDLGScanRightShift;
    // All other scan codes follow in ascending order.
    for (int key = 0, n = 2; key < 256; key++)
        if (key != kDDLGScanLeftShift && key != kDDLGScanRightShift) order[size_t(n++)] = key;
    for (const int key : order) {
        const bool down = held(key), was = havePrevious && (previous.keys[size_t(key)] & 0x80);
        if (down == was) continue;
        const bool modifier = key == kDDLGScanLeftShift || key == kDDLGScanRightShift || key == kDDLGScanLeftAlt ||
                              key == kDDLGScanRightAlt;
        // Alt+Return and the like are the window's (full screen), never a press here.
        if (down && alt && !modifier) continue;
        send(key, down);
        const bool repeats = key == kDDLGScanUp || key == kDDLGScanDown || key == kDDLGScanLeft ||
                             key == kDDLGScanRight || key == kDDLGScanPageUp || key == kDDLGScanPageDown;
        // Arrow and page keys start auto-repeat after the delay; the latest such press replaces
        // any earlier one.
        if (down && repeats) {
            repeatKey = key;
            repeatAt = input.time + kRepeatDelayMs;
        }
    }
    // Releasing the repeating key or holding Alt stops the repeat.
    if (repeatKey && (!held(repeatKey) || alt)) repeatKey = 0;
    // A late poll sends one repeat, not the ones it missed.
    if (repeatKey && input.time >= repeatAt) {
        send(repeatKey, true);
        repeatAt += kRepeatIntervalMs;
        // With an interval of 50, a poll at time 1200 against a due time of 1000 sends one repeat;
        // 1050 is already past, so the next repeat is due at 1250.
        if (repeatAt <= input.time) repeatAt = input.time + kRepeatIntervalMs;
    }
}

SoundSettings TSetupDialog::Sound() const {
    SoundSettings sound;
    // Without a tree, the defaults come back. A list with no selection also leaves its field at
    // the default.
    if (!root) return sound;
    if (soundCard->Selected() >= 0) sound.deviceEntry = soundCard->Selected();
    if (soundFrequency->Selected() >= 0) sound.frequencyEntry = soundFrequency->Selected();
    sound.bits16 = sound16->Checked();
    sound.stereo = soundStereo->Checked();
    sound.interpolation = soundInterpolation->Checked();
    if (soundBuffer->Selected() >= 0) sound.bufferEntry = soundBuffer->Selected();
    if (soundDSBuffer->Selected() >= 0) sound.deviceBufferEntry = soundDSBuffer->Selected();
    return sound;
}

// Falls back to the global setting when no tree exists.
bool TSetupDialog::WBufferAllowed() const { return root ? wbuffer->Checked() : dd_wBufferAllowed; }

TDDLGElement* TSetupDialog::Find(std::string_view name) const {
    if (!root) return nullptr;
    // Depth first through containers and the pages of page controls.
    std::vector<TDDLGElement*> stack{root.get()};
    while (!stack.empty()) {
        TDDLGElement* element = stack.back();
        stack.pop_back();
        if (element->Name() == name) return element;
        if (auto* container = dynamic_cast<TDDLGElementContainer*>(element))
            for (int i = container->ChildCount() - 1; i >= 0; i--) stack.push_back(container->Child(i));
        if (auto* control = dynamic_cast<TDDLGPageControl*>(element))
            for (int i = control->PageCount() - 1; i >= 0; i--) stack.push_back(control->Page(i));
    }
    return nullptr;
}

void TSetupDialog::Release() {
    // Blocks until a running Poll finishes; later polls see a null root and return.
    std::lock_guard<std::mutex> hold(pollLock);
    // The test is stopped before the tree it may rely on goes away.
    test3D.Stop();
    root.reset();
    if (canvas) {
        // The dialog covered more than the screen window: nothing of it may stay around the demo.
        for (render::Surface* surface : {DDSprimary, DDSsecondary})
            if (surface) surface->Fill(nullptr, 0);
        canvas.reset();
    }
    // The named controls went with the tree; a dialog built again must not find them.
    title = demoTitle = sizeLabel = modeCaption = deviceCaption = rendererCaption = nullptr;
    exitButton = testButton = launchButton = modeButton = sizeButton = deviceButton = rendererButton = nullptr;
    pages = nullptr;
    demoList = modeList = deviceList = rendererList = nullptr;
    soundCard = soundFrequency = soundBuffer = soundDSBuffer = infoList = aboutList = nullptr;
    demoInfo = nullptr;
    sizeBar = nullptr;
    wbuffer = sound16 = soundStereo = soundInterpolation = soundNoDS = nullptr;
    // The rows are cleared only after the tree is gone, because list entries point into them.
    infoRows.clear();
    aboutRows.clear();
    soundLabels.clear();
    background.Free();
    pointer.Free();
    pointerMask.Free();
    menuBack.Free();
    // Fonts, pictures and masks are all freed, so initgame must run again before the dialog is
    // reused.
    baseFont.Free();
    for (auto& font : fonts) font.Free();
    for (auto& font : infoFonts) font.Free();
    for (auto& picture : pointerBitmaps) picture.Free();
    for (auto& mask : pointerMasks) mask.Free();
    collection = nullptr;
    currentDemo = nullptr;
}
