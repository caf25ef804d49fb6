// The `scrolly` collector: scroll texts, each a row of crazyfont text items - runs of text
// in one font with their size, vertical alignment and motion of their own.
//
// A key that begins with the byte 8 is one item written in place: 8, font name, 8, text.
// Any other key names the file "texts\NAME.txt", a list of items:
//     text "FONT" "TEXT" { size 2; align bottom; velocity (0, -40); accel (0, 80); }
//     text "FONT" "MORE TEXT";
#pragma once
#include <string>
#include <vector>

#include "timeline/collector.h"

struct _tFont;

enum : int {
    kAlignTop = 0,
    kAlignCenter = 1,
    kAlignBottom = 2,
};

struct _tScrollItem {
    _tFont* font = nullptr;  // the crazyfont collector's
    std::string text;
    float size = 1.0f;  // glyph scale
    int align = kAlignCenter;
    float velocityX = 0, velocityY = 0;  // pixels per second, from when the item enters
    float accelX = 0, accelY = 0;        // pixels per second squared
};

struct _tScrollText {
    std::vector<_tScrollItem> items;
};

class cZELTscrollycollector : public cZELTdatacollector {
public:
    cZELTscrollycollector() : cZELTdatacollector("scrolly") {}
    ~cZELTscrollycollector() override;
    void FreeItem(_tCollectorItem& item) override;
    int LoadItem(_tCollectorItem& item) override;
    int RestoreItem(_tCollectorItem& item) override;
};

// The scroll text for the key through the demo's scrolly collector (created and added when
// the demo has none); null when it cannot be had.
_tScrollText* GetDemoScrollText(cZELTdemo* demo, const std::string& key);
