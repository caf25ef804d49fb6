/*
 * Puts coloured lines in a panel over a 16-bit picture. Load sizes the font to the screen, and
 * each Draw wraps the lines, rebuilds the panel's labels and draws the panel at once through a
 * dialog that is only opened on the target.
 */
#include "gui/authoroverlay.h"

#include <algorithm>

#include "gui/container.h"
#include "gui/controls.h"
#include "gui/dialog.h"

namespace {

constexpr int kMargin = 4;

// The line broken at spaces into pieces no wider than `width` where it can be.
std::vector<std::string> Wrap(const _tGUIFont& font, const std::string& text, int width) {
    std::vector<std::string> pieces{""};
    size_t at = 0;
    while (at < text.size()) {
        size_t next = text.find(' ', at + 1);
        if (next == std::string::npos) next = text.size();
        const std::string word = text.substr(at, next - at);
        if (!pieces.back().empty() && GUITextWidth(&font, pieces.back() + word) > width) {
            pieces.push_back(word.substr(word[0] == ' ' ? 1 : 0));
        } else {
            pieces.back() += word;
        }
        at = next;
    }
    return pieces;
}

}  // namespace

TAuthorOverlay::TAuthorOverlay() : root(std::make_unique<TDDLGDialog>("authoroverlay")) {
    panel = root->Add(std::make_unique<TDDLGElementContainer>("authoroverlay_panel"));
}

TAuthorOverlay::~TAuthorOverlay() = default;

// A 600-line screen gives height 20, and a 240-line one gives 10 through the floor.
bool TAuthorOverlay::Load(int screenHeight) {
    _tGUIFont base;
    if (!LoadDialogFont(base)) return false;
    // About 30 lines on the screen, never below a readable size.
    return ScaleGUIFont(base, std::max(10, screenHeight / 30), font);
}

void TAuthorOverlay::Draw(_tGUIPicture& target, const std::vector<_tOverlayLine>& textLines) {
    // A font that never loaded has height 0, so nothing is drawn.
    if (!target.Is16() || !font.height || textLines.empty()) return;
    // The wrap width leaves one margin outside the panel and one inside it on each side, four in
    // all.
    std::vector<_tOverlayLine> lines;
    for (const _tOverlayLine& line : textLines)
        for (const std::string& piece : Wrap(font, line.text, target.width - 4 * kMargin))
            lines.push_back({piece, line.r, line.g, line.b});
    root->Open(&target);
    // The labels of the previous call are destroyed before the new ones are added.
    panel->RemoveAll();
    int width = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        auto label = std::make_unique<TDDLGLabel>("authoroverlay_line");
        label->SetFont(&font);
        label->SetCaption(lines[i].text);
        label->SetColor(lines[i].r, lines[i].g, lines[i].b);
        const int textWidth = GUITextWidth(&font, lines[i].text);
        label->SetPosSize(kMargin, kMargin / 2 + int(i) * font.height, textWidth, font.height);
        width = std::max(width, textWidth);
        panel->Add(std::move(label));
    }
    // Lines start half a margin down, so adding one margin leaves half a margin under the last
    // line as well.
    panel->SetPosSize(kMargin, kMargin, width + 2 * kMargin, int(lines.size()) * font.height + kMargin);
    panel->Draw(0, 0);
}
