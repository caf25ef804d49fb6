// Keyframe tracks: every animated quantity is one of these. A track is filled with AddKey in
// ascending time order, finished with Prepare, then evaluated at any time; the result is
// left in the object for its owner to read.
#pragma once
#include <memory>
#include <vector>

#include "base/types.h"

// Track modes.
enum : i32 {
    kModeHold = 0,
    kModeLoop = 1,
    kModeRepeat = 2,
};

class cView3Dinterpolator {
public:
    virtual ~cView3Dinterpolator() = default;
    virtual void Clear() {}
    virtual void Prepare() {}
    virtual void Evaluate(float) {}
    virtual std::unique_ptr<cView3Dinterpolator> Clone() const;

    i32 mode = kModeHold;
};

// A copy of a track of the same class (Clone keeps the class), or null.
template <typename Track>
std::unique_ptr<Track> CloneTrack(const std::unique_ptr<Track>& track) {
    if (!track) return nullptr;
    return std::unique_ptr<Track>(static_cast<Track*>(track->Clone().release()));
}

// A vector of n floats; used alone it is a constant.
class cView3Di_position : public cView3Dinterpolator {
public:
    explicit cView3Di_position(i32 n);
    void Evaluate(float time) override;
    std::unique_ptr<cView3Dinterpolator> Clone() const override;

    i32 n;
    std::vector<float> values;  // the current value
    i32 clampMax = 0;
    i32 clampMin = 0;
    float maxValue = 1.0f;
    float minValue = 0.0f;

protected:
    void CopySettings(cView3Di_position& to) const;
    void ApplyClamp();
};

struct _tSplineKey {
    float time;
    std::vector<float> values;
    std::vector<float> inTangent;
    std::vector<float> outTangent;
    float tension;
    float continuity;
    float bias;
    float easeFrom;
    float easeTo;
};

// Kochanek-Bartels spline over float vectors.
class cView3Di_kbsplines : public cView3Di_position {
public:
    explicit cView3Di_kbsplines(i32 n) : cView3Di_position(n) {}
    void Clear() override;
    void Prepare() override;
    void Evaluate(float time) override;
    std::unique_ptr<cView3Dinterpolator> Clone() const override;
    int AddKey(float time, const float* values, float tension, float continuity, float bias,
               float easeFrom, float easeTo);

    std::vector<_tSplineKey> keys;
};

struct _tLinearKey {
    float time;
    float span;  // time to the next key
    std::vector<float> values;
    std::vector<float> delta;  // next values minus these
};

class cView3Di_linear : public cView3Di_position {
public:
    explicit cView3Di_linear(i32 n) : cView3Di_position(n) {}
    void Clear() override;
    void Prepare() override;
    void Evaluate(float time) override;
    std::unique_ptr<cView3Dinterpolator> Clone() const override;
    int AddKey(float time, const float* values);

    std::vector<_tLinearKey> keys;

protected:
    void EvaluateProfile(float time, bool smooth);
    void CopyKeys(cView3Di_linear& to) const;
};

// Linear with a smoothstep profile inside each segment.
class cView3Di_softy : public cView3Di_linear {
public:
    explicit cView3Di_softy(i32 n) : cView3Di_linear(n) {}
    void Evaluate(float time) override;
    std::unique_ptr<cView3Dinterpolator> Clone() const override;
};

struct _tStepKey {
    float time;
    i32 value;
};

// Integer steps: the value of the last key at or before the time.
class cView3Di_enum : public cView3Dinterpolator {
public:
    void Clear() override;
    void Evaluate(float time) override;
    std::unique_ptr<cView3Dinterpolator> Clone() const override;
    int AddKey(float time, i32 value);

    std::vector<_tStepKey> keys;
    i32 value = 0;
};

struct _tQuat {
    float w, x, y, z;
};

struct _tAngleAxis {
    float angle, x, y, z;
};

// What both kinds of rotation track leave for their owner: the current rotation and its
// 4x4 matrix (row by row).
class cView3Di_rotation : public cView3Dinterpolator {
public:
    cView3Di_rotation();

    float matrix[16];
    _tQuat rotation = {1, 0, 0, 0};

protected:
    void UpdateMatrix();
};

struct _tRotSplineKey {
    float time;
    _tQuat absolute;
    _tAngleAxis relative;  // the rotation from the previous key, as given
    _tAngleAxis working;
    _tAngleAxis inTangent;
    _tAngleAxis outTangent;
    float tension;
    float continuity;
    float bias;
    float easeFrom;
    float easeTo;
    float inWeight;
    float outWeight;
};

class cView3Di_kbsplines_quat : public cView3Di_rotation {
public:
    void Clear() override;
    void Prepare() override;
    void Evaluate(float time) override;
    std::unique_ptr<cView3Dinterpolator> Clone() const override;
    // values: angle (radians), axis x, y, z.
    int AddKey(float time, const float* values, float tension, float continuity, float bias,
               float easeFrom, float easeTo);

    std::vector<_tRotSplineKey> keys;
};

struct _tLinearRotKey {
    float time;
    _tQuat absolute;
    _tQuat relativeQuat;
    _tAngleAxis relative;  // as given
};

class cView3Di_linear_quat : public cView3Di_rotation {
public:
    void Clear() override;
    void Evaluate(float time) override;
    std::unique_ptr<cView3Dinterpolator> Clone() const override;
    int AddKey(float time, const float* values);

    std::vector<_tLinearRotKey> keys;

protected:
    void EvaluateProfile(float time, bool smooth);
    void CopyKeys(cView3Di_linear_quat& to) const;
};

class cView3Di_softy_quat : public cView3Di_linear_quat {
public:
    void Evaluate(float time) override;
    std::unique_ptr<cView3Dinterpolator> Clone() const override;
};
