// `grab_texture`: scales a buffer's area into a screen texture, in place.
#pragma once
#include "timeline/command.h"

struct _tTexture;

class cZELTgrab_texture : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    _tBuffer* buffer = nullptr;
    _tTexture* texture = nullptr;  // the collector's
};
