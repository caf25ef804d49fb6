// Labels, buttons and check boxes.
#include <gtest/gtest.h>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "guitest.h"

using guitest::Press;
using guitest::Release;
using guitest::Screen;

namespace {

// A shown dialog over a black screen, with block fonts 4 pixels wide and 5 high.
struct DialogFixture : ::testing::Test {
    Screen screen{120, 60};
    std::unique_ptr<_tGUIFont> font = guitest::BlockFont(5, 4);
    TDDLGDialog dialog{"dlg"};

    void SetUp() override {
        dialog.Open(&screen.picture);
        dialog.RequestShow();
        dialog.Update();
    }
    template <class T>
    T* Add(std::string_view name, int x0, int y0, int x1, int y1) {
        T* element = dialog.Add(std::make_unique<T>(name));
        element->SetRect(x0, y0, x1, y1);
        return element;
    }
    // Columns holding lit pixels in row y.
    std::pair<int, int> LitColumns(int y) const {
        int first = -1, last = -1;
        for (int x = 0; x < screen.picture.width; x++)
            if (screen.At(x, y)) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }
};

using GuiLabel = DialogFixture;

TEST_F(GuiLabel, AlignmentPlacesTheCaption) {
    struct Case {
        int alignment;
        const char* caption;
        int textX;
        std::pair<int, int> lit;
    };
    // The rectangle runs from x 10 to 39 (30 pixels); "ABC" is 12 pixels wide, the long
    // caption 40, which is clipped and never starts left of the rectangle.
    const Case cases[] = {
        {TDDLGLabel::kLeft, "ABC", 10, {10, 21}},
        {TDDLGLabel::kCentred, "ABC", 19, {19, 30}},
        {TDDLGLabel::kRight, "ABC", 28, {28, 39}},
        {TDDLGLabel::kLeft, "ABCDEFGHIJ", 10, {10, 39}},
        {TDDLGLabel::kCentred, "ABCDEFGHIJ", 10, {10, 39}},
        {TDDLGLabel::kRight, "ABCDEFGHIJ", 10, {10, 39}},
    };
    auto* label = Add<TDDLGLabel>("label", 10, 5, 39, 14);
    label->SetFont(font.get());
    for (const Case& c : cases) {
        label->SetCaption(c.caption);
        label->SetAlignment(c.alignment);
        dialog.Update();
        EXPECT_EQ(label->TextX(), c.textX) << c.alignment << " " << c.caption;
        EXPECT_EQ(LitColumns(5), c.lit) << c.alignment << " " << c.caption;
        EXPECT_EQ(LitColumns(9), c.lit);
        EXPECT_EQ(LitColumns(10), std::make_pair(-1, -1));  // drawn from the top edge, 5 rows
        EXPECT_EQ(screen.At(c.lit.first, 5), 0x7BEF);
    }
}

TEST_F(GuiLabel, ClippedToItsRectangleAndThePicture) {
    auto* label = Add<TDDLGLabel>("label", 100, 57, 200, 80);
    label->SetFont(font.get());
    label->SetCaption("ABCDEFGHIJ");
    auto* flat = Add<TDDLGLabel>("flat", 10, 20, 9, 30);  // zero width
    flat->SetFont(font.get());
    flat->SetCaption("ABC");
    dialog.Update();
    EXPECT_EQ(screen.Lit({0, 0, 119, 59}), 20 * 3);
    EXPECT_EQ(screen.Lit({100, 57, 119, 59}), 20 * 3);
}

using GuiButton = DialogFixture;

TEST_F(GuiButton, ClickNeedsPressAndReleaseOverIt) {
    auto* button = Add<TDDLGButton>("ok", 10, 10, 49, 29);
    button->SetFont(font.get());
    button->SetCaption("OK");
    int clicks = 0;
    button->SetOnClick([&](TDDLGButton&) { clicks++; });
    dialog.Update();
    const u16 face = screen.At(20, 12);

    EXPECT_EQ(dialog.Input(Press(20, 20), kDDLGPointerEvents), 0);
    EXPECT_TRUE(button->Pressed());
    EXPECT_EQ(dialog.Captured(), button);
    EXPECT_EQ(dialog.Focus(), button) << "a press gives the focus";
    dialog.SetFocus(nullptr);  // its frame would cover the bevel
    dialog.Update();
    EXPECT_NE(screen.At(20, 12), face);  // the pressed look
    EXPECT_EQ(screen.At(10, 10), GUIColor(64, 64, 64));  // lowered bevel: dark top left
    EXPECT_EQ(dialog.Input(Release(30, 25), kDDLGPointerEvents), 0);
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(dialog.Captured(), nullptr);
    EXPECT_EQ(clicks, 1);
    dialog.Update();
    EXPECT_EQ(screen.At(20, 12), face);

    // Released elsewhere: no click, but the button lets go and looks unpressed again.
    dialog.Input(Press(20, 20), kDDLGPointerEvents);
    EXPECT_EQ(dialog.Input(Release(100, 50), kDDLGPointerEvents), 0);
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(dialog.Captured(), nullptr);
    EXPECT_EQ(clicks, 1);
    dialog.SetFocus(nullptr);
    dialog.Update();
    EXPECT_EQ(screen.At(20, 12), face);

    // Only button 0 presses it.
    dialog.Input(guitest::Pointer(kDDLGButtonDown, 20, 20, 1), kDDLGPointerEvents);
    EXPECT_FALSE(button->Pressed());
}

TEST_F(GuiButton, DisabledButtonsIgnorePressesAndLetGo) {
    auto* button = Add<TDDLGButton>("ok", 10, 10, 49, 29);
    int clicks = 0;
    button->SetOnClick([&](TDDLGButton&) { clicks++; });
    dialog.Input(Press(20, 20), kDDLGPointerEvents);
    button->SetEnabled(false);
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(dialog.Captured(), nullptr);
    dialog.Input(Release(20, 20), kDDLGPointerEvents);
    EXPECT_EQ(dialog.Input(Press(20, 20), kDDLGPointerEvents), kDDLGPointerEvents);
    dialog.Input(Release(20, 20), kDDLGPointerEvents);
    EXPECT_EQ(clicks, 0);
}

TEST_F(GuiButton, CloseWithResultHidesTheDialog) {
    auto* button = Add<TDDLGButton>("close", 10, 10, 49, 29);
    button->SetCloseResult(7);
    dialog.Input(Press(20, 20), kDDLGPointerEvents);
    dialog.Input(Release(20, 20), kDDLGPointerEvents);
    EXPECT_EQ(dialog.Result(), 7);
    EXPECT_EQ(dialog.DialogState(), TDDLGDialog::kHideRequested);
    dialog.Update();
    EXPECT_TRUE(dialog.IsHidden());

    // Not a dialog's child: the value has nowhere to go.
    TDDLGElementContainer box("box");
    box.SetRect(0, 0, 99, 99);
    auto* inner = box.Add(std::make_unique<TDDLGButton>("inner"));
    inner->SetRect(0, 0, 9, 9);
    inner->SetCloseResult(3);
    box.Input(Press(5, 5), kDDLGPointerEvents);
    box.Input(Release(5, 5), kDDLGPointerEvents);
    EXPECT_EQ(dialog.Result(), 7);
}

TEST_F(GuiButton, CaptionLongerThanTheButtonStaysInside) {
    auto* button = Add<TDDLGButton>("b", 110, 50, 140, 70);
    button->SetFont(font.get());
    button->SetCaption("ABCDEFGHIJKLMNOP");
    auto* empty = Add<TDDLGButton>("e", 5, 5, 4, 4);
    empty->SetCaption("X");
    dialog.Update();
    // The text starts at the left edge, over the face but never over the bevel.
    EXPECT_EQ(screen.At(110, 59), GUIColor(224, 224, 224));
    EXPECT_EQ(screen.At(111, 59), u16(GUIColor(kGUIFace) + 0x7BEF));
    EXPECT_EQ(screen.At(111, 57), GUIColor(kGUIFace));
    EXPECT_EQ(dialog.Input(Press(5, 5), kDDLGPointerEvents), kDDLGPointerEvents);
}

using GuiCheckbox = DialogFixture;

TEST_F(GuiCheckbox, PressOnTheBoxOrCaptionToggles) {
    auto* box = Add<TDDLGCheckbox>("wbuf", 10, 10, 109, 21);  // 12 high: box 10..21
    box->SetFont(font.get());
    box->SetCaption("Allow");
    std::vector<bool> changes;
    box->SetOnChange([&](TDDLGCheckbox& b) { changes.push_back(b.Checked()); });
    EXPECT_EQ(box->BoxSize(), 12);
    EXPECT_EQ(dialog.Input(Press(15, 15), kDDLGPointerEvents), 0);
    EXPECT_TRUE(box->Checked());
    dialog.Input(Release(15, 15), kDDLGPointerEvents);
    dialog.Input(Press(21, 21), kDDLGPointerEvents);
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(dialog.Input(Press(60, 15), kDDLGPointerEvents), 0);  // the caption
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(dialog.Input(Press(110, 15), kDDLGPointerEvents), kDDLGPointerEvents);  // beside it
    box->SetChecked(true);  // no change, no call
    box->SetChecked(false);
    box->SetChecked(true);
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false, true}));
    box->SetEnabled(false);
    dialog.Input(Press(15, 15), kDDLGPointerEvents);
    EXPECT_TRUE(box->Checked());
    dialog.Update();
    EXPECT_NE(screen.At(15, 15), GUIColor(kGUIWell));  // the mark
}

// Text is added onto the pixels beneath: a toggle redraws the caption from the background
// up, so it looks the same after any number of toggles.
TEST_F(GuiCheckbox, TogglingKeepsTheCaptionsLook) {
    auto* box = Add<TDDLGCheckbox>("stereo", 10, 10, 109, 21);
    box->SetFont(font.get());
    box->SetCaption("Stereo");
    dialog.Update();
    _tGUIPicture before;
    ASSERT_TRUE(before.CopyFrom(screen.picture));
    for (int i = 0; i < 4; i++) {
        box->SetChecked(!box->Checked());
        dialog.Update();
    }
    int changed = 0;
    for (int y = 0; y < screen.picture.height; y++)
        for (int x = 0; x < screen.picture.width; x++) changed += screen.At(x, y) != before.Row16(y)[x];
    EXPECT_EQ(changed, 0);
}

}  // namespace
