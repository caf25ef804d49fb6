// The `texture` collector: textures loaded from "textures\NAME.PCX" or ".TGA", and screen
// textures declared by a key that begins with the byte 8 (see ScreenTextureKey).
#pragma once
#include "timeline/collector.h"

struct _tTexture;

class cZELTtexturecollector : public cZELTdatacollector {
public:
    // Lists the device's texture formats in the logbook.
    cZELTtexturecollector();
    ~cZELTtexturecollector() override;
    void FreeItem(_tCollectorItem& item) override;
    int LoadItem(_tCollectorItem& item) override;
    int RestoreItem(_tCollectorItem& item) override;
};

// The named texture through the demo's texture collector (created and added when the demo
// has none); null when it cannot be had.
_tTexture* GetDemoTexture(cZELTdemo* demo, const char* name);
