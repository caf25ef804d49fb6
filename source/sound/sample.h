// `sample`: plays a sample each time demo time enters its entry; and the collector that
// loads samples from "samples\NAME".
#pragma once
#include "platform/audio.h"
#include "timeline/collector.h"
#include "timeline/command.h"

class cZELTsamplecollector : public cZELTdatacollector {
public:
    cZELTsamplecollector() : cZELTdatacollector("sample") {}
    ~cZELTsamplecollector() override;
    int LoadItem(_tCollectorItem& item) override;
    void FreeItem(_tCollectorItem& item) override;
};

class cZELTsample : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;
    int Load(float start, float length, cScanner& scanner) override;
    void Enter() override;

    const platform::HSAMPLE* sample = nullptr;  // the collector's handle holder
    int volume = 64;
    int panning = 0;
    int frequency = 44100;
};

std::unique_ptr<cZELTcommand> NewZELTsample(cZELTdemo* demo);
