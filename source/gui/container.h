// Elements holding other elements: they own their children, route input to them (the one
// holding the capture first), and keep the list of children waiting to be redrawn.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "gui/element.h"

class TDDLGElementContainer : public TDDLGElement {
public:
    // Gets the events no child consumed (coordinates relative to the container); returns
    // what Input returns.
    using InputCallback = std::function<int(TDDLGElementContainer& container, const _tDDLGEvent& event, int eventClass)>;

    explicit TDDLGElementContainer(std::string_view elementName) : TDDLGElement(elementName) {}

    void Notify(int code, TDDLGElement* sender) override;
    // Restores the own background, draws every child and empties the redraw list.
    void Draw(int x, int y) override;
    // Draws only the queued children, restoring the background first where asked.
    void DrawUpdate(int x, int y) override;
    int Input(const _tDDLGEvent& event, int eventClass) override;
    void CollectFocusable(std::vector<TDDLGElement*>& list) override;
    void CollectTabOrder(std::vector<TDDLGElement*>& list) override;

    int IndexOf(const TDDLGElement* child) const;
    // Queues a child of this container (others are ignored); a child already queued only
    // has its restore flag raised. False when nothing was queued.
    bool QueueRedraw(TDDLGElement* child, bool restoreBackground);
    // The first child whose rectangle holds the point (container coordinates).
    TDDLGElement* ChildAt(int x, int y) const;
    // Takes the child, sets its parent and queues it; a child already present is kept once.
    // Returns the child, or null when it could not be added.
    TDDLGElement* AddChild(std::unique_ptr<TDDLGElement> child);
    template <class T>
    T* Add(std::unique_ptr<T> child) {
        return static_cast<T*>(AddChild(std::move(child)));
    }
    void RemoveAll();

    int ChildCount() const { return int(children.size()); }
    TDDLGElement* Child(int index) const;
    TDDLGElement* Captured() const { return captured; }
    // Cancels the pending press of the capturing child (1005) and clears the capture.
    void DropCapture();
    void SetInputCallback(InputCallback callback) { inputCallback = std::move(callback); }
    // The redraw list as it stands: each child with its restore-background flag.
    std::vector<std::pair<TDDLGElement*, bool>> PendingRedraws() const;

protected:
    // The input callback's answer to an event no child took.
    int Unconsumed(const _tDDLGEvent& local, int eventClass) {
        return inputCallback ? inputCallback(*this, local, eventClass) : eventClass;
    }

private:
    std::vector<std::unique_ptr<TDDLGElement>> children;
    TDDLGElement* captured = nullptr;
    // Guards the redraw list: the input thread queues, the main thread draws.
    mutable std::mutex busy;
    std::vector<TDDLGElement*> redrawElements;
    std::vector<u8> restoreBack;
    InputCallback inputCallback;

    void TakeRedrawList(std::vector<TDDLGElement*>& elements, std::vector<u8>& restore);
};
