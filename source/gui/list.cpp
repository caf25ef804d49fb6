/*
 * Keeps a list control's entries as owned pointers in a vector, with the selected index and the
 * first visible row stored beside them and shifted whenever entries are inserted, deleted or
 * moved. Every change of content or geometry goes through Changed, which clamps the first visible
 * row and passes range, page size and value to the linked scroll bar. Moves of the bar come back
 * through Notify into SetFirstVisible. Draw paints rows from firstVisible down, and the key and
 * pointer paths turn input into Select calls followed by ShowSelected or the activate callback.
 */
#include "gui/list.h"

#include <algorithm>


TDDLGList::TDDLGList(std::string_view elementName) : TDDLGControl(elementName) {
    border = 1;
    focusable = true;
}

void TDDLGList::AttachScrollBar(TDDLGScrollBar* bar) {
    scrollLink.Attach(bar);
    // Changed pushes the current range, page size and first row into the new bar at once.
    Changed();
}

_tDDLGListEntry* TDDLGList::Entry(int index) const {
    // Null for any index outside 0..Count()-1, including the -1 of no selection, which Move relies
    // on.
    return index >= 0 && index < Count() ? entries[size_t(index)].get() : nullptr;
}

_tDDLGListEntry* TDDLGList::Insert(int index, std::string_view text, void* value) {
    // index may equal Count(), which appends.
    if (index < 0 || index > Count()) return nullptr;
    std::unique_ptr<_tDDLGListEntry> entry;
    try {
        entry = std::make_unique<_tDDLGListEntry>();
        entry->text = text;
    } catch (const std::bad_alloc&) {
        LogWrite("Allocating %i bytes for list entry failed!", int(sizeof(_tDDLGListEntry) + text.size()));
        return nullptr;
    }
    entry->value = value;
    _tDDLGListEntry* added = entry.get();
    // The entry is appended first and only then rotated into place, so a failed append leaves the
    // order untouched. The returned pointer stays valid because the vector holds unique_ptrs, not
    // the entries themselves.
    if (!DDLGAppend(entries, std::move(entry), "Reallocating %i bytes for entries list failed!")) return nullptr;
    // Rotating [index, end) by one brings the new last element to index: inserting at 1 into A B C
    // gives A new B C.
    std::rotate(entries.begin() + index, entries.end() - 1, entries.end());
    // The selected entry keeps its selection: selected 1 and an insert at 1 make it 2, while -1
    // stays -1 since index is never negative here.
    if (selected >= index) selected++;
    Changed();
    return added;
}

_tDDLGListEntry* TDDLGList::NewEntry() { return Insert(Count(), ""); }

int TDDLGList::Delete(int index) {
    if (index < 0 || index >= Count()) return 0;
    entries.erase(entries.begin() + index);
    // Deleting the selected entry clears the selection without calling onSelect; later selections
    // shift down by one.
    if (selected == index)
        selected = -1;
    else if (selected > index)
        selected--;
    Changed();
    return 1;
}

void TDDLGList::Clear() {
    entries.clear();
    selected = -1;
    // Emptying the list also scrolls back to the top before the bar is updated.
    firstVisible = 0;
    Changed();
}

int TDDLGList::IndexOf(const _tDDLGListEntry* entry) const {
    for (size_t i = 0; i < entries.size(); i++)
        if (entries[i].get() == entry) return int(i);
    return -1;
}

int TDDLGList::Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count()) return 0;
    // The selected entry itself is remembered and found again after the rotation; with no
    // selection Entry gives null and IndexOf gives -1 again.
    _tDDLGListEntry* keep = Entry(selected);
    // Moving 1 to 3 in A B C D rotates B..D left to give A C D B; moving 3 to 1 rotates B..D right
    // to give A D B C.
    if (from < to)
        std::rotate(entries.begin() + from, entries.begin() + from + 1, entries.begin() + to + 1);
    else
        std::rotate(entries.begin() + to, entries.begin() + from, entries.begin() + from + 1);
    selected = IndexOf(keep);
    Changed();
    return 1;
}

int TDDLGList::Select(int index) {
    // Redraw and onSelect happen even when index already is the selection.
    if (index < -1 || index >= Count()) return 0;
    selected = index;
    Redraw(false);
    if (onSelect) onSelect(*this, index);
    return 1;
}

int TDDLGList::VisibleRows() const {
    const int rowHeight = RowHeight();
    const _tGUIRect inner = InnerRect();
    // Inner height divided by row height, rounded down: y0 10, y1 59 and a font height of 12 give
    // 50 / 12 = 4 rows.
    return rowHeight > 0 && !inner.Empty() ? (inner.y1 - inner.y0 + 1) / rowHeight : 0;
}

void TDDLGList::SetFirstVisible(int index) {
    // The largest first row is the one that puts the last entry on the bottom row: 10 entries and
    // 4 visible rows clamp index to 0..6.
    index = std::clamp(index, 0, std::max(0, Count() - VisibleRows()));
    if (index == firstVisible) return;
    firstVisible = index;
    Redraw(false);
    // The bar's SetValue notifies this list back through Notify, which calls SetFirstVisible with
    // the same value and returns at the equality check above.
    if (TDDLGScrollBar* bar = scrollLink.Bar()) bar->SetValue(firstVisible);
}

void TDDLGList::ShowSelected() {
    if (selected < 0) return;
    if (selected < firstVisible) SetFirstVisible(selected);
    // With 4 visible rows and first row 2, selecting 9 scrolls to 9 - 4 + 1 = 6, putting it on the
    // bottom row.
    if (selected >= firstVisible + VisibleRows()) SetFirstVisible(selected - VisibleRows() + 1);
}

void TDDLGList::Changed() {
    // Recomputed from the current count and geometry, so deletions or a shorter count never leave
    // firstVisible past the last full page.
    const int last = std::max(0, Count() - VisibleRows());
    firstVisible = std::min(firstVisible, last);
    scrollLink.Follow(last, VisibleRows(), firstVisible);
    Redraw(false);
}

void TDDLGList::SetFont(const _tGUIFont* newFont) {
    TDDLGControl::SetFont(newFont);
    // Font, border and size all change VisibleRows, so range and first row are recomputed.
    Changed();
}

void TDDLGList::SetBorder(int width) {
    TDDLGControl::SetBorder(width);
    Changed();
}

void TDDLGList::SetRect(int newX0, int newY0, int newX1, int newY1) {
    TDDLGControl::SetRect(newX0, newY0, newX1, newY1);
    Changed();
}

void TDDLGList::Notify(int code, TDDLGElement* sender) {
    int value = 0;
    // Only a change reported by the attached bar scrolls; its kDDLGScrollGone unlinks it and
    // scrolls nothing.
    if (scrollLink.Moved(code, sender, &value)) SetFirstVisible(value);
}

void TDDLGList::Draw(int x, int y) {
    _tGUIPicture* target = DrawingTarget();
    if (!target) return;
    const _tGUIRect r = ScreenRect(x, y);
    const _tGUIRect inner = r.Inset(border);
    GUIWell(*target, r, r, border);
    const int rowHeight = RowHeight();
    const _tGUITextColor color = TextColor();
    for (int row = 0; row < VisibleRows(); row++) {
        const int index = firstVisible + row;
        const _tDDLGListEntry* entry = Entry(index);
        // Stops early when the entries do not fill all visible rows.
        if (!entry) break;
        // Row n covers rowHeight pixels from inner.y0 + n * rowHeight, ending one pixel before row
        // n + 1 begins.
        const _tGUIRect place{inner.x0, inner.y0 + row * rowHeight, inner.x1, inner.y0 + (row + 1) * rowHeight - 1};
        const bool isSelected = index == selected;
        if (isSelected) GUIFillRect(*target, inner, place, GUIColor(kGUISelection));
        if (entry->draw)
            entry->draw(*this, *target, place, inner, *entry, isSelected);
        else
            DrawGUIText(*target, inner, place.x0 + 2, place.y0, font, entry->text, color);
    }
    DrawFocus(*target, x, y);
}

int TDDLGList::KeyInput(const _tDDLGEvent& event) {
    // Returning the event class passes the event on; 0 means it was consumed.
    if (event.kind != kDDLGKeyDown || !focused) return kDDLGKeyEvents;
    if (event.key == kDDLGScanReturn || event.key == kDDLGScanPadEnter) {
        // Without an activate callback Return is not consumed.
        if (!onActivate) return kDDLGKeyEvents;
        if (selected >= 0) onActivate(*this, selected);
        return 0;
    }
    // A page step is one less than the visible rows, keeping one row of context, and is at least
    // 1.
    const int page = std::max(1, VisibleRows() - 1);
    int next;
    switch (event.key) {
    case kDDLGScanUp: next = selected - 1; break;
    case kDDLGScanDown: next = selected + 1; break;
    case kDDLGScanPageUp: next = selected - page; break;
    // With no selection PageDown picks index page - 1: 5 visible rows give page 4 and index 3.
    case kDDLGScanPageDown: next = selected < 0 ? page - 1 : selected + page; break;
    case kDDLGScanHome: next = 0; break;
    case kDDLGScanEnd: next = Count() - 1; break;
    default: return kDDLGKeyEvents;
    }
    // Clamping turns Up with no selection (-2) into 0 and steps past the end into the last index.
    next = std::clamp(next, 0, Count() - 1);
    if (Count() > 0 && next != selected) {
        Select(next);
        ShowSelected();
    }
    return 0;
}

int TDDLGList::Input(const _tDDLGEvent& event, int eventClass) {
    if (eventClass == kDDLGKeyEvents) return KeyInput(event);
    if (eventClass != kDDLGPointerEvents) return eventClass;
    if (event.kind == kDDLGWheel) {
        SetFirstVisible(firstVisible - event.wheel * kDDLGWheelRows);
        return 0;
    }
    if (event.kind != kDDLGButtonDown || event.button != 0) return eventClass;
    const _tGUIRect inner = InnerRect();
    const int rowHeight = RowHeight();
    if (rowHeight <= 0 || !inner.Contains(event.x, event.y)) return eventClass;
    const int row = (event.y - inner.y0) / rowHeight;
    if (row >= VisibleRows()) return eventClass;
    const int index = firstVisible + row;
    // A press below the last entry is consumed but selects nothing.
    if (index >= Count()) return 0;
    // Only a press on the same row as the previous press and within kDDLGDoubleClickMs of it
    // counts as the second of a double click.
    const bool second = index == lastClickIndex && event.time - lastClickTime <= kDDLGDoubleClickMs;
    Select(index);
    // A third press starts the next double click rather than ending one.
    lastClickIndex = second ? -1 : index;
    lastClickTime = event.time;
    // onActivate runs after Select, so it sees the new selection.
    if (second && onActivate) onActivate(*this, index);
    return 0;
}
