// Lines of text over the demo's picture in a dark panel, drawn with the setup dialog's font
// and toolkit: the author's time overlay and the report of a broken edit.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "gui/guifont.h"

class TDDLGDialog;
class TDDLGElementContainer;

struct _tOverlayLine {
    std::string text;
    u8 r = 255, g = 255, b = 255;
};

class TAuthorOverlay {
public:
    TAuthorOverlay();
    ~TAuthorOverlay();
    TAuthorOverlay(const TAuthorOverlay&) = delete;
    TAuthorOverlay& operator=(const TAuthorOverlay&) = delete;

    // The dialog's font at a height that suits a screen window `screenHeight` lines high;
    // false when the font cannot be read.
    bool Load(int screenHeight);
    // The lines in a panel at the top-left corner of the 16-bit picture, cut at its edges.
    void Draw(_tGUIPicture& target, const std::vector<_tOverlayLine>& lines);

    int LineHeight() const { return font.height; }

private:
    _tGUIFont font;
    std::unique_ptr<TDDLGDialog> root;
    TDDLGElementContainer* panel = nullptr;
};
