// The simple controls: labels, buttons and check boxes, on a common base holding what they
// share (font, caption, colour and border width).
#pragma once
#include <functional>
#include <string>

#include "gui/element.h"
#include "gui/guifont.h"

class TDDLGControl : public TDDLGElement {
public:
    explicit TDDLGControl(std::string_view elementName) : TDDLGElement(elementName) {}

    // Every change of look redraws the control on a restored background.
    virtual void SetFont(const _tGUIFont* newFont);  // not owned
    void SetCaption(std::string_view text);
    void SetColor(u8 r, u8 g, u8 b);
    virtual void SetBorder(int width);
    const _tGUIFont* Font() const { return font; }
    const std::string& Caption() const { return caption; }
    int Border() const { return border; }

protected:
    // The colour's text table, built for this drawing; half as bright when dimmed.
    _tGUITextColor TextColor(bool dimmed = false) const;

    const _tGUIFont* font = nullptr;
    std::string caption;
    u8 red = 255, green = 255, blue = 255;
    int border = 0;
};

class TDDLGLabel : public TDDLGControl {
public:
    enum Alignment { kLeft = 0, kCentred = 1, kRight = 2 };

    explicit TDDLGLabel(std::string_view elementName) : TDDLGControl(elementName) { kind = 4; }
    void SetAlignment(int newAlignment);
    // Where the caption starts, in the parent's coordinates.
    int TextX() const;
    void Draw(int x, int y) override;

private:
    int alignment = kLeft;
};

class TDDLGButton : public TDDLGControl {
public:
    using ClickCallback = std::function<void(TDDLGButton& button)>;

    explicit TDDLGButton(std::string_view elementName);
    void SetPressed(bool on);
    // Disabling a pressed button lets go of it.
    void SetEnabled(bool on);
    bool Pressed() const { return pressed; }
    bool Enabled() const { return enabled; }
    // When not 0 and the parent is a dialog, a click stores the value there and hides it.
    void SetCloseResult(int value) { closeResult = value; }
    void SetOnClick(ClickCallback callback) { onClick = std::move(callback); }

    bool CanFocus() const override { return focusable && enabled; }
    void Notify(int code, TDDLGElement* sender) override;
    void Draw(int x, int y) override;
    // Button 0 presses and releases; Return or Space press it while focused.
    int Input(const _tDDLGEvent& event, int eventClass) override;

private:
    bool pressed = false;
    bool enabled = true;
    int closeResult = 0;
    ClickCallback onClick;

    void Click();
};

class TDDLGCheckbox : public TDDLGControl {
public:
    using ChangeCallback = std::function<void(TDDLGCheckbox& box)>;

    explicit TDDLGCheckbox(std::string_view elementName);
    // Calls the change callback when the state changes.
    void SetChecked(bool on);
    bool Checked() const { return checked; }
    void SetEnabled(bool on);
    bool Enabled() const { return enabled; }
    void SetOnChange(ChangeCallback callback) { onChange = std::move(callback); }
    // The box is as wide as the control is high, at its left edge.
    int BoxSize() const { return Height(); }

    bool CanFocus() const override { return focusable && enabled; }
    void Draw(int x, int y) override;
    // A button-0 press on the box or its caption toggles it, and Space while focused.
    int Input(const _tDDLGEvent& event, int eventClass) override;

private:
    bool checked = false;
    bool enabled = true;
    ChangeCallback onChange;
};
