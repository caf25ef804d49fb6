#include "gui/authoroverlay.h"

#include <algorithm>

#include "gui/container.h"
#include "gui/controls.h"
#include "gui/dialog.h"

namespace {
constexpr int kMargin = 4;
}

TAuthorOverlay::TAuthorOverlay() : root(std::make_unique<TDDLGDialog>("authoroverlay")) {
    panel = root->Add(std::make_unique<TDDLGElementContainer>("authoroverlay_panel"));
}

TAuthorOverlay::~TAuthorOverlay() = default;

bool TAuthorOverlay::Load(int screenHeight) {
    _tGUIFont base;
    if (!LoadDialogFont(base)) return false;
    // About 30 lines on the screen, never below a readable size.
    return ScaleGUIFont(base, std::max(10, screenHeight / 30), font);
}

void TAuthorOverlay::Draw(_tGUIPicture& target, const std::vector<_tOverlayLine>& lines) {
    if (!target.Is16() || !font.height || lines.empty()) return;
    root->Open(&target);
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
    panel->SetPosSize(kMargin, kMargin, width + 2 * kMargin, int(lines.size()) * font.height + kMargin);
    panel->Draw(0, 0);
}
