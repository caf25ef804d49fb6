// Page controls and their tab sheets.
#include <gtest/gtest.h>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/pagecontrol.h"
#include "guitest.h"

using guitest::Press;
using guitest::Release;
using guitest::Screen;

namespace {

struct GuiPageControl : ::testing::Test {
    Screen screen{100, 100};
    std::unique_ptr<_tGUIFont> font = guitest::BlockFont(5, 4);
    TDDLGDialog dialog{"dlg"};
    TDDLGPageControl* control = nullptr;
    std::vector<std::string> calls;

    void SetUp() override {
        dialog.Open(&screen.picture);
        control = dialog.Add(std::make_unique<TDDLGPageControl>("pages"));
        control->SetRect(0, 0, 59, 79);
        control->SetTabFont(font.get());
    }
    TDDLGTabSheet* AddPage(const std::string& name, const std::string& caption) {
        auto* page = control->AddPage(std::make_unique<TDDLGTabSheet>(name));
        page->SetTabCaption(caption);
        page->onActivate = [this, name](TDDLGTabSheet&) { calls.push_back("activate " + name); };
        return page;
    }
    void Show() {
        dialog.RequestShow();
        dialog.Update();
    }
};

// Tabs are laid out left to right from x = 1, each 4 pixels per caption character plus 2: a spans
// 1..10 and b spans 11..28. Once one tab does not fit within the control's right edge at 59, it
// and every later tab get width 0, even a short one.
TEST_F(GuiPageControl, TabsThatFitFromTheLeft) {
    auto* a = AddPage("a", "AB");         // 8 + 2
    auto* b = AddPage("b", "CDEF");       // 16 + 2
    auto* c = AddPage("c", "GHIJKLMN");   // 34: would end at 63, past 59
    auto* d = AddPage("d", "X");          // would fit, but comes after one that does not
    EXPECT_EQ(control->TabsFitting(), 2);
    EXPECT_EQ(control->ActivePage(), a);
    EXPECT_EQ(control->ActiveIndex(), 0);
    EXPECT_EQ(a->TabX(), 1);
    EXPECT_EQ(a->TabWidth(), 10);
    EXPECT_EQ(b->TabX(), 11);
    EXPECT_EQ(b->TabWidth(), 18);
    EXPECT_EQ(c->TabWidth(), 0);
    EXPECT_EQ(d->TabWidth(), 0);
    // The page sits below the 9-pixel tab area and one pixel inside the control's 0..59 by 0..79
    // rectangle on the other sides, so it spans 1..58 by 10..78.
    EXPECT_EQ(control->TabAreaHeight(), 9);
    EXPECT_EQ(a->Rect().x0, 1);
    EXPECT_EQ(a->Rect().y0, 10);
    EXPECT_EQ(a->Rect().x1, 58);
    EXPECT_EQ(a->Rect().y1, 78);
    // A shorter caption lays the tabs out again.
    c->SetTabCaption("G");
    // With "G", c is 4 + 2 = 6 wide and starts at 29, so d starts at 29 + 6 = 35 and all four tabs
    // fit.
    EXPECT_EQ(control->TabsFitting(), 4);
    EXPECT_EQ(d->TabX(), 35);
    Show();
    // The active tab's caption at full strength (white saturates), the others at half.
    EXPECT_EQ(screen.At(a->TabX() + 1, 2), 0xFFFF);
    EXPECT_EQ(screen.At(d->TabX() + 1, 2), u16(GUIColor(kGUIFacePressed) + 0x7BEF));
    EXPECT_EQ(screen.At(d->TabX() + d->TabWidth() + 1, 1), 0);  // past the last tab: the background
}

// A press on a tab asks permission first, then calls the current page's onLeave, and only then
// runs the new page's onActivate and the control's onChange. A false answer at either step stops
// the change.
TEST_F(GuiPageControl, PressOnATabAsksBeforeChanging) {
    auto* a = AddPage("a", "AB");
    auto* b = AddPage("b", "CD");
    auto* c = AddPage("c", "EF");
    c->SetEnabled(false);
    bool allowed = false, leave = false;
    control->permission = [&](TDDLGPageControl&, int index) {
        calls.push_back("ask " + std::to_string(index));
        return allowed;
    };
    a->onLeave = [&](TDDLGTabSheet&) {
        calls.push_back("leave a");
        return leave;
    };
    control->onChange = [&](TDDLGPageControl&, int index) { calls.push_back("change " + std::to_string(index)); };
    Show();
    const int tabB = b->TabX() + 2, tabC = c->TabX() + 2;
    // A press the control handles returns 0. The press on disabled c returns kDDLGPointerEvents
    // and asks nothing.
    EXPECT_EQ(dialog.Input(Press(tabB, 3), kDDLGPointerEvents), 0);
    EXPECT_EQ(control->ActivePage(), a);
    allowed = true;
    dialog.Input(Press(tabB, 3), kDDLGPointerEvents);
    EXPECT_EQ(control->ActivePage(), a);
    leave = true;
    dialog.Input(Press(tabB, 3), kDDLGPointerEvents);
    EXPECT_EQ(control->ActivePage(), b);
    // Pressing the already active tab records nothing: no permission request, no onLeave, no
    // activation.
    dialog.Input(Press(tabB, 3), kDDLGPointerEvents);  // already active
    EXPECT_EQ(dialog.Input(Press(tabC, 3), kDDLGPointerEvents), kDDLGPointerEvents);
    EXPECT_EQ(control->ActivePage(), b);
    EXPECT_EQ(calls, (std::vector<std::string>{"ask 1", "ask 1", "leave a", "ask 1", "leave a", "activate b", "change 1"}));
    // Selecting by index does not ask.
    EXPECT_EQ(control->SelectPage(2), 1);
    EXPECT_EQ(control->ActivePage(), c);
    EXPECT_EQ(control->SelectPage(3), 0);
    EXPECT_EQ(control->IndexOf(b), 1);
}

// The buttons sit at 0..19 by 0..9 on their pages. On screen that is 1..20 by 10..19, so (5, 15)
// falls on the active page's button.
TEST_F(GuiPageControl, TheActivePageGetsInputAndDrawsItsChildren) {
    auto* a = AddPage("a", "AB");
    auto* b = AddPage("b", "CD");
    auto* onA = a->Add(std::make_unique<TDDLGButton>("onA"));
    onA->SetRect(0, 0, 19, 9);
    auto* onB = b->Add(std::make_unique<TDDLGButton>("onB"));
    onB->SetRect(0, 0, 19, 9);
    int clicksA = 0, clicksB = 0;
    onA->SetOnClick([&](TDDLGButton&) { clicksA++; });
    onB->SetOnClick([&](TDDLGButton&) { clicksB++; });
    Show();
    // Page a lies at (1, 10) inside the control.
    EXPECT_EQ(screen.At(1, 10), GUIColor(224, 224, 224));
    EXPECT_EQ(dialog.Input(Press(5, 15), kDDLGPointerEvents), 0);
    // Capture is held at each level: the dialog captures the control and the page captures the
    // button. That is why a release far outside still reaches the button.
    EXPECT_EQ(dialog.Captured(), control);
    EXPECT_EQ(a->Captured(), onA);
    dialog.Input(Release(90, 90), kDDLGPointerEvents);  // outside everything: still reaches it
    EXPECT_FALSE(onA->Pressed());
    EXPECT_EQ(dialog.Captured(), nullptr);
    dialog.Input(Press(5, 15), kDDLGPointerEvents);
    dialog.Input(Release(5, 15), kDDLGPointerEvents);
    EXPECT_EQ(clicksA, 1);

    // A pressed button on a page that is left lets go.
    dialog.Input(Press(5, 15), kDDLGPointerEvents);
    // Leaving the page drops both captures and unpresses its button, so no stale press remains on
    // a hidden page.
    control->SelectPage(1);
    EXPECT_FALSE(onA->Pressed());
    EXPECT_EQ(dialog.Captured(), nullptr);
    dialog.Update();
    dialog.Input(Press(5, 15), kDDLGPointerEvents);
    dialog.Input(Release(5, 15), kDDLGPointerEvents);
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(clicksB, 1);

    // Only the active page's redraws reach the screen.
    dialog.Update();
    onA->SetCaption("x");
    // Changes to a button on an inactive page queue no redraws at all.
    EXPECT_TRUE(dialog.PendingRedraws().empty());
    onB->SetPressed(true);
    dialog.SetFocus(nullptr);  // the press gave onB the focus; its frame would cover the bevel
    dialog.Update();
    // Only the active page's pressed button changes the pixel at the page's origin, to the darker
    // bevel colour.
    EXPECT_EQ(screen.At(1, 10), GUIColor(64, 64, 64));
}

}  // namespace
