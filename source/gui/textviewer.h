// Text viewers: appended text is word-wrapped into lines of pieces (each in its own font
// and colour) and scrolled by the pixel row, optionally through an attached scroll bar.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "gui/element.h"
#include "gui/guifont.h"
#include "gui/scrollbar.h"

struct _tDDLGTextPiece {
    int x = 0, width = 0;  // from the inner area's left edge
    const _tGUIFont* font = nullptr;
    std::string text;
    u8 r = 255, g = 255, b = 255;
};

struct _tDDLGTextLine {
    int y = 0;       // from the top of the text
    int height = 0;  // the tallest font on the line; an empty line the font current then
    std::vector<_tDDLGTextPiece> pieces;
};

class TDDLGTextViewer : public TDDLGElement {
public:
    static constexpr int kFontSlots = 8;

    explicit TDDLGTextViewer(std::string_view elementName) : TDDLGElement(elementName) { focusable = true; }

    // Puts a font (not owned) into a slot and writes with it from now on.
    void SetFont(int index, const _tGUIFont* font);
    // Writes with the font of a slot from now on.
    void UseFont(int index);
    // The colour of the text appended from now on.
    void SetColor(u8 r, u8 g, u8 b);
    void SetBorder(int width);
    void AttachScrollBar(TDDLGScrollBar* bar);
    TDDLGScrollBar* ScrollBar() const { return scrollLink.Bar(); }
    void Clear();
    // Words go on the current line while they fit the inner width, else on a new one; a
    // word longer than a whole line is broken where it no longer fits. '\n' starts a line.
    void AppendText(std::string_view text);
    void NewLine();

    const std::vector<_tDDLGTextLine>& Lines() const { return lines; }
    int TotalHeight() const;
    int FirstPixel() const { return firstPixel; }
    void SetFirstPixel(int row);
    _tGUIRect InnerRect() const { return Rect().Inset(border); }

    void SetRect(int newX0, int newY0, int newX1, int newY1) override;
    void Notify(int code, TDDLGElement* sender) override;
    void Draw(int x, int y) override;
    // The wheel scrolls; while focused Up and Down scroll a line, PgUp and PgDn a page,
    // Home and End to either end.
    int Input(const _tDDLGEvent& event, int eventClass) override;

private:
    // The text as appended, kept to wrap it again for another width.
    struct Run {
        int font = 0;
        u8 r = 255, g = 255, b = 255;
        bool newLine = false;
        std::string text;
    };

    std::array<const _tGUIFont*, kFontSlots> fonts{};
    int currentFont = 0;
    u8 red = 255, green = 255, blue = 255;
    int border = 1;
    int firstPixel = 0;
    std::vector<Run> raw;
    std::vector<_tDDLGTextLine> lines;
    int cursorX = 0;
    TDDLGScrollLink scrollLink{this};

    void LayOut(const Run& run);
    void PlaceWord(std::string_view word, const Run& run);
    bool StartLine(int fontIndex);
    void AddPiece(std::string_view text, int width, const Run& run);
    void Reflow();
    // The lines changed: positions, the scroll range and a redraw follow.
    void Changed();
    int InnerWidth() const { return Width() - 2 * border; }
    int InnerHeight() const { return Height() - 2 * border; }
    // A line of the font in use, for scrolling.
    int LineStep() const;
};
