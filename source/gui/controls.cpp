/*
 * Implements labels, buttons and check boxes on a shared base whose setters store a look value and
 * request a redraw on a restored background. Buttons press on a button-0 down, hold the capture
 * until release and click only when released inside. Check boxes toggle at once on the press.
 */
#include "gui/controls.h"

#include <algorithm>

#include "gui/dialog.h"

void TDDLGControl::SetFont(const _tGUIFont* newFont) {
    font = newFont;
    Redraw(true);
}

void TDDLGControl::SetCaption(std::string_view text) {
    caption = text;
    Redraw(true);
}

void TDDLGControl::SetColor(u8 r, u8 g, u8 b) {
    red = r;
    green = g;
    blue = b;
    Redraw(true);
}

void TDDLGControl::SetBorder(int width) {
    border = std::max(0, width);
    Redraw(true);
}

_tGUITextColor TDDLGControl::TextColor(bool dimmed) const {
    _tGUITextColor table;
    // A one-bit shift halves each channel: 255 becomes 127 and 200 becomes 100.
    const int shift = dimmed ? 1 : 0;
    table.Build(u8(red >> shift), u8(green >> shift), u8(blue >> shift));
    return table;
}

// ---- labels ----

void TDDLGLabel::SetAlignment(int newAlignment) {
    alignment = newAlignment;
    Redraw(true);
}

// Centred example: x0 10, x1 109 and width 40 give (10+109-40+1)/2 = 40, so the text spans 40..79;
// right-aligned gives 70. Text wider than the label starts at x0 either way.
int TDDLGLabel::TextX() const {
    const int width = GUITextWidth(font, caption);
    if (alignment == kCentred) return std::max(x0, (x0 + x1 - width + 1) / 2);
    if (alignment == kRight) return std::max(x0, x1 - width + 1);
    return x0;
}

void TDDLGLabel::Draw(int x, int y) {
    _tGUIPicture* target = DrawingTarget();
    if (!target || !font) return;
    // TextX and y0 are in the parent's coordinates, and adding x, y puts them on the screen,
    // clipped to the label.
    DrawGUIText(*target, ScreenRect(x, y), x + TextX(), y + y0, font, caption, TextColor());
}

// ---- buttons ----

TDDLGButton::TDDLGButton(std::string_view elementName) : TDDLGControl(elementName) {
    kind = 5;
    border = 1;
    focusable = true;
}

void TDDLGButton::SetPressed(bool on) {
    if (pressed == on) return;
    pressed = on;
    // Draw paints the face inside the border and the bevel over the border, so no background
    // restore is requested.
    Redraw(false);
}

void TDDLGButton::SetEnabled(bool on) {
    if (enabled == on) return;
    enabled = on;
    // Disabling mid-press drops the press and the capture, so the later release clicks nothing.
    if (!enabled && pressed) {
        pressed = false;
        ReleaseInput();
    }
    Redraw(true);
}

void TDDLGButton::Notify(int code, TDDLGElement*) {
    // This code comes from the container's DropCapture, and the press ends without a click.
    if (code == kDDLGCancelPress) SetPressed(false);
}

void TDDLGButton::Draw(int x, int y) {
    _tGUIPicture* target = DrawingTarget();
    if (!target) return;
    const _tGUIRect r = ScreenRect(x, y);
    GUIFillRect(*target, r, r.Inset(border), GUIColor(pressed ? kGUIFacePressed : kGUIFace));
    GUIBevel(*target, r, r, border, !pressed);
    if (font) {
        // A pressed caption moves one pixel right and down.
        const int shift = pressed ? 1 : 0;
        const int textX = std::max(r.x0, (r.x0 + r.x1 - GUITextWidth(font, caption) + 1) / 2) + shift;
        const int textY = (r.y0 + r.y1 - font->height + 1) / 2 + shift;
        DrawGUIText(*target, r.Inset(border), textX, textY, font, caption, TextColor(!enabled));
    }
    DrawFocus(*target, x, y);
}

int TDDLGButton::Input(const _tDDLGEvent& event, int eventClass) {
    if (eventClass == kDDLGKeyEvents) {
        if (event.kind == kDDLGKeyDown && focused && enabled &&
            (event.key == kDDLGScanReturn || event.key == kDDLGScanSpace)) {
            Click();
            return 0;
        }
        return eventClass;
    }
    if (eventClass != kDDLGPointerEvents) return eventClass;
    if (event.kind == kDDLGButtonDown && event.button == 0 && enabled && !pressed && Rect().Contains(event.x, event.y)) {
        SetPressed(true);
        CaptureInput();
        return 0;
    }
    // While pressed, the button holds the capture and consumes every pointer event; a button-0
    // release ends the press and clicks only inside the rectangle.
    if (!pressed) return eventClass;
    if (event.kind == kDDLGButtonUp && event.button == 0) {
        SetPressed(false);
        ReleaseInput();
        if (Rect().Contains(event.x, event.y)) Click();
    }
    return 0;
}

void TDDLGButton::Click() {
    if (onClick) onClick(*this);
    // The callback runs before the close result is applied, and only a direct dialog parent is
    // closed.
    if (closeResult)
        if (auto* dialog = dynamic_cast<TDDLGDialog*>(parent)) {
            dialog->SetResult(closeResult);
            dialog->RequestHide();
        }
}

// ---- check boxes ----

TDDLGCheckbox::TDDLGCheckbox(std::string_view elementName) : TDDLGControl(elementName) {
    border = 1;
    focusable = true;
}

void TDDLGCheckbox::SetChecked(bool on) {
    if (checked == on) return;
    checked = on;
    Redraw(true);  // the caption is added onto what lies beneath: start from a clean background
    if (onChange) onChange(*this);
}

void TDDLGCheckbox::SetEnabled(bool on) {
    if (enabled == on) return;
    enabled = on;
    Redraw(true);
}

void TDDLGCheckbox::Draw(int x, int y) {
    _tGUIPicture* target = DrawingTarget();
    if (!target) return;
    const _tGUIRect r = ScreenRect(x, y);
    const int size = BoxSize();
    const _tGUIRect box{r.x0, r.y0, r.x0 + size - 1, r.y1};
    GUIWell(*target, r, box, border);
    if (checked) {
        const int shift = enabled ? 0 : 1;
        // Example: a 20-pixel box is filled inset by border + 4, and a disabled box uses the
        // halved colour.
        GUIFillRect(*target, r, box.Inset(border + std::max(1, size / 5)), GUIColor(red >> shift, green >> shift, blue >> shift));
    }
    if (font) {
        const int textY = (r.y0 + r.y1 - font->height + 1) / 2;
        // The caption starts a third of the box size past the box, at least 2 pixels, which is 6
        // for a 20-pixel box.
        DrawGUIText(*target, r, r.x0 + size + std::max(2, size / 3), textY, font, caption, TextColor(!enabled));
    }
    DrawFocus(*target, x, y);
}

int TDDLGCheckbox::Input(const _tDDLGEvent& event, int eventClass) {
    // A disabled box consumes nothing, and toggling happens on the press itself without taking the
    // capture.
    if (!enabled) return eventClass;
    if (eventClass == kDDLGKeyEvents && event.kind == kDDLGKeyDown && focused && event.key == kDDLGScanSpace) {
        SetChecked(!checked);
        return 0;
    }
    if (eventClass == kDDLGPointerEvents && event.kind == kDDLGButtonDown && event.button == 0 &&
        Rect().Contains(event.x, event.y)) {
        SetChecked(!checked);
        return 0;
    }
    return eventClass;
}
