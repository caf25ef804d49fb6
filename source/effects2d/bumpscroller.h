// `bumpscroller`: a picture scrolling upwards through a bump-mapped height field lit by a
// moving light, computed at 320 x 200 in software and drawn into a buffer through a
// 16-bit grey table that fades in and out with the command.
#pragma once
#include <vector>

#include "base/types.h"
#include "timeline/command.h"

struct _tBitmap;

class cZELTbumpscroller : public cZELTcommand {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;

    explicit cZELTbumpscroller(cZELTdemo* owner);
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    // The 16-bit colours for a brightness b (256 = full).
    static void ColorTable(int brightness, u16 table[256]);
    // The brightness at rel: rising over the first second, falling over the last.
    int Brightness(float rel) const;
    // One frame at phase T: fills `work` with the output intensities (320 x 200).
    void Shade(float phase);
    // The output through the table, centred in the locked area (areaWidth x areaHeight).
    void Draw(const u16 table[256], u8* bits, int pitch, int areaWidth, int areaHeight) const;

    _tBuffer* buffer = nullptr;
    std::vector<u8> bump;  // 320 x 200
    std::vector<u8> work;  // 320 x 200: height map, then output intensities
    _tBitmap* scroller = nullptr;  // the collector's: 320 wide, any height
    _tBitmap* lightMap = nullptr;  // 256 x 256
    _tBitmap* heightMap = nullptr; // 320 x 200
    u16 colors[256] = {};
};
