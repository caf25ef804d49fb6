// `picture`: draws a picture of the picture collector into a buffer, at a position that may
// move over time.
#pragma once
#include "timeline/command.h"

struct _tBitmap;

class cZELTpicture : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    _tBuffer* buffer = nullptr;
    _tBitmap* bitmap = nullptr;  // the collector's
    std::unique_ptr<cView3Di_position> position;  // x, y
};
