/*
 * Keeps appended text as runs, each holding the font slot and colour current when it was added,
 * and wraps them into lines of positioned pieces that fit the inner width. New runs are laid out
 * onto the last line as they arrive; Reflow rebuilds every line from the runs when the font or the
 * width changes. Changed then stacks the lines, limits the pixel scroll position firstPixel and
 * passes the range to the linked scroll bar, which moves the view back through Notify. Draw paints
 * only the lines inside the inner rectangle.
 */
#include "gui/textviewer.h"

#include <algorithm>


// An index outside the slots is ignored. The font also becomes current for later appends, and all
// text is wrapped again because piece widths change.
void TDDLGTextViewer::SetFont(int index, const _tGUIFont* font) {
    if (index < 0 || index >= kFontSlots) return;
    fonts[size_t(index)] = font;
    currentFont = index;
    Reflow();
}

void TDDLGTextViewer::UseFont(int index) {
    if (index >= 0 && index < kFontSlots) currentFont = index;
}

void TDDLGTextViewer::SetColor(u8 r, u8 g, u8 b) {
    red = r;
    green = g;
    blue = b;
}

void TDDLGTextViewer::SetBorder(int width) {
    border = std::max(0, width);
    Reflow();
}

void TDDLGTextViewer::AttachScrollBar(TDDLGScrollBar* bar) {
    scrollLink.Attach(bar);
    Changed();
}

// Resets the scroll position too, so new text starts at the top.
void TDDLGTextViewer::Clear() {
    raw.clear();
    lines.clear();
    cursorX = 0;
    firstPixel = 0;
    Changed();
}

// The run captures the current font and colour now, so a later SetColor leaves it unchanged. If
// the copy or the append fails, the text is dropped after a log line and nothing is laid out.
void TDDLGTextViewer::AppendText(std::string_view text) {
    Run run;
    run.font = currentFont;
    run.r = red;
    run.g = green;
    run.b = blue;
    try {
        run.text = text;
    } catch (const std::bad_alloc&) {
        LogWrite("Reallocating %i bytes for text failed!", int(text.size()));
        return;
    }
    if (!DDLGAppend(raw, std::move(run), "Reallocating %i bytes for text failed!")) return;
    LayOut(raw.back());
    Changed();
}

void TDDLGTextViewer::NewLine() {
    Run run;
    run.font = currentFont;
    run.newLine = true;
    if (!DDLGAppend(raw, std::move(run), "Reallocating %i bytes for new line failed!")) return;
    LayOut(raw.back());
    Changed();
}

// A line's height starts from its font, or 0 when that slot holds none. cursorX is reset only once
// the line is really added.
bool TDDLGTextViewer::StartLine(int fontIndex) {
    const _tGUIFont* font = fonts[size_t(fontIndex)];
    _tDDLGTextLine line;
    line.height = font ? font->height : 0;
    if (!DDLGAppend(lines, std::move(line), "Reallocating %i bytes for new line failed!")) return false;
    cursorX = 0;
    return true;
}

// The first piece on a line replaces the height StartLine gave it; later pieces only raise it. For
// example, a 16-pixel line receiving a 30-pixel piece becomes 30 high.
void TDDLGTextViewer::AddPiece(std::string_view text, int width, const Run& run) {
    if (lines.empty() && !StartLine(run.font)) return;
    _tDDLGTextLine& line = lines.back();
    const _tGUIFont* font = fonts[size_t(run.font)];
    line.height = line.pieces.empty() ? font->height : std::max(line.height, font->height);
    _tDDLGTextPiece piece{cursorX, width, font, std::string(text), run.r, run.g, run.b};
    if (DDLGAppend(line.pieces, std::move(piece), "Reallocating %i bytes for text failed!")) cursorX += width;
}

// Runs whose font slot is empty are skipped; carriage returns are dropped.
void TDDLGTextViewer::LayOut(const Run& run) {
    if (run.newLine) {
        StartLine(run.font);
        return;
    }
    const _tGUIFont* font = fonts[size_t(run.font)];
    if (!font) return;
    const std::string_view text = run.text;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            if (!StartLine(run.font)) return;
            i++;
        } else if (c == '\r') {
            i++;
        } else if (c == ' ') {
            // A space that would pass the edge breaks the line and is not shown; a line
            // never begins with one the wrapping left over.
            const int width = GUITextWidth(font, " ");
            if (lines.empty() && !StartLine(run.font)) return;
            if (cursorX + width > InnerWidth()) {
                if (!StartLine(run.font)) return;
            } else {
                cursorX += width;
            }
            i++;
        } else {
            // A word runs up to the next space or line break. In "ab cd", i = 0 finds end = 2, so
            // "ab" is placed.
            const size_t end = text.find_first_of(" \n\r", i);
            const size_t length = (end == std::string_view::npos ? text.size() : end) - i;
            PlaceWord(text.substr(i, length), run);
            i += length;
        }
    }
}

void TDDLGTextViewer::PlaceWord(std::string_view word, const Run& run) {
    const _tGUIFont* font = fonts[size_t(run.font)];
    const int limit = InnerWidth();
    int width = GUITextWidth(font, word);
    if (lines.empty() && !StartLine(run.font)) return;
    // A word that overruns a partly filled line moves to a new one only if it fits a whole line.
    // With limit 100 and cursorX 60, a 50-wide word moves down, but a 150-wide one is split
    // starting at 60.
    if (cursorX > 0 && cursorX + width > limit && width <= limit && !StartLine(run.font)) return;
    while (!word.empty()) {
        if (cursorX + width <= limit) {
            AddPiece(word, width, run);
            return;
        }
        // Longer than the line: as many characters as still fit, at least one on a line.
        size_t count = 0;
        int taken = 0;
        while (count < word.size()) {
            const int next = GUITextWidth(font, word.substr(count, 1));
            if (cursorX + taken + next > limit) break;
            taken += next;
            count++;
        }
        // When nothing fits after the cursor, the word restarts on a new line. At a line's start
        // one character is placed even if it overruns, so the loop always advances.
        if (count == 0) {
            if (cursorX > 0) {
                if (!StartLine(run.font)) return;
                continue;
            }
            count = 1;
            taken = GUITextWidth(font, word.substr(0, 1));
        }
        AddPiece(word.substr(0, count), taken, run);
        word.remove_prefix(count);
        // Keeps the rest's width so the fit test above does not measure it again.
        width -= taken;
        if (!word.empty() && !StartLine(run.font)) return;
    }
}

void TDDLGTextViewer::Reflow() {
    lines.clear();
    cursorX = 0;
    for (const Run& run : raw) LayOut(run);
    Changed();
}

int TDDLGTextViewer::TotalHeight() const { return lines.empty() ? 0 : lines.back().y + lines.back().height; }

// Lines of 20, 20 and 30 pixels get y = 0, 20 and 40, a total of 70. With an inner height of 50,
// scrolling stops at row 20.
void TDDLGTextViewer::Changed() {
    int y = 0;
    for (_tDDLGTextLine& line : lines) {
        line.y = y;
        y += line.height;
    }
    const int last = std::max(0, TotalHeight() - InnerHeight());
    firstPixel = std::min(firstPixel, last);
    scrollLink.Follow(last, InnerHeight(), firstPixel);
    Redraw(true);
}

// Only a real change redraws, and only partly. The scroll bar is moved to match, while Notify
// carries the bar's moves the other way.
void TDDLGTextViewer::SetFirstPixel(int row) {
    row = std::clamp(row, 0, std::max(0, TotalHeight() - InnerHeight()));
    if (row == firstPixel) return;
    firstPixel = row;
    Redraw(false);
    if (TDDLGScrollBar* bar = scrollLink.Bar()) bar->SetValue(firstPixel);
}

// Wrapping depends only on the width, so a height change just limits the scroll position again.
void TDDLGTextViewer::SetRect(int newX0, int newY0, int newX1, int newY1) {
    const int oldWidth = Width();
    TDDLGElement::SetRect(newX0, newY0, newX1, newY1);
    if (Width() != oldWidth)
        Reflow();
    else
        Changed();
}

void TDDLGTextViewer::Notify(int code, TDDLGElement* sender) {
    int value = 0;
    if (scrollLink.Moved(code, sender, &value)) SetFirstPixel(value);
}

void TDDLGTextViewer::Draw(int x, int y) {
    _tGUIPicture* target = DrawingTarget();
    if (!target) return;
    const _tGUIRect r = ScreenRect(x, y);
    const _tGUIRect inner = r.Inset(border);
    GUIWell(*target, r, r, border);
    _tGUITextColor color;
    u32 built = 0xFFFFFFFF;  // the colour the table holds
    for (const _tDDLGTextLine& line : lines) {
        const int top = inner.y0 + line.y - firstPixel;
        if (top + line.height <= inner.y0) continue;
        if (top > inner.y1) break;
        for (const _tDDLGTextPiece& piece : line.pieces) {
            // The start value 0xFFFFFFFF matches no 24-bit colour, so the first piece always
            // builds the table. Later pieces rebuild it only when their colour differs.
            const u32 rgb = u32(piece.r) << 16 | u32(piece.g) << 8 | piece.b;
            if (rgb != built) {
                color.Build(piece.r, piece.g, piece.b);
                built = rgb;
            }
            // Pieces are bottom-aligned on their line, so smaller fonts share the baseline of the
            // tallest.
            DrawGUIText(*target, inner, inner.x0 + piece.x, top + line.height - piece.font->height, piece.font,
                        piece.text, color);
        }
    }
    DrawFocus(*target, x, y);
}

// At least one pixel, so scrolling always moves.
int TDDLGTextViewer::LineStep() const {
    const _tGUIFont* font = fonts[size_t(currentFont)];
    return std::max(1, font ? font->height : 1);
}

int TDDLGTextViewer::Input(const _tDDLGEvent& event, int eventClass) {
    if (eventClass == kDDLGPointerEvents && event.kind == kDDLGWheel) {
        // The wheel scrolls even without focus. A positive notch count moves the view up by
        // kDDLGWheelRows lines per notch.
        SetFirstPixel(firstPixel - event.wheel * kDDLGWheelRows * LineStep());
        return 0;
    }
    if (eventClass != kDDLGKeyEvents || event.kind != kDDLGKeyDown || !focused) return eventClass;
    // A page is the inner height less one line but at least one line, so one line stays in view
    // across the jump. A return of 0 consumes the key; other keys pass on.
    const int page = std::max(LineStep(), InnerHeight() - LineStep());
    switch (event.key) {
    case kDDLGScanUp: SetFirstPixel(firstPixel - LineStep()); break;
    case kDDLGScanDown: SetFirstPixel(firstPixel + LineStep()); break;
    case kDDLGScanPageUp: SetFirstPixel(firstPixel - page); break;
    case kDDLGScanPageDown: SetFirstPixel(firstPixel + page); break;
    case kDDLGScanHome: SetFirstPixel(0); break;
    case kDDLGScanEnd: SetFirstPixel(TotalHeight()); break;
    default: return eventClass;
    }
    return 0;
}
