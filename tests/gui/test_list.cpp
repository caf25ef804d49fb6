// Lists and scroll bars.
#include <climits>

#include <gtest/gtest.h>

#include "gui/dialog.h"
#include "gui/list.h"
#include "gui/scrollbar.h"
#include "guitest.h"

using guitest::Move;
using guitest::Press;
using guitest::Release;
using guitest::Screen;

namespace {

struct GuiList : ::testing::Test {
    Screen screen{100, 100};
    std::unique_ptr<_tGUIFont> font = guitest::BlockFont(5, 4);
    TDDLGDialog dialog{"dlg"};
    TDDLGList* list = nullptr;
    TDDLGScrollBar* bar = nullptr;
    std::vector<int> selections;

    void SetUp() override {
        dialog.Open(&screen.picture);
        list = dialog.Add(std::make_unique<TDDLGList>("list"));
        list->SetRect(10, 10, 59, 26);  // inner 11..58 x 11..25: three rows of 5
        list->SetFont(font.get());
        list->SetOnSelect([this](TDDLGList&, int index) { selections.push_back(index); });
        bar = dialog.Add(std::make_unique<TDDLGScrollBar>("list_sb"));
        bar->SetRect(60, 10, 69, 26);
        dialog.RequestShow();
        dialog.Update();
    }
    void Fill(int count) {
        for (int i = 0; i < count; i++) list->Insert(list->Count(), std::string(1, char('A' + i)));
    }
};

TEST_F(GuiList, VisibleRowsAreWholeFontHeights) {
    struct Case {
        int height, border, fontHeight, rows;
    };
    const Case cases[] = {{17, 1, 5, 3}, {16, 1, 5, 2}, {7, 1, 5, 1}, {6, 1, 5, 0}, {17, 1, 16, 0}, {17, 0, 17, 1}, {0, 1, 5, 0}};
    for (const Case& c : cases) {
        auto tall = guitest::BlockFont(c.fontHeight, 4);
        list->SetFont(tall.get());
        list->SetBorder(c.border);
        list->SetPosSize(10, 10, 50, c.height);
        EXPECT_EQ(list->VisibleRows(), c.rows) << c.height << " " << c.border << " " << c.fontHeight;
    }
    list->SetFont(nullptr);
    EXPECT_EQ(list->VisibleRows(), 0);
}

TEST_F(GuiList, PressOnARowSelectsIt) {
    Fill(5);
    list->SetFirstVisible(1);
    EXPECT_EQ(dialog.Input(Press(20, 11 + 5), kDDLGPointerEvents), 0);  // second row shown
    EXPECT_EQ(list->Selected(), 2);
    EXPECT_EQ(dialog.Input(Press(20, 25), kDDLGPointerEvents), 0);
    EXPECT_EQ(list->Selected(), 3);
    EXPECT_EQ(dialog.Input(Press(10, 15), kDDLGPointerEvents), kDDLGPointerEvents);  // the border
    EXPECT_EQ(dialog.Input(Press(20, 26), kDDLGPointerEvents), kDDLGPointerEvents);
    EXPECT_EQ(selections, (std::vector<int>{2, 3}));
    // The selected row lies on a bar; the others on the list's ground.
    dialog.SetFocus(nullptr);  // the press gave the focus: its frame would cover the rows' ends
    dialog.Update();
    EXPECT_EQ(screen.At(57, 23), GUIColor(kGUISelection));
    EXPECT_EQ(screen.At(57, 13), GUIColor(kGUIWell));
    EXPECT_EQ(screen.At(13, 13), u16(GUIColor(kGUIWell) + 0x7BEF));  // "B" in the first row shown
}

TEST_F(GuiList, EmptyListAndRowsPastTheEnd) {
    EXPECT_EQ(dialog.Input(Press(20, 12), kDDLGPointerEvents), 0);
    EXPECT_EQ(list->Selected(), -1);
    Fill(1);
    dialog.Input(Press(20, 17), kDDLGPointerEvents);  // the empty second row
    EXPECT_EQ(list->Selected(), -1);
    EXPECT_TRUE(selections.empty());
    dialog.Update();
    list->Clear();
    dialog.Update();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(screen.At(13, 13), GUIColor(kGUIWell));  // no text where the entry was
}

TEST_F(GuiList, EditingKeepsTheSelectionOnItsEntry) {
    Fill(4);  // A B C D
    EXPECT_EQ(list->Select(2), 1);
    _tDDLGListEntry* c = list->Entry(2);
    EXPECT_NE(list->Insert(0, "Z"), nullptr);
    EXPECT_EQ(list->Selected(), 3);
    EXPECT_EQ(list->Move(3, 0), 1);
    EXPECT_EQ(list->Entry(0), c);
    EXPECT_EQ(list->Selected(), 0);
    EXPECT_EQ(list->Delete(1), 1);
    EXPECT_EQ(list->Selected(), 0);
    EXPECT_EQ(list->Delete(0), 1);
    EXPECT_EQ(list->Selected(), -1);
    std::string order;
    for (int i = 0; i < list->Count(); i++) order += list->Entry(i)->text;
    EXPECT_EQ(order, "ABD");
    EXPECT_EQ(list->IndexOf(c), -1);
    // Invalid indices change nothing.
    EXPECT_EQ(list->Insert(4, "X"), nullptr);
    EXPECT_EQ(list->Insert(-1, "X"), nullptr);
    EXPECT_EQ(list->Delete(3), 0);
    EXPECT_EQ(list->Select(3), 0);
    EXPECT_EQ(list->Select(-2), 0);
    EXPECT_EQ(list->Move(0, 3), 0);
    EXPECT_EQ(list->Count(), 3);
    _tDDLGListEntry* added = list->NewEntry();
    ASSERT_NE(added, nullptr);
    added->text = "N";
    EXPECT_EQ(list->IndexOf(added), 3);
    EXPECT_EQ(list->Select(-1), 1);
}

TEST_F(GuiList, ScrollBarFollowsTheRowsAndScrollsThem) {
    Fill(10);
    list->AttachScrollBar(bar);
    EXPECT_EQ(bar->Listener(), list);
    EXPECT_EQ(bar->Minimum(), 0);
    EXPECT_EQ(bar->Maximum(), 7);
    EXPECT_EQ(bar->PageSize(), 3);
    bar->SetValue(5);
    EXPECT_EQ(list->FirstVisible(), 5);
    bar->SetValue(50);
    EXPECT_EQ(bar->Value(), 7);
    EXPECT_EQ(list->FirstVisible(), 7);
    list->Delete(9);
    EXPECT_EQ(bar->Maximum(), 6);
    EXPECT_EQ(list->FirstVisible(), 6);
    EXPECT_EQ(bar->Value(), 6);
    // The bar goes first: the list forgets it.
    dialog.RemoveAll();
}

TEST_F(GuiList, EntriesCanDrawThemselves) {
    Fill(2);
    std::vector<std::pair<int, bool>> rows;
    list->Entry(1)->draw = [&](const TDDLGList&, _tGUIPicture&, const _tGUIRect& row, const _tGUIRect& clip,
                               const _tDDLGListEntry& entry, bool selected) {
        rows.push_back({row.y0, selected});
        EXPECT_EQ(entry.text, "B");
        EXPECT_EQ(row.y1 - row.y0 + 1, 5);
        EXPECT_EQ(clip.x0, 11);
    };
    list->Select(1);
    dialog.Update();
    EXPECT_EQ(rows, (std::vector<std::pair<int, bool>>{{16, true}}));
}

// While focused, the keys move the selection and keep it in view: three rows of ten, a page
// is two rows (one stays in sight).
TEST_F(GuiList, PagingKeysMoveTheSelection) {
    Fill(10);
    list->AttachScrollBar(bar);
    ASSERT_TRUE(dialog.SetFocus(list));
    struct Step {
        int key, selected, firstVisible;
    } steps[] = {
        {kDDLGScanPageDown, 1, 0}, {kDDLGScanPageDown, 3, 1}, {kDDLGScanEnd, 9, 7},  {kDDLGScanPageDown, 9, 7},
        {kDDLGScanPageUp, 7, 7},   {kDDLGScanUp, 6, 6},       {kDDLGScanHome, 0, 0}, {kDDLGScanPageUp, 0, 0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(dialog.Input(guitest::Key(kDDLGKeyDown, step.key), kDDLGKeyEvents), 0) << step.key;
        EXPECT_EQ(list->Selected(), step.selected) << step.key;
        EXPECT_EQ(list->FirstVisible(), step.firstVisible) << step.key;
    }
    EXPECT_EQ(bar->Value(), 0);
}

// Three rows a notch, over the list or over its bar; the selection stays.
TEST_F(GuiList, WheelScrollsTheRows) {
    Fill(10);
    list->AttachScrollBar(bar);
    list->Select(4);
    auto wheel = [&](int x, int notches) { return dialog.Input(guitest::Wheel(x, 15, notches), kDDLGPointerEvents); };
    EXPECT_EQ(wheel(20, -1), 0);
    EXPECT_EQ(list->FirstVisible(), 3);
    EXPECT_EQ(wheel(65, -2), 0);  // the bar
    EXPECT_EQ(list->FirstVisible(), 7);
    EXPECT_EQ(bar->Value(), 7);
    wheel(20, 2);
    EXPECT_EQ(list->FirstVisible(), 1);
    wheel(65, 5);
    EXPECT_EQ(list->FirstVisible(), 0);
    EXPECT_EQ(list->Selected(), 4);
    EXPECT_EQ(wheel(90, 1), kDDLGPointerEvents) << "beside both";
}

// Return on the selected entry, or two presses on the same row within 400 ms, activate it;
// without a selection, on an empty list, on another row or later nothing is activated.
TEST_F(GuiList, ReturnAndDoubleClickActivate) {
    std::vector<int> activated;
    list->SetOnActivate([&](TDDLGList&, int index) { activated.push_back(index); });
    ASSERT_TRUE(dialog.SetFocus(list));
    const _tDDLGEvent ret = guitest::Key(kDDLGKeyDown, kDDLGScanReturn);
    dialog.Input(ret, kDDLGKeyEvents);  // empty
    Fill(5);
    dialog.Input(ret, kDDLGKeyEvents);  // nothing selected
    EXPECT_TRUE(activated.empty());
    auto press = [&](int row, long long time) {
        _tDDLGEvent e = Press(20, 12 + 5 * row);
        e.time = time;
        dialog.Input(e, kDDLGPointerEvents);
        e.kind = kDDLGButtonUp;
        dialog.Input(e, kDDLGPointerEvents);
    };
    press(1, 1000);
    press(1, 1400);  // a double click on B
    press(1, 1500);  // a third press starts anew
    press(2, 1600);  // another row
    press(1, 1700);
    press(1, 2101);  // too late
    press(0, 3000);
    press(0, 3400);
    EXPECT_EQ(activated, (std::vector<int>{1, 0}));
    dialog.Input(ret, kDDLGKeyEvents);
    EXPECT_EQ(activated, (std::vector<int>{1, 0, 0}));
    dialog.Input(guitest::Key(kDDLGKeyDown, kDDLGScanPadEnter), kDDLGKeyEvents);
    EXPECT_EQ(activated.size(), 4u);
}

// A slider without a listener takes a step a notch: up to the right when horizontal, up the
// track when vertical.
TEST(GuiScrollBar, WheelStepsASlider) {
    Screen screen(100, 100);
    TDDLGDialog dialog("dlg");
    dialog.Open(&screen.picture);
    auto* slider = dialog.Add(std::make_unique<TDDLGScrollBar>("slider"));
    slider->SetRect(0, 0, 79, 9);
    slider->SetOrientation(TDDLGScrollBar::kHorizontal);
    slider->SetValue(40);
    auto* vertical = dialog.Add(std::make_unique<TDDLGScrollBar>("vertical"));
    vertical->SetRect(90, 20, 99, 99);
    vertical->SetValue(40);
    dialog.RequestShow();
    dialog.Update();
    auto wheel = [&](int x, int y, int notches) { dialog.Input(guitest::Wheel(x, y, notches), kDDLGPointerEvents); };
    wheel(40, 5, 2);
    EXPECT_EQ(slider->Value(), 42);
    wheel(40, 5, -5);
    EXPECT_EQ(slider->Value(), 37);
    wheel(95, 50, 3);
    EXPECT_EQ(vertical->Value(), 37);
}

TEST(GuiScrollBar, ThumbArithmetic) {
    struct Case {
        int width, height, border, orientation, minimum, maximum, page, value, thumbLength, thumbPosition;
    };
    const Case cases[] = {
        {16, 104, 2, 0, 0, 100, 1, 0, 6, 0},      // track 100 x 12: at least half the width
        {16, 104, 2, 0, 0, 100, 1, 100, 6, 94},
        {16, 104, 2, 0, 0, 100, 1, 50, 6, 47},
        {16, 104, 2, 0, 0, 10, 10, 5, 50, 25},    // 100 x 10 / 20
        {16, 104, 2, 0, 10, 20, 5, 15, 33, 33},   // 100 x 5 / 15; 67 x 5 / 10
        {16, 104, 2, 0, 0, 10, 1000, 10, 99, 1},  // 100 x 1000 / 1010
        {16, 104, 2, 0, 0, 0, 1, 0, 100, 0},      // no range: the whole track
        {54, 20, 1, 1, 0, 100, 1, 100, 9, 43},    // horizontal: track 52 x 18
        {300, 20, 1, 1, 0, 10, 2, 3, 49, 74},     // 298 x 2 / 12; 249 x 3 / 10
        {16, 3, 2, 0, 0, 100, 1, 50, 0, 0},       // no track at all
        {16, 104, 2, 0, INT_MIN, INT_MAX, 1, INT_MAX, 6, 94},
    };
    for (const Case& c : cases) {
        TDDLGScrollBar bar("sb");
        bar.SetPosSize(0, 0, c.width, c.height);
        bar.SetBorder(c.border);
        bar.SetOrientation(c.orientation);
        ASSERT_EQ(bar.SetRange(c.minimum, c.maximum), 1);
        ASSERT_EQ(bar.SetPageSize(c.page), 1);
        bar.SetValue(c.value);
        EXPECT_EQ(bar.ThumbLength(), c.thumbLength) << c.width << "x" << c.height << " " << c.maximum << " " << c.value;
        EXPECT_EQ(bar.ThumbPosition(), c.thumbPosition) << c.width << "x" << c.height << " " << c.maximum << " " << c.value;
    }
}

TEST(GuiScrollBar, InvalidSettingsAreIgnored) {
    TDDLGScrollBar bar("sb");
    bar.SetValue(40);
    EXPECT_EQ(bar.SetRange(5, 4), 0);
    EXPECT_EQ(bar.Minimum(), 0);
    EXPECT_EQ(bar.Maximum(), 100);
    EXPECT_EQ(bar.SetPageSize(0), 0);
    EXPECT_EQ(bar.PageSize(), 1);
    EXPECT_EQ(bar.SetRange(50, 60), 1);
    EXPECT_EQ(bar.Value(), 50);
    bar.SetValue(-5);
    EXPECT_EQ(bar.Value(), 50);
    bar.SetValue(99);
    EXPECT_EQ(bar.Value(), 60);
}

struct Listener : TDDLGElement {
    Listener() : TDDLGElement("listener") {}
    void Notify(int code, TDDLGElement*) override { codes.push_back(code); }
    std::vector<int> codes;
};

TEST(GuiScrollBar, DraggingMapsThePointerBack) {
    Screen screen(40, 120);
    TDDLGDialog dialog("dlg");
    dialog.Open(&screen.picture);
    auto* bar = dialog.Add(std::make_unique<TDDLGScrollBar>("sb"));
    bar->SetRect(0, 0, 15, 103);
    bar->SetBorder(2);
    Listener listener;
    bar->SetListener(&listener);
    std::vector<int> values;
    bar->SetOnChange([&](TDDLGScrollBar& b) { values.push_back(b.Value()); });
    dialog.RequestShow();
    dialog.Update();
    // Thumb 6 long on a track of 100 from y 2: a pointer at 2 + 3 + 47 is half way.
    EXPECT_EQ(dialog.Input(Press(8, 52), kDDLGPointerEvents), 0);
    EXPECT_TRUE(bar->Dragging());
    EXPECT_EQ(bar->Value(), 50);
    dialog.Input(Move(30, 500), kDDLGPointerEvents);  // far outside: still dragging
    EXPECT_EQ(bar->Value(), 100);
    dialog.Input(Move(8, -40), kDDLGPointerEvents);
    EXPECT_EQ(bar->Value(), 0);
    dialog.Input(Move(8, 99), kDDLGPointerEvents);
    EXPECT_EQ(bar->Value(), 100);
    dialog.Input(Release(8, 99), kDDLGPointerEvents);
    EXPECT_FALSE(bar->Dragging());
    EXPECT_EQ(dialog.Captured(), nullptr);
    dialog.Input(Move(8, 52), kDDLGPointerEvents);
    EXPECT_EQ(bar->Value(), 100);
    EXPECT_EQ(values, (std::vector<int>{50, 100, 0, 100}));
    EXPECT_EQ(listener.codes, (std::vector<int>(4, kDDLGScrollChanged)));

    // The thumb is grey inside a one-pixel bevel (12 / 8) at the top of the track.
    bar->SetValue(0);
    dialog.SetFocus(nullptr);  // the press gave the focus: its frame would cover the bevel
    dialog.Update();
    EXPECT_EQ(screen.At(8, 4), GUIColor(kGUIThumb));
    EXPECT_EQ(screen.At(8, 2), GUIColor(224, 224, 224));
    EXPECT_EQ(screen.At(8, 9), GUIColor(kGUIWell));

    // Without a range nothing but the minimum can be dragged to.
    bar->SetRange(0, 0);
    dialog.Input(Press(8, 80), kDDLGPointerEvents);
    dialog.Input(Move(8, 10), kDDLGPointerEvents);
    EXPECT_EQ(bar->Value(), 0);
    EXPECT_EQ(bar->ThumbPosition(), 0);
    dialog.Input(Release(8, 10), kDDLGPointerEvents);

    // A destroyed bar says so to its listener.
    listener.codes.clear();
    dialog.RemoveAll();
    EXPECT_EQ(listener.codes, (std::vector<int>{kDDLGScrollGone}));
}

}  // namespace
