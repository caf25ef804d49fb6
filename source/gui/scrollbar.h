// Scroll bars: a value between minimum and maximum shown as a thumb on a track, dragged with
// the pointer. A listener (a list or text viewer) follows the value.
#pragma once
#include <functional>

#include "gui/element.h"

class TDDLGScrollBar : public TDDLGElement {
public:
    enum Orientation { kVertical = 0, kHorizontal = 1 };
    using ChangeCallback = std::function<void(TDDLGScrollBar& bar)>;

    explicit TDDLGScrollBar(std::string_view elementName);
    // Tells the listener it goes (1007).
    ~TDDLGScrollBar() override;

    void SetOrientation(int newOrientation);
    // Ignored below 1 (0 returned).
    int SetPageSize(int size);
    // Clamped to the range. A change redraws, tells the listener (1006) and calls back.
    void SetValue(int newValue);
    int Value() const { return value; }
    // Ignored when minimum > maximum (0 returned); the value is clamped into the new range.
    int SetRange(int newMinimum, int newMaximum);
    int Minimum() const { return minimum; }
    int Maximum() const { return maximum; }
    int PageSize() const { return pageSize; }
    void SetBorder(int width);
    void SetListener(TDDLGElement* element) { listener = element; }
    TDDLGElement* Listener() const { return listener; }
    void SetOnChange(ChangeCallback callback) { onChange = std::move(callback); }
    bool Dragging() const { return dragging; }

    // The track runs along the bar inside the border; the thumb's length shows the page
    // against the whole range.
    int TrackLength() const;
    int TrackWidth() const;
    int ThumbLength() const;
    int ThumbPosition() const;
    // The value for a pointer at `along` pixels from the bar's start edge, the thumb's
    // middle taken there.
    int ValueAt(int along) const;

    void Notify(int code, TDDLGElement* sender) override;
    void Draw(int x, int y) override;
    // A button-0 press on the track starts dragging; moves drag; the release ends it. The
    // wheel scrolls the listener, or steps the value when there is none.
    int Input(const _tDDLGEvent& event, int eventClass) override;

private:
    int minimum = 0, maximum = 100, value = 0, pageSize = 1;
    int orientation = kVertical;
    bool dragging = false;
    int border = 1;
    TDDLGElement* listener = nullptr;
    ChangeCallback onChange;

    int Along(const _tDDLGEvent& event) const { return orientation == kVertical ? event.y - y0 : event.x - x0; }
};

// What a list or text viewer keeps of the scroll bar that moves it: the bar follows the
// element's range, and either side going away is told to the other.
class TDDLGScrollLink {
public:
    explicit TDDLGScrollLink(TDDLGElement* element) : owner(element) {}
    ~TDDLGScrollLink() { Attach(nullptr); }
    TDDLGScrollLink(const TDDLGScrollLink&) = delete;
    TDDLGScrollLink& operator=(const TDDLGScrollLink&) = delete;

    void Attach(TDDLGScrollBar* newBar);
    TDDLGScrollBar* Bar() const { return bar; }
    // The bar shows value within 0..last, page units at a time.
    void Follow(int last, int page, int value);
    // For the owner's notifications: true when the bar moved to *value (1006); a bar that
    // goes (1007) is forgotten.
    bool Moved(int code, TDDLGElement* sender, int* value);

private:
    TDDLGElement* owner;
    TDDLGScrollBar* bar = nullptr;
};
