// Page controls: a row of tabs over one page at a time. The tab sheets are containers; the
// page control owns them in its own page list and passes the active page its input.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/container.h"
#include "gui/guifont.h"

class TDDLGTabSheet : public TDDLGElementContainer {
public:
    using ActivateCallback = std::function<void(TDDLGTabSheet& sheet)>;
    // Whether the page may be left.
    using LeaveCallback = std::function<bool(TDDLGTabSheet& sheet)>;

    explicit TDDLGTabSheet(std::string_view elementName) : TDDLGElementContainer(elementName) { kind = 8; }

    void SetTabCaption(std::string_view text);
    void SetTabColor(u8 r, u8 g, u8 b);
    // A disabled tab cannot be chosen with the pointer.
    void SetEnabled(bool on);
    const std::string& TabCaption() const { return tabCaption; }
    bool Enabled() const { return enabled; }
    // As laid out by the page control; width 0 when the tab does not fit.
    int TabX() const { return tabX; }
    int TabWidth() const { return tabWidth; }

    ActivateCallback onActivate;
    LeaveCallback onLeave;

private:
    friend class TDDLGPageControl;
    std::string tabCaption;
    u8 tabRed = 255, tabGreen = 255, tabBlue = 255;
    bool enabled = true;
    int tabX = 0, tabWidth = 0;
};

class TDDLGPageControl : public TDDLGElement {
public:
    using ChangeCallback = std::function<void(TDDLGPageControl& control, int index)>;
    // Asked before the user changes to page index.
    using PermissionCallback = std::function<bool(TDDLGPageControl& control, int index)>;

    explicit TDDLGPageControl(std::string_view elementName);

    // The first page added becomes the active one. Returns the page, null when not added.
    TDDLGTabSheet* AddPage(std::unique_ptr<TDDLGTabSheet> page);
    // Makes the page active without asking (0 for an invalid index), then calls the page's
    // activation callback and the change callback.
    int SelectPage(int index);
    // What a press on a tab does: asks the permission callback and the current page's leave
    // callback, then selects. 1 when the page was changed.
    int RequestPage(int index);
    int IndexOf(const TDDLGElement* page) const;
    int PageCount() const { return int(pages.size()); }
    TDDLGTabSheet* Page(int index) const;
    TDDLGTabSheet* ActivePage() const { return active; }
    int ActiveIndex() const { return activeIndex; }
    void SetTabFont(const _tGUIFont* font);  // not owned
    void SetBorder(int width);
    int Border() const { return border; }
    int TabAreaHeight() const { return tabAreaHeight; }
    // Tabs shown, from the left.
    int TabsFitting() const { return tabsFit; }

    ChangeCallback onChange;
    PermissionCallback permission;

    void Notify(int code, TDDLGElement* sender) override;
    void Draw(int x, int y) override;
    void DrawUpdate(int x, int y) override;
    // A button-0 press on a tab asks for that page, other pointer events go to the active
    // page; Left and Right ask for the next page while focused.
    int Input(const _tDDLGEvent& event, int eventClass) override;
    void SetRect(int newX0, int newY0, int newX1, int newY1) override;
    void CollectFocusable(std::vector<TDDLGElement*>& list) override;
    void CollectTabOrder(std::vector<TDDLGElement*>& list) override;

private:
    std::vector<std::unique_ptr<TDDLGTabSheet>> pages;
    TDDLGTabSheet* active = nullptr;
    int activeIndex = -1;
    const _tGUIFont* tabFont = nullptr;
    int tabAreaHeight = 0;
    int border = 1;
    int tabsFit = 0;
    bool pageCaptured = false;  // the active page holds the input
    bool pageRestore = false;   // the active page is to be drawn on a restored background

    // Places the tabs left to right and fits the pages below them.
    void Layout();
    void DropPageCapture();
};
