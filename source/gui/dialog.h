// A dialog: the root container of a tree, drawn into a target picture (the locked screen
// window). The main loop calls Update once per frame; the input thread calls Input. Both
// take the dialog's tree lock, so the elements' state is never read while it changes.
#pragma once
#include <functional>
#include <mutex>

#include "gui/container.h"

class TDDLGDialog : public TDDLGElementContainer {
public:
    enum State { kNone = 0, kOpened = 1, kShowRequested = 2, kHideRequested = 3, kShown = 4, kHidden = 5 };
    using Callback = std::function<void(TDDLGDialog& dialog)>;

    explicit TDDLGDialog(std::string_view elementName) : TDDLGElementContainer(elementName) { kind = 3; }
    ~TDDLGDialog() override;

    // Draws into target from now on (not owned) and covers all of it.
    void Open(_tGUIPicture* newTarget);
    void RequestShow();
    void RequestHide();
    bool IsShown() const { return state == kShown; }
    bool IsHidden() const { return state == kHidden; }
    bool IsInTransition() const { return state == kShowRequested || state == kHideRequested; }
    int DialogState() const { return state; }
    // Once per frame: shows, hides, or draws what is queued and the pointer.
    void Update();
    const _tGUIPicture& SavedBackground() const { return background; }

    _tGUIPicture* DrawingTarget() override { return target; }
    void RestoreBackground(const _tGUIRect& rect) override;
    // Only while shown: pointer events move the pointer, and a button-0 press gives the
    // focus to the control under it; Tab and Shift+Tab move the focus; other keys go to the
    // focused element, then to the input callback.
    int Input(const _tDDLGEvent& event, int eventClass) override;

    // The pointer images (not owned): a 16-bit bitmap with colour 0 transparent and an
    // optional 8-bit mask of 0 and 1. Without a bitmap no pointer is drawn.
    void SetPointer(const _tGUIPicture* bitmap, const _tGUIPicture* mask);
    int PointerX() const { return pointerX; }
    int PointerY() const { return pointerY; }

    // Set by a button closing the dialog with a result.
    void SetResult(int value) { result = value; }
    int Result() const { return result; }

    // The focused element. One that was disabled or hidden meanwhile loses the focus (and
    // its frame) to the next element in Tab order that can take it.
    TDDLGElement* Focus();
    // Moves the focus to element (null clears it); elements that cannot take it are refused.
    bool SetFocus(TDDLGElement* element);
    // The next (or previous) element that takes the focus, in tree order, wrapping round.
    void FocusNext(bool backward);

    // For changes to the tree from another thread than the input thread.
    std::unique_lock<std::recursive_mutex> LockTree() { return std::unique_lock<std::recursive_mutex>(treeLock); }

    Callback onDestroy, onShown, onHidden;

private:
    int state = kNone;
    _tGUIPicture* target = nullptr;
    _tGUIPicture background;
    const _tGUIPicture* pointerBitmap = nullptr;
    const _tGUIPicture* pointerMask = nullptr;
    int pointerX = 0, pointerY = 0;
    // What the pointer covers, put back before the next frame is drawn.
    _tGUIPicture underPointer;
    int underX = 0, underY = 0;
    int result = 0;
    TDDLGElement* focus = nullptr;
    bool shiftDown = false;
    std::recursive_mutex treeLock;

    void DrawPointer();
    // Gives the focus to the innermost element at the point that can take it.
    void FocusAt(int x, int y);
};
