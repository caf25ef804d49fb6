// The dialog's element tree: the base of every element, with its rectangle relative to the
// parent, and the operations containers and controls override.
#pragma once
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/logbook.h"
#include "gui/events.h"
#include "gui/guipicture.h"

class TDDLGElement;

class TDDLGRoot {
public:
    explicit TDDLGRoot(std::string_view elementName) : name(elementName) {}
    virtual ~TDDLGRoot() = default;
    TDDLGRoot(const TDDLGRoot&) = delete;
    TDDLGRoot& operator=(const TDDLGRoot&) = delete;

    TDDLGElement* Parent() const { return parent; }
    int Kind() const { return kind; }
    const std::string& Name() const { return name; }

protected:
    TDDLGElement* parent = nullptr;
    int kind = 1;
    std::string name;
};

class TDDLGElement : public TDDLGRoot {
public:
    explicit TDDLGElement(std::string_view elementName) : TDDLGRoot(elementName) { kind = 2; }

    virtual void SetParent(TDDLGElement* newParent) { parent = newParent; }
    virtual void Notify(int code, TDDLGElement* sender);
    // The picture to draw on: the dialog's target, asked for up the tree.
    virtual _tGUIPicture* DrawingTarget();
    // Draws the element completely; (x, y) is the parent's origin on the target.
    virtual void Draw(int x, int y);
    // Draws what was asked to be redrawn: the whole element for controls, the queued
    // children for containers.
    virtual void DrawUpdate(int x, int y) { Draw(x, y); }
    // Event coordinates are relative to the parent's origin. 0 when consumed, else the class.
    virtual int Input(const _tDDLGEvent& event, int eventClass);
    virtual void SetRect(int newX0, int newY0, int newX1, int newY1);
    void SetPosSize(int x, int y, int width, int height) { SetRect(x, y, x + width - 1, y + height - 1); }
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
    // Puts the background back under rect (own coordinates); the dialog owns the background,
    // everyone else asks the parent.
    virtual void RestoreBackground(const _tGUIRect& rect);

    // Keyboard focus: elements that take it, in tree order.
    virtual bool CanFocus() const { return focusable; }
    virtual void CollectFocusable(std::vector<TDDLGElement*>& list);
    // Every element that would take the focus if enabled and shown, in the same order:
    // where a focus that went away stood.
    virtual void CollectTabOrder(std::vector<TDDLGElement*>& list);
    void SetFocused(bool on);
    bool Focused() const { return focused; }

    _tGUIRect Rect() const { return {x0, y0, x1, y1}; }
    // The rectangle on the target, given the parent's origin.
    _tGUIRect ScreenRect(int x, int y) const { return Rect().Offset(x, y); }

protected:
    // Asks the parent to redraw this element (1002 on a restored background, else 1001).
    void Redraw(bool restoreBackground);
    void CaptureInput();
    void ReleaseInput();
    // A visible frame around a focused element.
    void DrawFocus(_tGUIPicture& target, int x, int y) const;

    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool focusable = false;
    bool focused = false;
};

// Appends to one of the element lists; a failed allocation is logged with message (which
// takes the list's new size in bytes) and leaves the list as it was.
template <class T, class V>
bool DDLGAppend(std::vector<T>& list, V&& value, const char* message) {
    try {
        list.push_back(std::forward<V>(value));
        return true;
    } catch (const std::bad_alloc&) {
        LogWrite(message, int((list.size() + 1) * sizeof(T)));
        return false;
    }
}
