// The `3DS` collector: 3D animations loaded by name (see Load3DAnimation).
#pragma once
#include "engine3d/engine3d.h"
#include "timeline/collector.h"

class c3Dfile;

class cZELT3DScollector : public cZELTdatacollector {
public:
    cZELT3DScollector() : cZELTdatacollector("3DS") {}
    ~cZELT3DScollector() override;
    void FreeItem(_tCollectorItem& item) override;
    int LoadItem(_tCollectorItem& item) override;
    int RestoreItem(_tCollectorItem& item) override;
};

// The named animation through the demo's `3DS` collector (created and added when the demo has
// none); null when it cannot be had.
c3Dfile* GetDemoAnimation(cZELTdemo* demo, const char* name);
// Whether the named animation is being loaded right now: asking for it again from inside its
// own load would go round for ever.
bool IsDemoAnimationLoading(const cZELTdemo* demo, const char* name);
// One reference less to the scene of the demo's `3DS` collector.
void ReleaseDemoAnimation(cZELTdemo* demo, const c3Dfile* scene);
// What a scene load of the demo finds by name: the scenes of its `3DS` collector and the
// textures of its `texture` collector, a missing texture noted in its missing textures.
_t3Dopener DemoOpener(cZELTdemo* demo);
