// A sequence plays its pipelines over a window of demo time, mapped onto a relative range.
#pragma once
#include <vector>

class cZELTdemo;
class cZELTpipeline;

class cZELTsequence {
public:
    explicit cZELTsequence(cZELTdemo* owner) : demo(owner) {}
    virtual ~cZELTsequence() = default;
    cZELTsequence(const cZELTsequence&) = delete;
    cZELTsequence& operator=(const cZELTsequence&) = delete;

    // One frame at demo time t; 0 when a pipeline failed (after its log line).
    int Run(float t);

    cZELTdemo* demo;
    int active = 0;
    std::vector<cZELTpipeline*> pipelines;  // not owned; a pipeline may play in several
    float start = 0, end = 0, length = 0;
    float relativeStart = 0, relativeEnd = 0, relativeLength = 0;
};
