// Lists: rows of entries, one font height each, with a selected entry, optionally scrolled
// by an attached scroll bar.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls.h"
#include "gui/scrollbar.h"

class TDDLGList;
struct _tDDLGListEntry;

// Draws an entry itself: row is its place on the target, clip the list's inner area.
using TDDLGListDrawFn = std::function<void(const TDDLGList& list, _tGUIPicture& target, const _tGUIRect& row,
                                           const _tGUIRect& clip, const _tDDLGListEntry& entry, bool selected)>;

struct _tDDLGListEntry {
    std::string text;
    void* value = nullptr;  // the caller's
    TDDLGListDrawFn draw;   // empty: the text in the list's colour
};

class TDDLGList : public TDDLGControl {
public:
    using SelectCallback = std::function<void(TDDLGList& list, int index)>;
    // Return on the selected entry, or a double click on it.
    using ActivateCallback = std::function<void(TDDLGList& list, int index)>;

    explicit TDDLGList(std::string_view elementName);

    // The bar follows the list's rows from now on (range, page and value).
    void AttachScrollBar(TDDLGScrollBar* bar);
    TDDLGScrollBar* ScrollBar() const { return scrollLink.Bar(); }

    int Count() const { return int(entries.size()); }
    _tDDLGListEntry* Entry(int index) const;
    // At index 0..count; null when the index is out of range or memory is short.
    _tDDLGListEntry* Insert(int index, std::string_view text, void* value = nullptr);
    // Appends an empty entry for the caller to fill.
    _tDDLGListEntry* NewEntry();
    int Delete(int index);
    void Clear();
    int IndexOf(const _tDDLGListEntry* entry) const;
    // The entry keeps its selection across the move.
    int Move(int from, int to);
    // -1 clears the selection; other indices outside the list are ignored (0 returned). A
    // selection calls the selection callback.
    int Select(int index);
    int Selected() const { return selected; }
    void SetOnSelect(SelectCallback callback) { onSelect = std::move(callback); }
    void SetOnActivate(ActivateCallback callback) { onActivate = std::move(callback); }

    int RowHeight() const { return font ? font->height : 0; }
    _tGUIRect InnerRect() const { return Rect().Inset(border); }
    // Whole rows that fit the inner area.
    int VisibleRows() const;
    int FirstVisible() const { return firstVisible; }
    int TotalHeight() const { return Count() * RowHeight(); }
    void SetFirstVisible(int index);
    // Scrolls the selected entry into view.
    void ShowSelected();

    void SetFont(const _tGUIFont* newFont) override;
    void SetBorder(int width) override;
    void SetRect(int newX0, int newY0, int newX1, int newY1) override;
    void Notify(int code, TDDLGElement* sender) override;
    void Draw(int x, int y) override;
    // A button-0 press on a row selects it, a second one on the same row within the double
    // click time activates it; the wheel scrolls. While focused: Up, Down, PgUp, PgDn, Home
    // and End move the selection, Return activates it.
    int Input(const _tDDLGEvent& event, int eventClass) override;

private:
    std::vector<std::unique_ptr<_tDDLGListEntry>> entries;
    int firstVisible = 0;
    int selected = -1;
    SelectCallback onSelect;
    ActivateCallback onActivate;
    int lastClickIndex = -1;  // the row of the last press, for double clicks
    long long lastClickTime = 0;
    TDDLGScrollLink scrollLink{this};

    // The entries changed: the scroll range and the first row follow, and the list redraws.
    void Changed();
    int KeyInput(const _tDDLGEvent& event);
};
