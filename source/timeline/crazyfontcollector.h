// The `crazyfont` collector: fonts described by "fonts\NAME.dsc" and cut from their
// picture. A font without a description file uses the defaults and the picture of its name.
#pragma once
#include "timeline/collector.h"

struct _tFont;

class cZELTcrazyfontcollector : public cZELTdatacollector {
public:
    cZELTcrazyfontcollector() : cZELTdatacollector("crazyfont") {}
    ~cZELTcrazyfontcollector() override;
    void FreeItem(_tCollectorItem& item) override;
    int LoadItem(_tCollectorItem& item) override;
    int RestoreItem(_tCollectorItem& item) override;
};

// The demo's crazyfont collector, created and added when it has none; null when it cannot be had.
cZELTdatacollector* ObtainFontCollector(cZELTdemo* demo);
