/*
 * Implements a scroll bar whose value stays within minimum..maximum and whose thumb length shows
 * the page size against the whole range. A listener, set through TDDLGScrollLink, is notified when
 * the value changes and when the bar is destroyed; the link keeps the bar in step with its owner's
 * range, page and value and reports the bar's moves back. A press inside the track starts a drag
 * under input capture that maps the pointer to a value until button 0 comes up.
 */
#include "gui/scrollbar.h"

#include <algorithm>

TDDLGScrollBar::TDDLGScrollBar(std::string_view elementName) : TDDLGElement(elementName) { focusable = true; }

TDDLGScrollBar::~TDDLGScrollBar() {
    // The listener's link sees kDDLGScrollGone and drops its pointer to the bar.
    if (listener) listener->Notify(kDDLGScrollGone, this);
}

void TDDLGScrollBar::SetOrientation(int newOrientation) {
    // Any value but kHorizontal gives a vertical bar.
    orientation = newOrientation == kHorizontal ? kHorizontal : kVertical;
    Redraw(true);
}

int TDDLGScrollBar::SetPageSize(int size) {
    // A page size of at least 1 keeps the divisor in ThumbLength positive, since maximum is never
    // below minimum.
    if (size < 1) return 0;
    pageSize = size;
    Redraw(false);
    return 1;
}

void TDDLGScrollBar::SetValue(int newValue) {
    // An unchanged value after clamping notifies no one.
    newValue = std::clamp(newValue, minimum, maximum);
    if (newValue == value) return;
    value = newValue;
    Redraw(false);
    if (listener) listener->Notify(kDDLGScrollChanged, this);
    if (onChange) onChange(*this);
}

int TDDLGScrollBar::SetRange(int newMinimum, int newMaximum) {
    if (newMinimum > newMaximum) return 0;
    minimum = newMinimum;
    maximum = newMaximum;
    Redraw(false);
    // Moves the current value into the new range, notifying only if it had to change.
    SetValue(value);
    return 1;
}

void TDDLGScrollBar::SetBorder(int width) {
    border = std::max(0, width);
    Redraw(true);
}

int TDDLGScrollBar::TrackLength() const { return std::max(0, (orientation == kVertical ? Height() : Width()) - 2 * border); }

int TDDLGScrollBar::TrackWidth() const { return std::max(0, (orientation == kVertical ? Width() : Height()) - 2 * border); }

int TDDLGScrollBar::ThumbLength() const {
    const long long track = TrackLength();
    // Thumb length is track * page / (page + range): a 200-pixel track, page 4 and range 0..6 give
    // 200 * 4 / 10 = 80, then at least half the track width and at most the whole track.
    const long long length = track * pageSize / ((long long)pageSize + maximum - minimum);
    return int(std::min(track, std::max<long long>(length, TrackWidth() / 2)));
}

int TDDLGScrollBar::ThumbPosition() const {
    if (maximum == minimum) return 0;
    // Linear in the value: at maximum the thumb ends at the end of the track.
    return int((long long)(TrackLength() - ThumbLength()) * ((long long)value - minimum) / ((long long)maximum - minimum));
}

int TDDLGScrollBar::ValueAt(int along) const {
    const long long span = TrackLength() - ThumbLength();
    if (span <= 0 || maximum == minimum) return minimum;
    // The pointer is taken as the thumb's centre, measured from the start of the track inside the
    // border.
    const long long offset = std::clamp<long long>((long long)along - border - ThumbLength() / 2, 0, span);
    const long long range = (long long)maximum - minimum;
    // Rounds offset * range / span to the nearest value: span 120, range 6 and offset 50 give (600
    // + 120) / 240 = 3.
    return int(minimum + (offset * range * 2 + span) / (span * 2));
}

void TDDLGScrollBar::Notify(int code, TDDLGElement*) {
    // Ends a drag without a button release.
    if (code == kDDLGCancelPress) dragging = false;
}

void TDDLGScrollBar::Draw(int x, int y) {
    _tGUIPicture* target = DrawingTarget();
    if (!target) return;
    const _tGUIRect r = ScreenRect(x, y);
    GUIWell(*target, r, r, border);
    const int start = ThumbPosition(), length = ThumbLength();
    if (length > 0) {
        const _tGUIRect inner = r.Inset(border);
        const _tGUIRect thumb = orientation == kVertical
                                    ? _tGUIRect{inner.x0, inner.y0 + start, inner.x1, inner.y0 + start + length - 1}
                                    : _tGUIRect{inner.x0 + start, inner.y0, inner.x0 + start + length - 1, inner.y1};
        // Bevel width is an eighth of the thumb's smaller side, at least 1.
        const int bevel = std::max(1, std::min(length, TrackWidth()) / 8);
        GUIFillRect(*target, inner, thumb.Inset(bevel), GUIColor(kGUIThumb));
        GUIBevel(*target, inner, thumb, bevel, true);
    }
    DrawFocus(*target, x, y);
}

int TDDLGScrollBar::Input(const _tDDLGEvent& event, int eventClass) {
    if (eventClass == kDDLGKeyEvents) {
        if (event.kind != kDDLGKeyDown || !focused) return eventClass;
        // Up and Down move a vertical bar, Left and Right a horizontal one.
        const bool back = event.key == (orientation == kVertical ? kDDLGScanUp : kDDLGScanLeft);
        const bool forth = event.key == (orientation == kVertical ? kDDLGScanDown : kDDLGScanRight);
        if (!back && !forth) return eventClass;
        SetValue(value + (forth ? 1 : -1));
        return 0;
    }
    if (eventClass != kDDLGPointerEvents) return eventClass;
    if (event.kind == kDDLGWheel && !dragging) {
        // A bar that moves a list or text viewer scrolls it as the wheel over it would; a
        // slider takes one step per notch, up to the right.
        if (listener) return listener->Input(event, eventClass);
        SetValue(value + (orientation == kVertical ? -event.wheel : event.wheel));
        return 0;
    }
    if (event.kind == kDDLGButtonDown && event.button == 0 && !dragging &&
        Rect().Inset(border).Contains(event.x, event.y)) {
        dragging = true;
        CaptureInput();
        // The value jumps to the pointer at once, before any move.
        SetValue(ValueAt(Along(event)));
        return 0;
    }
    // While dragging, every pointer event is consumed until button 0 comes up.
    if (!dragging) return eventClass;
    if (event.kind == kDDLGMove) {
        SetValue(ValueAt(Along(event)));
    } else if (event.kind == kDDLGButtonUp && event.button == 0) {
        dragging = false;
        ReleaseInput();
    }
    return 0;
}

void TDDLGScrollLink::Attach(TDDLGScrollBar* newBar) {
    // The old bar stops notifying this owner before the new one is linked.
    if (bar && bar != newBar) bar->SetListener(nullptr);
    bar = newBar;
    if (bar) bar->SetListener(owner);
}

void TDDLGScrollLink::Follow(int last, int page, int value) {
    if (!bar) return;
    // The range is set before the value, so the value is clamped into the new range.
    bar->SetRange(0, last);
    bar->SetPageSize(std::max(1, page));
    bar->SetValue(value);
}

bool TDDLGScrollLink::Moved(int code, TDDLGElement* sender, int* value) {
    if (!bar || sender != bar) return false;
    // A vanishing bar is unlinked and reported as no move.
    if (code == kDDLGScrollGone) bar = nullptr;
    if (code != kDDLGScrollChanged) return false;
    *value = bar->Value();
    return true;
}
