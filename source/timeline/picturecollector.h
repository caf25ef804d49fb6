// The `picture` collector: bitmaps in the screen's pixel format at the screen window's size,
// read from "pictures\NAME.PCX".
#pragma once
#include "timeline/collector.h"

struct _tBitmap;

class cZELTpicturecollector : public cZELTdatacollector {
public:
    cZELTpicturecollector() : cZELTdatacollector("picture") {}
    ~cZELTpicturecollector() override;
    void FreeItem(_tCollectorItem& item) override;
    int LoadItem(_tCollectorItem& item) override;
    int RestoreItem(_tCollectorItem& item) override;
};

// The bitmap of the named picture through the demo's picture collector (created and added
// when the demo has none); null when it cannot be had.
_tBitmap* GetDemoPicture(cZELTdemo* demo, const char* name);
