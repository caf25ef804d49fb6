// Text viewers: word wrapping, mixed fonts and scrolling by the pixel row.
#include <gtest/gtest.h>

#include "gui/dialog.h"
#include "gui/scrollbar.h"
#include "gui/textviewer.h"
#include "guitest.h"

using guitest::Screen;

namespace {

struct GuiTextViewer : ::testing::Test {
    Screen screen{100, 100};
    std::unique_ptr<_tGUIFont> small = guitest::BlockFont(5, 4);
    std::unique_ptr<_tGUIFont> large = guitest::BlockFont(8, 6);
    TDDLGDialog dialog{"dlg"};
    TDDLGTextViewer* viewer = nullptr;

    void SetUp() override {
        dialog.Open(&screen.picture);
        viewer = dialog.Add(std::make_unique<TDDLGTextViewer>("info"));
        viewer->SetRect(10, 10, 51, 31);  // inner 40 x 20: ten small characters a line
        viewer->SetFont(1, large.get());
        viewer->SetFont(0, small.get());
    }
    // Each line as its pieces' texts with their x, "|" between lines.
    std::string Layout() const {
        std::string out;
        for (const _tDDLGTextLine& line : viewer->Lines()) {
            if (!out.empty()) out += "|";
            for (const _tDDLGTextPiece& piece : line.pieces)
                out += piece.text + "@" + std::to_string(piece.x) + " ";
        }
        return out;
    }
};

TEST_F(GuiTextViewer, WordsWrapAndLongWordsBreak) {
    struct Case {
        const char* text;
        const char* layout;
    };
    const Case cases[] = {
        {"aaa bbb ccc", "aaa@0 bbb@16 |ccc@0 "},
        {"aaaa bbbbb", "aaaa@0 bbbbb@20 "},                 // exactly 40
        {"aaaa bbbbbb", "aaaa@0 |bbbbbb@0 "},
        {"abcdefghijklmnopqrstuvw", "abcdefghij@0 |klmnopqrst@0 |uvw@0 "},
        {"xx abcdefghijklmnopqrstuvw", "xx@0 abcdefg@12 |hijklmnopq@0 |rstuvw@0 "},
        {"one\ntwo", "one@0 |two@0 "},
        {"aaaaaaaaaa bb", "aaaaaaaaaa@0 |bb@0 "},  // the space at the edge is dropped
        {"", ""},
    };
    for (const Case& c : cases) {
        viewer->Clear();
        viewer->AppendText(c.text);
        EXPECT_EQ(Layout(), c.layout) << c.text;
    }
}

TEST_F(GuiTextViewer, AppendsContinueTheLineAndRewrapOnResize) {
    viewer->AppendText("aaa ");
    viewer->AppendText("bbb");
    EXPECT_EQ(Layout(), "aaa@0 bbb@16 ");
    viewer->NewLine();
    viewer->AppendText("cc");
    EXPECT_EQ(Layout(), "aaa@0 bbb@16 |cc@0 ");
    viewer->SetRect(10, 10, 37, 31);  // inner 26
    EXPECT_EQ(Layout(), "aaa@0 |bbb@0 |cc@0 ");
    viewer->SetRect(10, 10, 9, 31);  // no width: a character a line, nothing lost
    EXPECT_EQ(Layout(), "a@0 |a@0 |a@0 |b@0 |b@0 |b@0 |c@0 |c@0 ");
}

TEST_F(GuiTextViewer, LineHeightIsTheTallestFont) {
    viewer->AppendText("ab ");
    viewer->UseFont(1);
    viewer->AppendText("CD");
    viewer->NewLine();
    viewer->NewLine();
    viewer->UseFont(0);
    viewer->AppendText("e");
    const auto& lines = viewer->Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].height, 8);
    EXPECT_EQ(lines[1].height, 8);  // empty: the font current when it began
    EXPECT_TRUE(lines[1].pieces.empty());
    EXPECT_EQ(lines[2].y, 16);
    EXPECT_EQ(lines[2].height, 5);
    EXPECT_EQ(viewer->TotalHeight(), 21);
    // The small text sits on the bottom of the tall line.
    dialog.RequestShow();
    dialog.Update();
    EXPECT_EQ(screen.At(11, 13), GUIColor(kGUIWell));
    EXPECT_EQ(screen.At(11, 14), u16(GUIColor(kGUIWell) + 0x7BEF));
    EXPECT_EQ(screen.At(23, 11), u16(GUIColor(kGUIWell) + 0x7BEF));
}

TEST_F(GuiTextViewer, ScrollsByThePixelRow) {
    auto* bar = dialog.Add(std::make_unique<TDDLGScrollBar>("info_sb"));
    bar->SetRect(52, 10, 61, 31);
    viewer->AttachScrollBar(bar);
    for (const char* line : {"aa", "bb", "cc", "dd", "ee", "ff"}) {
        viewer->AppendText(line);
        viewer->NewLine();
    }
    // Seven lines of 5 (the last empty) in a height of 20.
    EXPECT_EQ(viewer->TotalHeight(), 35);
    EXPECT_EQ(bar->Maximum(), 15);
    EXPECT_EQ(bar->PageSize(), 20);
    bar->SetValue(7);
    EXPECT_EQ(viewer->FirstPixel(), 7);
    dialog.RequestShow();
    dialog.Update();
    // Line "bb" (rows 5..9) shows its last three rows at the top; "ee" is cut after two.
    const u16 text = u16(GUIColor(kGUIWell) + 0x7BEF);
    EXPECT_EQ(screen.At(11, 11), text);
    EXPECT_EQ(screen.At(11, 13), text);
    EXPECT_EQ(screen.At(11, 14), text);  // "cc" begins
    EXPECT_EQ(screen.At(11, 30), text);
    EXPECT_EQ(screen.At(11, 31), GUIColor(224, 224, 224));  // the lowered bevel
    EXPECT_EQ(screen.At(11, 32), 0);  // below the viewer nothing is drawn
    viewer->SetFirstPixel(100);
    EXPECT_EQ(viewer->FirstPixel(), 15);
    EXPECT_EQ(bar->Value(), 15);
    viewer->Clear();
    EXPECT_EQ(bar->Maximum(), 0);
    EXPECT_EQ(viewer->FirstPixel(), 0);
}

// The wheel anywhere over the viewer, and the keys while it has the focus, scroll it: a line
// is the font's height, a page the inner height less a line.
TEST_F(GuiTextViewer, WheelAndKeysScroll) {
    for (int i = 0; i < 20; i++) {
        viewer->AppendText("line");
        viewer->NewLine();
    }
    ASSERT_EQ(viewer->TotalHeight(), 105);  // 21 lines of 5 in 20: up to 85
    dialog.RequestShow();
    dialog.Update();
    EXPECT_EQ(dialog.Input(guitest::Wheel(30, 20, -2), kDDLGPointerEvents), 0);
    EXPECT_EQ(viewer->FirstPixel(), 30);
    const _tDDLGEvent down = guitest::Key(kDDLGKeyDown, kDDLGScanDown);
    EXPECT_EQ(dialog.Input(down, kDDLGKeyEvents), kDDLGKeyEvents) << "not focused";
    ASSERT_TRUE(dialog.SetFocus(viewer));
    struct Step {
        int key, firstPixel;
    } steps[] = {{kDDLGScanDown, 35}, {kDDLGScanPageDown, 50}, {kDDLGScanEnd, 85}, {kDDLGScanDown, 85},
                 {kDDLGScanUp, 80},   {kDDLGScanPageUp, 65},   {kDDLGScanHome, 0}};
    for (const Step& step : steps) {
        EXPECT_EQ(dialog.Input(guitest::Key(kDDLGKeyDown, step.key), kDDLGKeyEvents), 0) << step.key;
        EXPECT_EQ(viewer->FirstPixel(), step.firstPixel) << step.key;
    }
}

}  // namespace
