// The `graypicture` collector: 8-bit index bitmaps at their own size, read from
// "pictures\NAME.PCX" (height maps, light maps and scroller pictures).
#pragma once
#include "timeline/collector.h"

struct _tBitmap;

class cZELTgraypicturecollector : public cZELTdatacollector {
public:
    cZELTgraypicturecollector() : cZELTdatacollector("graypicture") {}
    ~cZELTgraypicturecollector() override;
    void FreeItem(_tCollectorItem& item) override;
    int LoadItem(_tCollectorItem& item) override;
    int RestoreItem(_tCollectorItem& item) override;
};

// The index bitmap of the named picture through the demo's graypicture collector (created
// and added when the demo has none); null when it cannot be had.
_tBitmap* GetDemoGrayPicture(cZELTdemo* demo, const char* name);
