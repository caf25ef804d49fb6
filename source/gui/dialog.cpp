/*
 * Runs a dialog as the root of its element tree on a target picture. Open, RequestShow and
 * RequestHide only set the state; Update, under the tree lock, carries out a pending show or hide,
 * and while shown it restores the pixels under the pointer, draws the queued changes and draws the
 * pointer again. Input goes through only while shown, and the focus is moved in Tab order when its
 * holder can no longer take it.
 */
#include "gui/dialog.h"

#include <algorithm>

TDDLGDialog::~TDDLGDialog() {
    if (onDestroy) onDestroy(*this);
    background.Free();
}

void TDDLGDialog::Open(_tGUIPicture* newTarget) {
    auto lock = LockTree();
    target = newTarget;
    // A null target leaves the rectangle as it was.
    if (target) SetRect(0, 0, target->width - 1, target->height - 1);
    state = kOpened;
}

void TDDLGDialog::RequestShow() { state = kShowRequested; }

void TDDLGDialog::RequestHide() { state = kHideRequested; }

void TDDLGDialog::Update() {
    auto lock = LockTree();
    switch (state) {
    case kShowRequested:
        // Showing starts over: any press is cancelled, the saved pointer pixels are stale, and the
        // target as it stands becomes the background that RestoreBackground copies back.
        DropCapture();
        underPointer.Free();
        if (target) background.CopyFrom(*target);
        Draw(0, 0);
        if (onShown) onShown(*this);
        state = kShown;
        break;
    case kHideRequested:
        // Hiding draws nothing onto the target.
        background.Free();
        underPointer.Free();
        if (onHidden) onHidden(*this);
        state = kHidden;
        break;
    case kShown:
        Focus();  // a focus disabled meanwhile loses its frame before the frame is drawn
        // The old pointer image is taken off before the updates are drawn, because restoring it
        // afterwards would paint stale pixels over fresh ones.
        if (target && underPointer.pixels) GUIRestoreRect(*target, underPointer, underX, underY);
        DrawUpdate(0, 0);
        DrawPointer();
        break;
    default:
        break;
    }
}

void TDDLGDialog::DrawPointer() {
    // The save area spans from 0,0 to the larger corner of bitmap and mask. Its position is kept
    // apart from pointerX, pointerY, which input may move before the next restore.
    underPointer.Free();
    if (!target || !pointerBitmap || !pointerBitmap->pixels) return;
    _tGUIRect area = pointerBitmap->Bounds();
    if (pointerMask) {
        const _tGUIRect mask = pointerMask->Bounds();
        area = {0, 0, std::max(area.x1, mask.x1), std::max(area.y1, mask.y1)};
    }
    underX = pointerX;
    underY = pointerY;
    GUISaveRect(underPointer, *target, area.Offset(pointerX, pointerY));
    GUIDrawPointer(*target, pointerX, pointerY, *pointerBitmap, pointerMask);
}

void TDDLGDialog::RestoreBackground(const _tGUIRect& rect) {
    if (!target) return;
    const _tGUIRect r = rect.Offset(x0, y0);
    // Without a saved background, as when the dialog was never shown or was hidden, the rectangle
    // is filled with 0.
    if (background.pixels)
        GUICopyRect(*target, background, r);
    else
        GUIFillRect(*target, r, r, 0);
}

void TDDLGDialog::SetPointer(const _tGUIPicture* bitmap, const _tGUIPicture* mask) {
    auto lock = LockTree();
    pointerBitmap = bitmap;
    pointerMask = mask;
}

int TDDLGDialog::Input(const _tDDLGEvent& event, int eventClass) {
    auto lock = LockTree();
    if (state != kShown) return eventClass;
    if (eventClass == kDDLGPointerEvents) {
        pointerX = event.x;
        pointerY = event.y;
        const int result = TDDLGElementContainer::Input(event, eventClass);
        // The focus follows a button-0 press whether or not a child consumed it.
        if (event.kind == kDDLGButtonDown && event.button == 0) FocusAt(event.x, event.y);
        return result;
    }
    if (eventClass != kDDLGKeyEvents) return TDDLGElementContainer::Input(event, eventClass);
    // Any event of a shift key other than key down counts as letting go.
    if (event.key == kDDLGScanLeftShift || event.key == kDDLGScanRightShift) shiftDown = event.kind == kDDLGKeyDown;
    if (event.kind == kDDLGKeyDown && event.key == kDDLGScanTab) {
        FocusNext(shiftDown);
        return 0;
    }
    // One control owns the keys: a key the focus leaves goes to the dialog's callback only.
    if (TDDLGElement* owner = Focus(); owner && owner->Input(event, eventClass) == 0) return 0;
    _tDDLGEvent local = event;
    local.x -= x0;
    local.y -= y0;
    return Unconsumed(local, eventClass);
}

// Example: with Tab order A, B, C and B lost, C is tried and then A; if neither can take it, the
// focus stays null. An element gone from the tree is not told that it lost the focus.
TDDLGElement* TDDLGDialog::Focus() {
    auto lock = LockTree();
    if (!focus) return nullptr;
    std::vector<TDDLGElement*> list;
    CollectFocusable(list);
    if (std::find(list.begin(), list.end(), focus) != list.end()) return focus;
    // Disabled or hidden since it took the focus: it lets go of it, and the next control
    // that can take it in Tab order gets it.
    TDDLGElement* lost = focus;
    focus = nullptr;
    std::vector<TDDLGElement*> order;
    CollectTabOrder(order);
    const auto at = std::find(order.begin(), order.end(), lost);
    if (at == order.end()) return nullptr;  // no longer in the tree
    lost->SetFocused(false);
    const size_t start = size_t(at - order.begin());
    for (size_t step = 1; step < order.size(); step++) {
        TDDLGElement* next = order[(start + step) % order.size()];
        if (std::find(list.begin(), list.end(), next) != list.end()) {
            focus = next;
            next->SetFocused(true);
            break;
        }
    }
    return focus;
}

void TDDLGDialog::FocusAt(int x, int y) {
    std::vector<TDDLGElement*> list;
    CollectFocusable(list);
    // The last one holding the point is the innermost: parents come before their children.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        // Summing the ancestors' rectangle origins turns dialog coordinates into the element's
        // parent coordinates; when nothing is hit, the focus stays as it was.
        int left = 0, top = 0;
        for (const TDDLGElement* p = (*it)->Parent(); p; p = p->Parent()) {
            left += p->Rect().x0;
            top += p->Rect().y0;
        }
        if ((*it)->Rect().Contains(x - left, y - top)) {
            SetFocus(*it);
            return;
        }
    }
}

bool TDDLGDialog::SetFocus(TDDLGElement* element) {
    auto lock = LockTree();
    std::vector<TDDLGElement*> list;
    CollectFocusable(list);
    // Null clears the focus; an element that cannot take it is refused, and nothing changes.
    if (element && std::find(list.begin(), list.end(), element) == list.end()) return false;
    TDDLGElement* old = Focus();
    if (old && old != element) old->SetFocused(false);
    focus = element;
    if (element) element->SetFocused(true);
    return true;
}

void TDDLGDialog::FocusNext(bool backward) {
    auto lock = LockTree();
    std::vector<TDDLGElement*> list;
    CollectFocusable(list);
    if (list.empty()) return;
    const int count = int(list.size());
    const auto it = std::find(list.begin(), list.end(), Focus());
    // Without a focus, forward starts at the first control and backward at the last (-1 + 1 = 0,
    // and 0 + count - 1). With 3 controls, backward from index 0 gives 2.
    int index = it == list.end() ? (backward ? 0 : -1) : int(it - list.begin());
    index = (index + (backward ? count - 1 : 1)) % count;
    SetFocus(list[size_t(index)]);
}
