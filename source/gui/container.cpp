/*
 * Manages a container's children: it owns them, sends them input with the capture holder first,
 * and queues redraws in two parallel lists under a mutex. Draw and DrawUpdate take those lists
 * whole by swapping them out. Children are drawn and hit-tested in their own coordinates, which
 * are the container's shifted by its x0, y0.
 */
#include "gui/container.h"

#include <algorithm>

// Redraw requests from elements that are not children are ignored; capture goes only to a child,
// and only the holder can release it.
void TDDLGElementContainer::Notify(int code, TDDLGElement* sender) {
    switch (code) {
    case kDDLGRedraw:
    case kDDLGRedrawClean:
        if (QueueRedraw(sender, code == kDDLGRedrawClean)) Redraw(false);
        break;
    case kDDLGCapture:
        if (IndexOf(sender) >= 0) {
            captured = sender;
            CaptureInput();
        }
        break;
    case kDDLGRelease:
        if (sender && captured == sender) {
            captured = nullptr;
            ReleaseInput();
        }
        break;
    case kDDLGCancelPress:
        DropCapture();
        break;
    default:
        break;
    }
}

int TDDLGElementContainer::IndexOf(const TDDLGElement* child) const {
    for (size_t i = 0; i < children.size(); i++)
        if (children[i].get() == child) return int(i);
    return -1;
}

// restoreBack and redrawElements stay the same length, index for index: the flag is appended first
// and taken back if the element append fails. A queued child's flag is only ever raised, so one
// restoring request wins over later plain ones.
bool TDDLGElementContainer::QueueRedraw(TDDLGElement* child, bool restoreBackground) {
    if (!child || IndexOf(child) < 0) return false;
    std::lock_guard<std::mutex> lock(busy);
    auto it = std::find(redrawElements.begin(), redrawElements.end(), child);
    if (it != redrawElements.end()) {
        if (restoreBackground) restoreBack[size_t(it - redrawElements.begin())] = 1;
        return true;
    }
    if (!DDLGAppend(restoreBack, u8(restoreBackground), "Reallocating %i bytes for restoreback list failed!"))
        return false;
    if (!DDLGAppend(redrawElements, child, "Reallocating %i bytes for redrawelements list failed!")) {
        restoreBack.pop_back();
        return false;
    }
    return true;
}

std::vector<std::pair<TDDLGElement*, bool>> TDDLGElementContainer::PendingRedraws() const {
    std::lock_guard<std::mutex> lock(busy);
    std::vector<std::pair<TDDLGElement*, bool>> list;
    for (size_t i = 0; i < redrawElements.size(); i++) list.emplace_back(redrawElements[i], restoreBack[i] != 0);
    return list;
}

// The swap hands the lists to the caller and leaves the caller's vectors, empty in Draw and
// DrawUpdate, in their place, so requests queued while drawing wait for the next round.
void TDDLGElementContainer::TakeRedrawList(std::vector<TDDLGElement*>& elements, std::vector<u8>& restore) {
    std::lock_guard<std::mutex> lock(busy);
    elements.swap(redrawElements);
    restore.swap(restoreBack);
}

// Where children overlap, the one added earliest wins.
TDDLGElement* TDDLGElementContainer::ChildAt(int x, int y) const {
    for (const auto& child : children)
        if (child->Rect().Contains(x, y)) return child.get();
    return nullptr;
}

// A new child is queued with background restore, and the container then asks for a plain redraw of
// itself.
TDDLGElement* TDDLGElementContainer::AddChild(std::unique_ptr<TDDLGElement> child) {
    if (!child) return nullptr;
    if (IndexOf(child.get()) >= 0) return child.release();  // already ours: owned once
    TDDLGElement* added = child.get();
    if (!DDLGAppend(children, std::move(child), "Reallocating %i bytes for elements list faileD!")) return nullptr;
    added->SetParent(this);
    QueueRedraw(added, true);
    Redraw(false);
    return added;
}

// The redraw lists are emptied before the children are destroyed, so they never hold pointers to
// freed elements.
void TDDLGElementContainer::RemoveAll() {
    {
        std::lock_guard<std::mutex> lock(busy);
        redrawElements.clear();
        restoreBack.clear();
    }
    if (captured) {
        captured = nullptr;
        ReleaseInput();
    }
    children.clear();
    Redraw(true);
}

TDDLGElement* TDDLGElementContainer::Child(int index) const {
    return index >= 0 && index < int(children.size()) ? children[size_t(index)].get() : nullptr;
}

// The capture is cleared before the holder is told, so the holder's reaction finds nothing
// captured.
void TDDLGElementContainer::DropCapture() {
    TDDLGElement* holder = captured;
    captured = nullptr;
    if (holder) holder->Notify(kDDLGCancelPress, this);
}

void TDDLGElementContainer::Draw(int x, int y) {
    std::vector<TDDLGElement*> elements;
    std::vector<u8> restore;
    // The queue is taken and dropped, because a full draw covers every child.
    TakeRedrawList(elements, restore);
    RestoreBackground({0, 0, Width() - 1, Height() - 1});
    for (const auto& child : children) child->Draw(x + x0, y + y0);
}

void TDDLGElementContainer::DrawUpdate(int x, int y) {
    std::vector<TDDLGElement*> elements;
    std::vector<u8> restore;
    TakeRedrawList(elements, restore);
    for (size_t i = 0; i < elements.size(); i++) {
        TDDLGElement* child = elements[i];
        // Children removed since they were queued are skipped.
        if (IndexOf(child) < 0) continue;
        if (restore[i]) {
            RestoreBackground(child->Rect());
            child->Draw(x + x0, y + y0);
        } else {
            child->DrawUpdate(x + x0, y + y0);
        }
    }
}

// Returns 0 once any child consumes the event. The holder gets it first; pointer events then go
// only to the child under the point, and other events go to each child in order, never offering
// the holder the event twice.
int TDDLGElementContainer::Input(const _tDDLGEvent& event, int eventClass) {
    _tDDLGEvent local = event;
    local.x -= x0;
    local.y -= y0;
    TDDLGElement* holder = captured;
    if (holder && holder->Input(local, eventClass) == 0) return 0;
    if (eventClass == kDDLGPointerEvents) {
        TDDLGElement* child = ChildAt(local.x, local.y);
        if (child && child != holder && child->Input(local, eventClass) == 0) return 0;
    } else {
        for (size_t i = 0; i < children.size(); i++) {
            TDDLGElement* child = children[i].get();
            if (child != holder && child->Input(local, eventClass) == 0) return 0;
        }
    }
    return Unconsumed(local, eventClass);
}

void TDDLGElementContainer::CollectFocusable(std::vector<TDDLGElement*>& list) {
    // The container comes before its children, and FocusAt relies on that order.
    TDDLGElement::CollectFocusable(list);
    for (const auto& child : children) child->CollectFocusable(list);
}

void TDDLGElementContainer::CollectTabOrder(std::vector<TDDLGElement*>& list) {
    TDDLGElement::CollectTabOrder(list);
    for (const auto& child : children) child->CollectTabOrder(list);
}
