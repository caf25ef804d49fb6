/*
 * Holds a page control's tab sheets as owned children, one of them active, and lays out a row of
 * tabs above a client area every sheet shares. Sheets report caption, colour and enabled changes
 * to their parent through Notify, which lays out again; the active sheet's redraw and capture
 * requests arrive there too and are passed upward. A user's change of page goes through
 * RequestPage, which asks the permission and leave callbacks, then SelectPage, which drops any
 * capture held by the old page. Draw paints tabs, frame and then the active page; DrawUpdate
 * repaints only the active page, on a restored background after a clean redraw request.
 */
#include "gui/pagecontrol.h"

#include <algorithm>

// ---- tab sheets ----

void TDDLGTabSheet::SetTabCaption(std::string_view text) {
    tabCaption = text;
    // The parent measures the new caption and places the tabs again.
    if (parent) parent->Notify(kDDLGTabCaption, this);
}

void TDDLGTabSheet::SetTabColor(u8 r, u8 g, u8 b) {
    tabRed = r;
    tabGreen = g;
    tabBlue = b;
    if (parent) parent->Notify(kDDLGSheetChanged, this);
}

void TDDLGTabSheet::SetEnabled(bool on) {
    // Layout ignores enabled, but Draw dims the caption of a disabled tab and input refuses it.
    enabled = on;
    if (parent) parent->Notify(kDDLGSheetChanged, this);
}

// ---- page controls ----

TDDLGPageControl::TDDLGPageControl(std::string_view elementName) : TDDLGElement(elementName) {
    kind = 7;
    focusable = true;
    // With no pages yet this still sets tabAreaHeight from the border.
    Layout();
}

TDDLGTabSheet* TDDLGPageControl::AddPage(std::unique_ptr<TDDLGTabSheet> page) {
    if (!page) return nullptr;
    if (IndexOf(page.get()) >= 0) return page.release();  // already ours: owned once
    TDDLGTabSheet* added = page.get();
    if (!DDLGAppend(pages, std::move(page), "Reallocating %i bytes for elements list faileD!")) return nullptr;
    // Only the first page added becomes active, and activeIndex is then its position in the list.
    added->SetParent(this);
    if (!active) {
        active = added;
        activeIndex = int(pages.size()) - 1;
    }
    Layout();
    Redraw(true);
    return added;
}

int TDDLGPageControl::SelectPage(int index) {
    TDDLGTabSheet* page = Page(index);
    if (!page) return 0;
    // A capture held by the old page is dropped before it stops receiving input; reselecting the
    // active page keeps it.
    if (page != active) DropPageCapture();
    active = page;
    activeIndex = index;
    // SelectPage never asks permission, and its callbacks run even when page was already active.
    if (page->onActivate) page->onActivate(*page);
    if (onChange) onChange(*this, index);
    Redraw(true);
    return 1;
}

int TDDLGPageControl::RequestPage(int index) {
    TDDLGTabSheet* page = Page(index);
    // The active page and a disabled one are refused before either callback runs.
    if (!page || page == active || !page->enabled) return 0;
    if (permission && !permission(*this, index)) return 0;
    // The leave callback is asked only after permission was granted.
    if (active && active->onLeave && !active->onLeave(*active)) return 0;
    return SelectPage(index);
}

int TDDLGPageControl::IndexOf(const TDDLGElement* page) const {
    for (size_t i = 0; i < pages.size(); i++)
        if (pages[i].get() == page) return int(i);
    return -1;
}

TDDLGTabSheet* TDDLGPageControl::Page(int index) const {
    return index >= 0 && index < PageCount() ? pages[size_t(index)].get() : nullptr;
}

void TDDLGPageControl::SetTabFont(const _tGUIFont* font) {
    tabFont = font;
    Layout();
    Redraw(true);
}

void TDDLGPageControl::SetBorder(int width) {
    border = std::max(0, width);
    Layout();
    Redraw(true);
}

void TDDLGPageControl::SetRect(int newX0, int newY0, int newX1, int newY1) {
    x0 = newX0;
    y0 = newY0;
    x1 = newX1;
    y1 = newY1;
    Layout();
    Redraw(true);
}

void TDDLGPageControl::Layout() {
    // Tab strip height is the font height plus a border above and below plus 2: font 12 and border
    // 1 give 16.
    tabAreaHeight = (tabFont ? tabFont->height : 0) + 2 * border + 2;
    int x = border;
    tabsFit = 0;
    bool fitting = true;
    for (const auto& page : pages) {
        const int width = GUITextWidth(tabFont, page->tabCaption) + 2 * border;
        // Once one tab overflows, it and every later tab get width 0 even if a later one is
        // narrower, so tabsFit counts a prefix. Width 100, border 1 and tabs 40, 40, 30: the first
        // fits at 1, the second at 41, the third needs 81 + 30 = 111 > 99.
        fitting = fitting && x + width <= Width() - border;
        page->tabX = x;
        page->tabWidth = fitting ? width : 0;
        if (fitting) {
            tabsFit++;
            x += width;
        }
    }
    // Every page gets the same client rectangle, in the control's own coordinates, below the tab
    // strip and inside the border.
    for (const auto& page : pages) page->SetRect(border, tabAreaHeight + border, Width() - 1 - border, Height() - 1 - border);
}

void TDDLGPageControl::DropPageCapture() {
    if (!pageCaptured) return;
    pageCaptured = false;
    if (active) active->DropCapture();
    ReleaseInput();
}

void TDDLGPageControl::Notify(int code, TDDLGElement* sender) {
    // Redraw and capture requests count only when they come from the active page.
    const bool fromActive = sender && sender == active;
    switch (code) {
    case kDDLGRedraw:
    case kDDLGRedrawClean:
        if (fromActive) {
            // A clean redraw request sticks until the next draw, even if a plain one follows.
            pageRestore = pageRestore || code == kDDLGRedrawClean;
            Redraw(false);
        }
        break;
    case kDDLGCapture:
        if (fromActive) {
            pageCaptured = true;
            CaptureInput();
        }
        break;
    case kDDLGRelease:
        if (fromActive && pageCaptured) {
            pageCaptured = false;
            ReleaseInput();
        }
        break;
    case kDDLGCancelPress:
        // Clears the page's capture flag and tells the active page to drop its press.
        if (pageCaptured && active) {
            pageCaptured = false;
            active->DropCapture();
        }
        break;
    case kDDLGSheetChanged:
    case kDDLGTabCaption:
        // Only sheets of this control cause a new layout.
        if (IndexOf(sender) >= 0) {
            Layout();
            Redraw(true);
        }
        break;
    default:
        break;
    }
}

void TDDLGPageControl::Draw(int x, int y) {
    _tGUIPicture* target = DrawingTarget();
    if (!target) return;
    // Origin of the control on screen; pages and tabs are laid out relative to it.
    const int ox = x + x0, oy = y + y0;
    const _tGUIRect r = ScreenRect(x, y);
    // Covers the whole control, given in its own coordinates as the page rectangles are.
    RestoreBackground({0, 0, Width() - 1, Height() - 1});
    for (int i = 0; i < tabsFit; i++) {
        const TDDLGTabSheet& page = *pages[size_t(i)];
        const _tGUIRect tab{ox + page.tabX, oy, ox + page.tabX + page.tabWidth - 1, oy + tabAreaHeight - 1};
        // The active tab is filled with the face colour, the others with the pressed face colour.
        GUIFillRect(*target, r, tab.Inset(border), GUIColor(&page == active ? kGUIFace : kGUIFacePressed));
        GUIBevel(*target, r, tab, border, true);
        if (tabFont) {
            // The active tab's caption at its full colour, the others at the usual half.
            _tGUITextColor color;
            // A disabled tab's components are shifted right by one before Build, so 255 goes in as
            // 127.
            const int shift = page.enabled ? 0 : 1;
            if (&page == active)
                color.BuildFull(page.tabRed, page.tabGreen, page.tabBlue);
            else
                color.Build(u8(page.tabRed >> shift), u8(page.tabGreen >> shift), u8(page.tabBlue >> shift));
            DrawGUIText(*target, tab.Inset(border).Intersect(r), tab.x0 + border, tab.y0 + border + 1, tabFont,
                        page.tabCaption, color);
        }
    }
    // The frame around the page area below the tab strip.
    GUIBevel(*target, r, {r.x0, r.y0 + tabAreaHeight, r.x1, r.y1}, border, true);
    DrawFocus(*target, x, y);
    // This full draw already restored the background, so a pending clean redraw is settled.
    pageRestore = false;
    if (active) active->Draw(ox, oy);
}

void TDDLGPageControl::DrawUpdate(int x, int y) {
    if (!active) return;
    // After a clean redraw request the page's area is restored and fully drawn; otherwise the page
    // updates itself.
    if (pageRestore) {
        pageRestore = false;
        RestoreBackground(active->Rect());
        active->Draw(x + x0, y + y0);
    } else {
        active->DrawUpdate(x + x0, y + y0);
    }
}

int TDDLGPageControl::Input(const _tDDLGEvent& event, int eventClass) {
    // Pointer coordinates are turned into the control's own, the frame in which tabs and pages are
    // laid out.
    _tDDLGEvent local = event;
    local.x -= x0;
    local.y -= y0;
    const bool captured = pageCaptured && active;
    // While the active page holds the capture it sees every event first; whatever it does not
    // consume falls through to the tab and key handling below.
    if (captured && active->Input(local, eventClass) == 0) return 0;
    if (eventClass == kDDLGPointerEvents) {
        if (event.kind == kDDLGButtonDown && event.button == 0 && local.y >= 0 && local.y < tabAreaHeight) {
            for (int i = 0; i < tabsFit; i++) {
                const TDDLGTabSheet& page = *pages[size_t(i)];
                if (local.x >= page.tabX && local.x < page.tabX + page.tabWidth) {
                    // A press on a disabled tab is not consumed.
                    if (!page.enabled) return eventClass;
                    RequestPage(i);
                    return 0;
                }
            }
        }
        // Without a capture, pointer events reach the active page only inside its rectangle.
        if (active && !captured && active->Rect().Contains(local.x, local.y)) return active->Input(local, eventClass);
        return eventClass;
    }
    if (eventClass == kDDLGKeyEvents && focused && event.kind == kDDLGKeyDown &&
        (event.key == kDDLGScanLeft || event.key == kDDLGScanRight)) {
        const int step = event.key == kDDLGScanRight ? 1 : -1;
        // Steps to the nearest enabled page in the key's direction without wrapping; a refused
        // request tries no further page, and the key is consumed either way.
        for (int i = activeIndex + step; i >= 0 && i < PageCount(); i += step)
            if (pages[size_t(i)]->enabled) {
                RequestPage(i);
                break;
            }
        return 0;
    }
    // Keys belong to the focused control alone, which the dialog asks directly.
    return eventClass;
}

void TDDLGPageControl::CollectFocusable(std::vector<TDDLGElement*>& list) {
    TDDLGElement::CollectFocusable(list);
    // Only the active page's controls join the focus list, whereas the tab order below collects
    // from every page.
    if (active) active->CollectFocusable(list);
}

void TDDLGPageControl::CollectTabOrder(std::vector<TDDLGElement*>& list) {
    TDDLGElement::CollectTabOrder(list);
    for (const auto& page : pages) page->CollectTabOrder(list);
}
