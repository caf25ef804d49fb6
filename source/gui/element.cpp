/*
 * Implements the base element's defaults. Redraw, capture and release requests go to the parent
 * through Notify, and the drawing target and background restoration are looked up by walking the
 * parent chain until an override answers. An element that overrides nothing draws nothing and
 * hands every event back unconsumed.
 */
#include "gui/element.h"

#include <algorithm>

void TDDLGElement::Notify(int, TDDLGElement*) {}

_tGUIPicture* TDDLGElement::DrawingTarget() { return parent ? parent->DrawingTarget() : nullptr; }

void TDDLGElement::Draw(int, int) {}

int TDDLGElement::Input(const _tDDLGEvent&, int eventClass) { return eventClass; }

void TDDLGElement::SetRect(int newX0, int newY0, int newX1, int newY1) {
    x0 = newX0;
    y0 = newY0;
    x1 = newX1;
    y1 = newY1;
    Redraw(true);
}

void TDDLGElement::RestoreBackground(const _tGUIRect& rect) {
    // Adding the own origin turns the rectangle into the parent's coordinates, and each level
    // repeats this on the way up.
    if (parent) parent->RestoreBackground(rect.Offset(x0, y0));
}

void TDDLGElement::CollectFocusable(std::vector<TDDLGElement*>& list) {
    if (CanFocus()) DDLGAppend(list, this, "Reallocating %i bytes for focus list failed!");
}

void TDDLGElement::CollectTabOrder(std::vector<TDDLGElement*>& list) {
    // Uses the bare flag rather than the overridable CanFocus, so this list can be longer than
    // CollectFocusable's while keeping the same order.
    if (focusable) DDLGAppend(list, this, "Reallocating %i bytes for focus list failed!");
}

void TDDLGElement::SetFocused(bool on) {
    if (focused == on) return;
    focused = on;
    Redraw(true);
}

void TDDLGElement::Redraw(bool restoreBackground) {
    if (parent) parent->Notify(restoreBackground ? kDDLGRedrawClean : kDDLGRedraw, this);
}

void TDDLGElement::CaptureInput() {
    if (parent) parent->Notify(kDDLGCapture, this);
}

void TDDLGElement::ReleaseInput() {
    if (parent) parent->Notify(kDDLGRelease, this);
}

void TDDLGElement::DrawFocus(_tGUIPicture& target, int x, int y) const {
    if (!focused) return;
    // Amber, 2 pixels wide from 480 lines on and wider on taller screens, edged in black
    // so that it stands out against light bevels beside it as well as dark faces.
    const _tGUIRect r = ScreenRect(x, y);
    GUIFrame(target, r, r, 1, GUIColor(0, 0, 0));
    // The ring width follows the target's height: 480 lines give 2 and 1080 give 4. The black ring
    // drawn above takes the outermost pixel.
    GUIFrame(target, r, r.Inset(1), std::max(2, target.height / 240), GUIColor(255, 208, 0));
}
