// The element tree: redraw lists, input routing with capture, dialog states and the pointer.
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "gui/container.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/list.h"
#include "gui/pagecontrol.h"
#include "gui/scrollbar.h"
#include "guitest.h"

using guitest::Press;
using guitest::Release;
using guitest::Move;
using guitest::Screen;

namespace {

// An element that records what reaches it and consumes what it is told to.
class Probe : public TDDLGElement {
public:
    // Takes the element's name; consume chooses whether each event it gets is kept (0 returned) or
    // handed back, and tests flip it later to send events on to the next receiver.
    explicit Probe(std::string_view name, bool consume = true) : TDDLGElement(name), consume(consume) {}
    // Logs every event before deciding, so a test can see that an event reached this element even
    // when it was declined; returning eventClass unchanged is what tells the container that no one
    // took the event.
    int Input(const _tDDLGEvent& event, int eventClass) override {
        events.push_back(event);
        return consume ? 0 : eventClass;
    }
    // Logs the absolute origin the parent passes in, so redraw tests can check both whether and
    // where a child was drawn.
    void Draw(int x, int y) override { draws.push_back({x, y}); }
    // Public wrappers around the protected capture calls, so tests can start and end a capture
    // from outside.
    void Capture() { CaptureInput(); }
    void Release() { ReleaseInput(); }
    // Only the notification code is kept; the capture tests look for kDDLGCancelPress here.
    void Notify(int code, TDDLGElement*) override { notes.push_back(code); }
    using TDDLGElement::Redraw;

    bool consume;
    std::vector<_tDDLGEvent> events;
    std::vector<std::pair<int, int>> draws;
    std::vector<int> notes;
};

// The container takes ownership and returns a raw pointer; the rectangle is inclusive and relative
// to the container, so a parent at x 100 with a child at 0..49 puts the child on screen x
// 100..149.
template <class T>
T* AddTo(TDDLGElementContainer& container, std::string_view name, int x0, int y0, int x1, int y1) {
    T* element = container.Add(std::make_unique<T>(name));
    element->SetRect(x0, y0, x1, y1);
    return element;
}

using Pending = std::vector<std::pair<TDDLGElement*, bool>>;

// Redraw requests climb the tree: a child's own flag records whether its background must be
// restored, while each parent is only queued in its own parent's list.
TEST(GuiRedraw, QueueRaisesFlagsAndTellsTheParent) {
    TDDLGElementContainer outer("outer");
    auto* inner = AddTo<TDDLGElementContainer>(outer, "inner", 10, 10, 99, 99);
    auto* a = AddTo<Probe>(*inner, "a", 0, 0, 9, 9);
    auto* b = AddTo<Probe>(*inner, "b", 20, 0, 29, 9);
    outer.Draw(0, 0);
    EXPECT_TRUE(outer.PendingRedraws().empty());
    EXPECT_TRUE(inner->PendingRedraws().empty());

    // A plain request puts a in inner's list with its flag false, and inner in outer's list, also
    // false.
    a->Redraw(false);
    EXPECT_EQ(inner->PendingRedraws(), (Pending{{a, false}}));
    EXPECT_EQ(outer.PendingRedraws(), (Pending{{inner, false}}));
    b->Redraw(true);
    // Raising the flag updates the existing entry rather than adding a second one; the later false
    // request leaves it raised, and entries keep the order they were first queued in.
    a->Redraw(true);  // raises a's flag, no second entry
    a->Redraw(false);  // and a later plain request does not lower it
    EXPECT_EQ(inner->PendingRedraws(), (Pending{{a, true}, {b, true}}));
    EXPECT_EQ(outer.PendingRedraws(), (Pending{{inner, false}}));

    // Children of other containers are ignored, and nothing is passed up for them.
    TDDLGElementContainer other("other");
    auto* stranger = AddTo<Probe>(other, "stranger", 0, 0, 5, 5);
    // stranger belongs to another container, so neither a notification naming it nor QueueRedraw
    // for it changes inner's list, and the count stays at two.
    inner->Notify(kDDLGRedraw, stranger);
    inner->Notify(kDDLGRedrawClean, nullptr);
    EXPECT_FALSE(inner->QueueRedraw(stranger, true));
    EXPECT_EQ(inner->PendingRedraws().size(), 2u);

    // Drawing what is queued empties the lists and draws only the queued children.
    a->draws.clear();
    b->draws.clear();
    // a is drawn at (10, 10), inner's offset plus its own; the second DrawUpdate draws nothing
    // because both lists were emptied.
    outer.DrawUpdate(0, 0);
    EXPECT_TRUE(outer.PendingRedraws().empty());
    EXPECT_TRUE(inner->PendingRedraws().empty());
    EXPECT_EQ(a->draws, (std::vector<std::pair<int, int>>{{10, 10}}));
    EXPECT_EQ(b->draws.size(), 1u);
    outer.DrawUpdate(0, 0);
    EXPECT_EQ(a->draws.size(), 1u);
}

// Redrawing with the flag raised first puts back the saved background, so repainting the same
// caption does not build up on the old pixels.
TEST(GuiRedraw, RestoreFlagPutsTheBackgroundBackFirst) {
    Screen screen(40, 20);
    // A known background makes the test's expected text pixel, the background plus 0x7BEF,
    // distinct from the plain background.
    GUIFillRect(screen.picture, screen.picture.Bounds(), screen.picture.Bounds(), 0x0101);
    TDDLGDialog dialog("dlg");
    dialog.Open(&screen.picture);
    auto* label = AddTo<TDDLGLabel>(dialog, "label", 2, 2, 30, 9);
    auto font = guitest::BlockFont(5, 4);
    label->SetFont(font.get());
    label->SetCaption("AB");
    dialog.RequestShow();
    dialog.Update();
    EXPECT_EQ(screen.At(2, 2), u16(0x0101 + 0x7BEF));
    // A changed look is drawn on the restored background, not added to the old text.
    label->SetCaption("AB");
    dialog.Update();
    EXPECT_EQ(screen.At(2, 2), u16(0x0101 + 0x7BEF));
    label->SetColor(255, 255, 255);
    dialog.Update();
    EXPECT_EQ(screen.At(2, 2), u16(0x0101 + 0x7BEF));
    // A pixel to the right of the caption keeps the plain background.
    EXPECT_EQ(screen.At(10, 2), 0x0101);
}

// Pointer events go to the first child, in the order added, whose rectangle holds the point, with
// coordinates made relative to the container; whatever is left goes to the input callback.
TEST(GuiRouting, PointerEventsGoToTheFirstChildUnderThePointer) {
    TDDLGElementContainer box("box");
    box.SetRect(100, 50, 299, 249);
    auto* first = AddTo<Probe>(box, "first", 0, 0, 49, 49);
    auto* overlap = AddTo<Probe>(box, "overlap", 40, 40, 89, 89);
    auto* passive = AddTo<Probe>(box, "passive", 100, 0, 149, 49);
    passive->consume = false;
    std::vector<_tDDLGEvent> leftOver;
    box.SetInputCallback([&](TDDLGElementContainer&, const _tDDLGEvent& e, int eventClass) {
        leftOver.push_back(e);
        return eventClass;
    });
    // (145, 95) is (45, 45) inside the box, in both first (0..49) and overlap (40..89); first was
    // added first, takes it, and overlap never sees it.
    EXPECT_EQ(box.Input(Press(145, 95), kDDLGPointerEvents), 0);  // (45, 45): both hold it
    ASSERT_EQ(first->events.size(), 1u);
    EXPECT_EQ(first->events[0].x, 45);
    EXPECT_EQ(first->events[0].y, 45);
    EXPECT_TRUE(overlap->events.empty());
    // (210, 60) is (110, 10): passive gets it but declines, so the callback receives it with
    // box-relative x 110 and its return value comes back from Input.
    EXPECT_EQ(box.Input(Press(210, 60), kDDLGPointerEvents), kDDLGPointerEvents);
    EXPECT_EQ(passive->events.size(), 1u);
    ASSERT_EQ(leftOver.size(), 1u);
    EXPECT_EQ(leftOver[0].x, 110);
    // A point under no child still reaches the callback.
    EXPECT_EQ(box.Input(Move(500, 500), kDDLGPointerEvents), kDDLGPointerEvents);
    EXPECT_EQ(leftOver.size(), 2u);
    // Other classes are offered to every child until one takes them.
    first->consume = false;
    // With first declining, the key is offered to overlap, which takes it, so passive is never
    // asked.
    EXPECT_EQ(box.Input(guitest::Key(kDDLGKeyDown, 0x1E), kDDLGKeyEvents), 0);
    EXPECT_EQ(first->events.size(), 2u);
    EXPECT_EQ(overlap->events.size(), 1u);
    EXPECT_EQ(passive->events.size(), 1u);
}

// A capture is recorded at every level: inner holds the probe and outer holds inner, so captured
// input goes down that path before any hit test.
TEST(GuiRouting, CaptureTakesEventsFirstThroughNestedContainers) {
    TDDLGElementContainer outer("outer");
    auto* inner = AddTo<TDDLGElementContainer>(outer, "inner", 10, 10, 59, 59);
    auto* holder = AddTo<Probe>(*inner, "holder", 0, 0, 9, 9);
    auto* elsewhere = AddTo<Probe>(outer, "elsewhere", 100, 100, 149, 149);
    holder->Capture();
    EXPECT_EQ(inner->Captured(), holder);
    EXPECT_EQ(outer.Captured(), inner);
    // (120, 120) is far from the holder, yet it gets the event first, at x 110 relative to inner
    // (120 minus 10), and elsewhere does not.
    EXPECT_EQ(outer.Input(Release(120, 120), kDDLGPointerEvents), 0);
    ASSERT_EQ(holder->events.size(), 1u);
    EXPECT_EQ(holder->events[0].x, 110);  // relative to inner, far outside the holder
    EXPECT_TRUE(elsewhere->events.empty());
    // Not consumed by the holder: the usual routing follows.
    holder->consume = false;
    // When the holder declines, the event falls through to normal routing and reaches elsewhere,
    // which lies under (120, 120).
    outer.Input(Release(120, 120), kDDLGPointerEvents);
    EXPECT_EQ(elsewhere->events.size(), 1u);
    // A release by someone else changes nothing; the holder's own clears the whole chain.
    elsewhere->Release();
    EXPECT_EQ(outer.Captured(), inner);
    holder->Release();
    EXPECT_EQ(inner->Captured(), nullptr);
    EXPECT_EQ(outer.Captured(), nullptr);
    // Dropping a capture cancels the holder's press.
    holder->Capture();
    // DropCapture clears every level and sends kDDLGCancelPress to the holder.
    outer.DropCapture();
    EXPECT_EQ(outer.Captured(), nullptr);
    EXPECT_EQ(inner->Captured(), nullptr);
    EXPECT_EQ(holder->notes, (std::vector<int>{kDDLGCancelPress}));
}

// A dialog draws and takes input only while shown; showing and hiding each finish in the next
// Update, which also saves or frees the background under the dialog.
TEST(GuiDialog, StatesShowAndHide) {
    Screen screen(32, 16);
    // Only rows 0..7 are filled, so the saved background shows 0x00FF in row 0 and 0 in row 9.
    GUIFillRect(screen.picture, screen.picture.Bounds(), {0, 0, 31, 7}, 0x00FF);
    std::vector<std::string> calls;
    {
        TDDLGDialog dialog("dlg");
        dialog.onShown = [&](TDDLGDialog&) { calls.push_back("shown"); };
        dialog.onHidden = [&](TDDLGDialog&) { calls.push_back("hidden"); };
        dialog.onDestroy = [&](TDDLGDialog&) { calls.push_back("destroy"); };
        auto* probe = AddTo<Probe>(dialog, "p", 1, 1, 4, 4);
        // Before Open there is no picture, so Update draws nothing.
        EXPECT_EQ(dialog.DialogState(), TDDLGDialog::kNone);
        dialog.Update();
        EXPECT_TRUE(probe->draws.empty());
        dialog.Open(&screen.picture);
        EXPECT_EQ(dialog.DialogState(), TDDLGDialog::kOpened);
        // Open takes its size from the picture, but the dialog stays unshown: nothing is drawn and
        // presses are handed back.
        EXPECT_EQ(dialog.Width(), 32);
        dialog.Update();
        EXPECT_TRUE(probe->draws.empty());
        EXPECT_EQ(dialog.Input(Press(2, 2), kDDLGPointerEvents), kDDLGPointerEvents);  // not shown yet
        EXPECT_TRUE(probe->events.empty());

        // RequestShow only begins the transition; Update completes it, draws the children once,
        // saves the background and calls onShown.
        dialog.RequestShow();
        EXPECT_TRUE(dialog.IsInTransition());
        dialog.Update();
        EXPECT_TRUE(dialog.IsShown());
        EXPECT_EQ(probe->draws.size(), 1u);
        ASSERT_NE(dialog.SavedBackground().pixels, nullptr);
        EXPECT_EQ(dialog.SavedBackground().Row16(0)[5], 0x00FF);
        EXPECT_EQ(dialog.SavedBackground().Row16(9)[5], 0);
        EXPECT_EQ(calls, (std::vector<std::string>{"shown"}));
        EXPECT_EQ(dialog.Input(Press(2, 2), kDDLGPointerEvents), 0);

        // After hiding, the saved background is freed and further updates draw nothing; onHidden
        // runs once.
        dialog.RequestHide();
        EXPECT_TRUE(dialog.IsInTransition());
        dialog.Update();
        EXPECT_TRUE(dialog.IsHidden());
        EXPECT_EQ(dialog.SavedBackground().pixels, nullptr);
        dialog.Update();
        EXPECT_EQ(probe->draws.size(), 1u);
        EXPECT_EQ(calls, (std::vector<std::string>{"shown", "hidden"}));
    }
    // Leaving the block destroys the dialog, and onDestroy runs last.
    EXPECT_EQ(calls, (std::vector<std::string>{"shown", "hidden", "destroy"}));
}

// Completing a show drops any capture made before it and cancels the holder's press.
TEST(GuiDialog, ShowingDropsTheCapture) {
    Screen screen(32, 16);
    TDDLGDialog dialog("dlg");
    dialog.Open(&screen.picture);
    auto* probe = AddTo<Probe>(dialog, "p", 1, 1, 4, 4);
    probe->Capture();
    dialog.RequestShow();
    dialog.Update();
    EXPECT_EQ(dialog.Captured(), nullptr);
    EXPECT_EQ(probe->notes, (std::vector<int>{kDDLGCancelPress}));
}

TEST(GuiDialog, PointerIsDrawnAndItsTrailRestored) {
    Screen screen(32, 32);
    // A white screen makes both the pointer's own pixel and the 0x7BEF mark stand out.
    GUIFillRect(screen.picture, screen.picture.Bounds(), screen.picture.Bounds(), 0xFFFF);
    TDDLGDialog dialog("dlg");
    dialog.Open(&screen.picture);
    _tGUIPicture bitmap, mask;
    bitmap.Create(2, 2, 16);
    bitmap.Row16(0)[0] = 0x1234;
    mask.Create(3, 3, 8);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++) mask.Row8(y)[x] = 1;
    // The bitmap is 2 by 2 with one pixel set; the mask is 3 by 3 with every entry set, so it
    // reaches one pixel past the bitmap on each side.
    dialog.SetPointer(&bitmap, &mask);
    dialog.RequestShow();
    dialog.Update();
    // Input only records the position; nothing is painted until Update.
    dialog.Input(Move(5, 6), kDDLGPointerEvents);
    EXPECT_EQ(dialog.PointerX(), 5);
    EXPECT_EQ(dialog.PointerY(), 6);
    dialog.Update();
    // At (5, 6) the bitmap pixel shows; (7, 8), the mask's far corner, shows 0x7BEF; (8, 8) is
    // outside the mask and stays white.
    EXPECT_EQ(screen.At(5, 6), 0x1234);
    EXPECT_EQ(screen.At(7, 8), 0x7BEF);
    EXPECT_EQ(screen.At(8, 8), 0xFFFF);
    // After moving to (30, 30) the old area is restored to white, and at (31, 31) the mask is
    // clipped by the 32-pixel edge.
    dialog.Input(Move(30, 30), kDDLGPointerEvents);
    dialog.Update();
    EXPECT_EQ(screen.At(5, 6), 0xFFFF);
    EXPECT_EQ(screen.At(7, 8), 0xFFFF);
    EXPECT_EQ(screen.At(30, 30), 0x1234);
    EXPECT_EQ(screen.At(31, 31), 0x7BEF);
    // Standing still does not darken twice.
    dialog.Update();
    EXPECT_EQ(screen.At(31, 31), 0x7BEF);
}

// Tab visits focusable, enabled elements depth first through nested containers, skips the label
// and the disabled button, and wraps from the last back to the first.
TEST(GuiDialog, TabMovesTheFocusInTreeOrder) {
    Screen screen(64, 64);
    TDDLGDialog dialog("dlg");
    dialog.Open(&screen.picture);
    auto* one = AddTo<TDDLGButton>(dialog, "one", 0, 0, 9, 9);
    AddTo<TDDLGLabel>(dialog, "label", 10, 0, 19, 9);
    auto* inner = AddTo<TDDLGElementContainer>(dialog, "inner", 0, 20, 63, 63);
    auto* two = AddTo<TDDLGButton>(*inner, "two", 0, 0, 9, 9);
    auto* three = AddTo<TDDLGCheckbox>(*inner, "three", 0, 20, 9, 29);
    auto* off = AddTo<TDDLGButton>(dialog, "off", 30, 0, 39, 9);
    off->SetEnabled(false);
    int clicks = 0;
    two->SetOnClick([&](TDDLGButton&) { clicks++; });
    dialog.RequestShow();
    dialog.Update();
    const _tDDLGEvent tab = guitest::Key(kDDLGKeyDown, kDDLGScanTab);
    const TDDLGElement* expected[] = {one, two, three, one};
    for (const TDDLGElement* element : expected) {
        EXPECT_EQ(dialog.Input(tab, kDDLGKeyEvents), 0);
        EXPECT_EQ(dialog.Focus(), element) << element->Name();
        EXPECT_TRUE(element->Focused());
    }
    EXPECT_FALSE(three->Focused());
    // While left Shift is held, Tab steps backwards: from one round to three, then to two; the
    // key-up ends this.
    dialog.Input(guitest::Key(kDDLGKeyDown, kDDLGScanLeftShift), kDDLGKeyEvents);
    dialog.Input(tab, kDDLGKeyEvents);
    EXPECT_EQ(dialog.Focus(), three);
    dialog.Input(tab, kDDLGKeyEvents);
    EXPECT_EQ(dialog.Focus(), two);
    dialog.Input(guitest::Key(kDDLGKeyUp, kDDLGScanLeftShift), kDDLGKeyEvents);
    // Return presses the focused button only.
    EXPECT_EQ(dialog.Input(guitest::Key(kDDLGKeyDown, kDDLGScanReturn), kDDLGKeyEvents), 0);
    EXPECT_EQ(clicks, 1);
    // A disabled control cannot take the focus.
    EXPECT_FALSE(dialog.SetFocus(off));
    // The focused element drawn with its frame: 2 pixels of amber inside a black edge.
    dialog.Update();
    // two sits at screen y 20..29 (inner at 20 plus 0); on its row 24, x 0 is the black edge, x 1
    // and 2 are amber, and x 3 is inside the frame.
    EXPECT_EQ(screen.At(0, 24), 0);
    EXPECT_EQ(screen.At(1, 24), GUIColor(255, 208, 0));
    EXPECT_EQ(screen.At(2, 24), GUIColor(255, 208, 0));
    EXPECT_NE(screen.At(3, 24), GUIColor(255, 208, 0));
}

// Arrow keys, Space and Tab-sheet arrows act only on the focused control; an unfocused dialog
// hands them back.
TEST(GuiDialog, KeysWorkTheFocusedControl) {
    Screen screen(100, 100);
    auto font = guitest::BlockFont(5, 4);
    TDDLGDialog dialog("dlg");
    dialog.Open(&screen.picture);
    auto* pages = AddTo<TDDLGPageControl>(dialog, "pages", 0, 0, 99, 99);
    pages->SetTabFont(font.get());
    auto* first = pages->AddPage(std::make_unique<TDDLGTabSheet>("first"));
    first->SetTabCaption("A");
    pages->AddPage(std::make_unique<TDDLGTabSheet>("off"))->SetEnabled(false);
    pages->AddPage(std::make_unique<TDDLGTabSheet>("third"));
    // With a 5-pixel font, a 17-pixel-high list holds three rows.
    auto* list = AddTo<TDDLGList>(*first, "list", 0, 0, 49, 16);  // three rows
    list->SetFont(font.get());
    for (const char* text : {"a", "b", "c", "d"}) list->Insert(list->Count(), text);
    auto* box = AddTo<TDDLGCheckbox>(*first, "box", 0, 20, 49, 29);
    auto* bar = AddTo<TDDLGScrollBar>(*first, "bar", 60, 0, 69, 49);
    dialog.RequestShow();
    dialog.Update();
    auto key = [&](int scanCode) { return dialog.Input(guitest::Key(kDDLGKeyDown, scanCode), kDDLGKeyEvents); };

    // Unfocused controls leave keys alone.
    EXPECT_EQ(key(kDDLGScanDown), kDDLGKeyEvents);
    EXPECT_EQ(list->Selected(), -1);
    ASSERT_TRUE(dialog.SetFocus(list));
    // From no selection the first Down picks row 0; later ones step by one and stop at the last
    // row, 3.
    for (int expected : {0, 1, 2, 3, 3}) {
        key(kDDLGScanDown);
        EXPECT_EQ(list->Selected(), expected);
    }
    // Selecting row 3 with three rows visible moves the first visible row to 1; going back up to 0
    // scrolls back to 0.
    EXPECT_EQ(list->FirstVisible(), 1);  // the selection stays in view
    key(kDDLGScanUp);
    key(kDDLGScanUp);
    key(kDDLGScanUp);
    EXPECT_EQ(list->Selected(), 0);
    EXPECT_EQ(list->FirstVisible(), 0);

    ASSERT_TRUE(dialog.SetFocus(box));
    key(kDDLGScanSpace);
    EXPECT_TRUE(box->Checked());

    ASSERT_TRUE(dialog.SetFocus(bar));
    // Two steps down and one up leave the scroll bar at 1.
    key(kDDLGScanDown);
    key(kDDLGScanDown);
    key(kDDLGScanUp);
    EXPECT_EQ(bar->Value(), 1);

    // Arrows between the tab sheets pass over a disabled one; the list is then out of reach.
    ASSERT_TRUE(dialog.SetFocus(pages));
    // Right skips the disabled page 1 and reaches 2, then stays at the last page; the list lies on
    // page 0, now put away, so it cannot take the focus.
    key(kDDLGScanRight);
    EXPECT_EQ(pages->ActiveIndex(), 2);
    key(kDDLGScanRight);
    EXPECT_EQ(pages->ActiveIndex(), 2);
    EXPECT_FALSE(dialog.SetFocus(list));
    // Left skips the disabled page on the way back to page 0.
    key(kDDLGScanLeft);
    EXPECT_EQ(pages->ActiveIndex(), 0);
}

// One control owns the focus: a focused control that is disabled, or whose page is put
// away, drops its frame and the focus goes on to the next one in Tab order; keys reach the
// focused control only, so a button disabled and enabled again does not take Return.
TEST(GuiDialog, FocusLeavesDisabledAndHiddenControls) {
    Screen screen(100, 100);
    TDDLGDialog dialog("dlg");
    dialog.Open(&screen.picture);
    auto* one = AddTo<TDDLGButton>(dialog, "one", 0, 0, 9, 9);
    auto* two = AddTo<TDDLGButton>(dialog, "two", 10, 0, 19, 9);
    auto* pages = AddTo<TDDLGPageControl>(dialog, "pages", 0, 20, 99, 79);
    auto* first = pages->AddPage(std::make_unique<TDDLGTabSheet>("first"));
    auto* second = pages->AddPage(std::make_unique<TDDLGTabSheet>("second"));
    auto* onFirst = AddTo<TDDLGButton>(*first, "onFirst", 0, 0, 9, 9);
    auto* onSecond = AddTo<TDDLGButton>(*second, "onSecond", 0, 0, 9, 9);
    auto* probe = AddTo<Probe>(dialog, "probe", 90, 0, 99, 9);
    auto* last = AddTo<TDDLGButton>(dialog, "last", 0, 90, 9, 99);
    std::map<std::string, int> clicks;
    for (TDDLGButton* b : {one, two, onFirst, onSecond, last})
        b->SetOnClick([&](TDDLGButton& clicked) { clicks[clicked.Name()]++; });
    dialog.RequestShow();
    dialog.Update();
    auto focused = [&] {
        std::vector<std::string> names;
        for (TDDLGElement* e : {static_cast<TDDLGElement*>(one), static_cast<TDDLGElement*>(two),
                                static_cast<TDDLGElement*>(pages), static_cast<TDDLGElement*>(onFirst),
                                static_cast<TDDLGElement*>(onSecond), static_cast<TDDLGElement*>(last)})
            if (e->Focused()) names.push_back(e->Name());
        return names;
    };
    const _tDDLGEvent ret = guitest::Key(kDDLGKeyDown, kDDLGScanReturn);

    // After the update, disabling the focused two moves the focus to the next control in Tab
    // order, the page control, and only it reports Focused.
    ASSERT_TRUE(dialog.SetFocus(two));
    two->SetEnabled(false);
    dialog.Update();
    EXPECT_EQ(dialog.Focus(), pages);
    EXPECT_EQ(focused(), std::vector<std::string>{"pages"}) << "one frame only";
    // Enabling two again does not give it the focus, so Return is not sent to it, and the probe is
    // never offered the key.
    two->SetEnabled(true);
    dialog.Input(ret, kDDLGKeyEvents);
    EXPECT_EQ(clicks["two"], 0) << "Return belongs to the focused control";
    EXPECT_TRUE(probe->events.empty()) << "keys are not offered around";

    // The page holding the focus is put away: the next page's control takes it.
    ASSERT_TRUE(dialog.SetFocus(onFirst));
    // Putting away the page that holds the focus moves it on to onSecond, which then takes Return.
    pages->SelectPage(1);
    EXPECT_EQ(dialog.Focus(), onSecond);
    EXPECT_EQ(focused(), std::vector<std::string>{"onSecond"});
    dialog.Input(ret, kDDLGKeyEvents);
    EXPECT_EQ(clicks["onSecond"], 1);

    // The last control disabled: the focus wraps round to the first.
    ASSERT_TRUE(dialog.SetFocus(last));
    // Disabling the last control wraps the focus round to one; among the other buttons no click
    // has fired.
    last->SetEnabled(false);
    EXPECT_EQ(dialog.Focus(), one);
    EXPECT_EQ(focused(), std::vector<std::string>{"one"});
    EXPECT_EQ(clicks["one"] + clicks["two"] + clicks["onFirst"] + clicks["last"], 0);
}

// A button-0 press gives the focus to the innermost control under the pointer that takes it;
// a press elsewhere leaves it where it is.
TEST(GuiDialog, PressGivesTheFocus) {
    // Each step presses and releases at a point, then checks the focus; the page offsets are added
    // so the box's point is in screen coordinates.
    Screen screen(100, 100);
    TDDLGDialog dialog("dlg");
    dialog.Open(&screen.picture);
    auto* button = AddTo<TDDLGButton>(dialog, "button", 0, 0, 19, 9);
    auto* off = AddTo<TDDLGButton>(dialog, "off", 30, 0, 49, 9);
    off->SetEnabled(false);
    AddTo<TDDLGLabel>(dialog, "label", 60, 0, 79, 9);
    auto* pages = AddTo<TDDLGPageControl>(dialog, "pages", 0, 20, 99, 99);
    auto* page = pages->AddPage(std::make_unique<TDDLGTabSheet>("page"));
    auto* box = AddTo<TDDLGCheckbox>(*page, "box", 10, 10, 29, 19);
    dialog.RequestShow();
    dialog.Update();
    struct Step {
        int x, y;
        TDDLGElement* focus;
    } steps[] = {
        {5, 5, button}, {35, 5, button}, {65, 5, button},  // disabled and label: unchanged
        {pages->Rect().x0 + page->Rect().x0 + 15, pages->Rect().y0 + page->Rect().y0 + 15, box},
        {5, 5, button},
    };
    for (const Step& step : steps) {
        dialog.Input(Press(step.x, step.y), kDDLGPointerEvents);
        dialog.Input(Release(step.x, step.y), kDDLGPointerEvents);
        EXPECT_EQ(dialog.Focus(), step.focus) << step.x << "," << step.y;
    }
    // The press that gave the box the focus also toggled it.
    EXPECT_TRUE(box->Checked()) << "and the press did its work";
}

// One thread feeds press, move and release rounds while the main thread calls Update; afterwards
// every click must be counted, the button must not be left pressed, and the last Update must leave
// no redraws pending.
TEST(GuiDialog, InputThreadAndMainLoopShareTheTree) {
    Screen screen(64, 64);
    TDDLGDialog dialog("dlg");
    dialog.Open(&screen.picture);
    auto* button = AddTo<TDDLGButton>(dialog, "b", 0, 0, 31, 31);
    int clicks = 0;
    button->SetOnClick([&](TDDLGButton&) { clicks++; });
    _tGUIPicture pointer;
    pointer.Create(4, 4, 16);
    dialog.SetPointer(&pointer, nullptr);
    dialog.RequestShow();
    dialog.Update();
    // Each round's move goes to a changing point, so the pointer is redrawn all along while
    // presses land on the button.
    constexpr int kRounds = 2000;
    std::thread input([&] {
        for (int i = 0; i < kRounds; i++) {
            dialog.Input(Press(5, 5), kDDLGPointerEvents);
            dialog.Input(Move(i % 64, (i * 7) % 64), kDDLGPointerEvents);
            dialog.Input(Release(5, 5), kDDLGPointerEvents);
        }
    });
    for (int i = 0; i < kRounds; i++) dialog.Update();
    input.join();
    dialog.Update();
    EXPECT_EQ(clicks, kRounds);
    EXPECT_FALSE(button->Pressed());
    EXPECT_TRUE(dialog.PendingRedraws().empty());
}

}  // namespace
