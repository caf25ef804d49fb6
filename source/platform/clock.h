// The tick source: seconds as a double. The real one reads a steady clock that is 0 when
// the program starts; the fixed-step one gives frame k the time k * den / num, so headless
// runs and tests are exactly repeatable.
#pragma once

namespace platform {

class TickSource {
public:
    virtual ~TickSource() = default;
    virtual double Seconds() = 0;
};

class SteadyTicks final : public TickSource {
public:
    double Seconds() override;
};

class FixedStepTicks final : public TickSource {
public:
    FixedStepTicks(long num, long den) : num_(num), den_(den) {}
    double Seconds() override { return double(frame_) * double(den_) / double(num_); }
    void NextFrame() { frame_++; }
    long Frame() const { return frame_; }
    long Num() const { return num_; }
    long Den() const { return den_; }

private:
    long num_, den_;
    long frame_ = 0;
};

// The process-wide source; the steady clock unless one is installed (not owned).
void SetTickSource(TickSource* source);
double TickSeconds();

}  // namespace platform
