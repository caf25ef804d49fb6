/*
 * Evaluates keyframe tracks of float vectors, integer steps and rotations, each leaving its result
 * in the object. AddKey appends keys in time order; rotation keys also build each key's absolute
 * orientation from the previous one. Prepare derives tangents or per-segment deltas from the whole
 * key list and must run after the last AddKey. Evaluate maps a time through Locate, which clamps
 * outside the keys or, in repeat mode, wraps into the keyed span, then finds a key or a segment.
 * Clone re-adds the keys to a fresh track and calls Prepare, so derived data is rebuilt rather
 * than copied.
 */
#include "anim/interpolators.h"

#include <cmath>
#include <new>

namespace {

// Where a time falls on a keyed track.
struct Place {
    bool atKey;  // the result is key `key`'s value
    size_t key;
    // For the forward search i is always j + 1; for the backward search i is j + 1, or j itself
    // when j is the last key.
    size_t j, i;  // otherwise the segment from key j to key i
    // The fraction of the way from key j's time to key i's, filled only by the forward search; the
    // backward search leaves 0, and linear tracks work out their own fraction from t.
    float u;
    float t;  // the time after the mode's mapping
};

// Repeat mode: t -= span while t > tL, t += span while t <= t0, so t lands in (t0, tL].
// Steps literally as long as that is cheap, then by remainder, so that a far time or a tiny
// span cannot keep it looping.
bool WrapRepeat(float& t, float t0, float tL) {
    float span = tL - t0;
    // The !(span > 0) test also rejects a NaN span. On false, t is left as it was and Locate falls
    // back to clamping at the end keys.
    if (!(span > 0) || !std::isfinite(span) || !std::isfinite(t)) return false;
    // Example: t0 = 1, tL = 3, t = 7.5 gives span 2; the loop steps 7.5 → 5.5 → 3.5 → 1.5, which
    // lies in (1, 3].
    for (int n = 0; t > tL && n < 64; n++) t -= span;
    for (int n = 0; t <= t0 && n < 64; n++) t += span;
    if (t > tL || t <= t0) {
        double r = std::fmod(double(t) - t0, double(span));
        // A remainder of exactly 0 means t sits on a multiple of the span from t0, which belongs
        // at tL, not t0, because the interval is open at t0.
        if (r <= 0) r += span;
        t = float(t0 + r);
        // Rounding in float(t0 + r) can still land just outside the interval; tL is then the
        // fallback.
        if (t > tL || t <= t0) t = tL;
    }
    return true;
}

// The time mapping shared by every keyed vector and rotation track (m >= 2 keys). Splines
// and rotations search the first key not before t, linear vector tracks the last key not
// after it.
template <typename TimeOf>
Place Locate(size_t m, i32 mode, float t, TimeOf timeOf, bool searchForward) {
    float t0 = timeOf(0), tL = timeOf(m - 1);
    bool wrapped = mode == kModeRepeat && WrapRepeat(t, t0, tL);
    // A NaN time cannot be wrapped, since WrapRepeat rejects it, so it returns key 0's value.
    if (std::isnan(t)) return {true, 0, 0, 0, 0, t};
    if (!wrapped) {
        // Outside the keys, modes other than a successful repeat hold the value of the nearer end
        // key. A wrapped time can equal tL and is caught by the search below instead.
        if (t >= tL) return {true, m - 1, 0, 0, 0, t};
        if (t <= t0) return {true, 0, 0, 0, 0, t};
    }
    if (searchForward) {
        size_t i = 0;
        while (i < m - 1 && timeOf(i) < t) i++;
        // A key exactly at t is returned whole. i == 0 means no key lies before t, so there is no
        // key i - 1 to start a segment from. Example: times 0, 1, 3 and t = 2 give i = 2, j = 1, u
        // = (2 − 1) / (3 − 1) = 0.5.
        if (timeOf(i) == t || i == 0) return {true, i, 0, 0, 0, t};
        float tj = timeOf(i - 1), ti = timeOf(i);
        return {false, 0, i - 1, i, (t - tj) / (ti - tj), t};
    }
    size_t j = m - 1;
    // Scans every key, so j becomes the last key at or before t; it stays m − 1 if none is.
    for (size_t k = 0; k < m; k++)
        if (timeOf(k) <= t) j = k;
    if (timeOf(j) == t) return {true, j, 0, 0, 0, t};
    return {false, 0, j, j + 1 < m ? j + 1 : j, 0, t};
}

// Ease remaps u so that it speeds up over the first a of the segment, runs at constant speed, and
// slows down over the last b. k makes the curve reach 1 at u = 1. Example: a = b = 0.25 gives k =
// 1/1.5, and u = 0.5 maps to k·(1 − 0.25) = 0.5.
float Ease(float u, float a, float b) {
    if (a + b == 0) return u;
    // When the ease lengths overlap they are scaled to sum to 1, leaving no constant-speed part.
    if (a + b > 1) {
        float s = a + b;
        a /= s;
        b /= s;
    }
    float k = 1 / (2 - a - b);
    if (u < a) return k / a * u * u;
    if (u < 1 - b) return k * (2 * u - a);
    return 1 - k / b * (1 - u) * (1 - u);
}

// The smoothstep curve: 0 → 0, 0.5 → 0.5, 1 → 1, with zero slope at both ends.
float Smooth(float u) { return 3 * u * u - 2 * u * u * u; }

_tQuat Normalise(const _tQuat& q) {
    float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    // A zero, NaN or infinite length yields the identity rotation instead of dividing by it.
    if (!(length > 0) || !std::isfinite(length)) return {1, 0, 0, 0};
    return {q.w / length, q.x / length, q.y / length, q.z / length};
}

// rot(axis, angle): the unit quaternion (cos(angle/2), sin(angle/2) axis), normalised.
_tQuat QuatFromAngleAxis(float angle, float x, float y, float z) {
    float s = std::sin(angle / 2);
    return Normalise({std::cos(angle / 2), s * x, s * y, s * z});
}

// Hamilton product, a applied after b.
_tQuat QuatMultiply(const _tQuat& a, const _tQuat& b) {
    return {a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z),
            a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y),
            a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
            a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x)};
}

// The angle is passed apart from r, so callers can turn by a fraction of a key's angle about the
// same axis.
_tQuat Rot(const _tAngleAxis& r, float angle) { return QuatFromAngleAxis(angle, r.x, r.y, r.z); }

_tAngleAxis Scaled(const _tAngleAxis& r, float factor) { return {r.angle * factor, r.x, r.y, r.z}; }

// Rot of this gives (cos 0.5, 0, 0, 0), which Normalise makes the identity, so the tangent turns
// by nothing.
const _tAngleAxis kIdentityTangent = {1, 0, 0, 0};  // angle 1 about a zero axis
const _tAngleAxis kZeroTangent = {0, 0, 0, 0};

// Neighbours of key k for the tangents: modes 1 and 2 close the track, taking key m - 2
// before the first key and key 1 after the last.
struct Neighbours {
    // p and q are neighbour key indices; tp and tq are their times. A wrapped neighbour's time is
    // shifted by one track length so that tp < key time < tq still holds.
    size_t p, q;
    float tp, tq;
};

template <typename TimeOf>
Neighbours NeighboursOf(size_t k, size_t m, TimeOf timeOf) {
    float t0 = timeOf(0), tL = timeOf(m - 1);
    Neighbours n{k - 1, k + 1, 0, 0};
    // Always wraps at the ends; hold-mode callers only pass interior keys. Example: times 0, 1, 3
    // give, for key 0, p = 1 and tp = 1 − 3 = −2; for key 2, q = 1 and tq = 3 + 1 = 4.
    if (k == 0) {
        n.p = m - 2;
        n.tp = timeOf(m - 2) - (tL - t0);
    } else {
        n.tp = timeOf(k - 1);
    }
    if (k == m - 1) {
        n.q = 1;
        n.tq = (tL - t0) + timeOf(1);
    } else {
        n.tq = timeOf(k + 1);
    }
    return n;
}

}  // namespace

// The base track has no keys, so only the mode is copied.
std::unique_ptr<cView3Dinterpolator> cView3Dinterpolator::Clone() const {
    auto copy = std::make_unique<cView3Dinterpolator>();
    copy->mode = mode;
    return copy;
}

// ---- position ----

cView3Di_position::cView3Di_position(i32 n) : n(n > 0 ? n : 1), values(size_t(this->n), 0.0f) {}

// Max is applied before min, so if minValue > maxValue every value ends at minValue.
void cView3Di_position::ApplyClamp() {
    if (clampMax)
        for (float& v : values)
            if (v > maxValue) v = maxValue;
    if (clampMin)
        for (float& v : values)
            if (v < minValue) v = minValue;
}

// A bare position is a constant: time is ignored and only the clamp runs.
void cView3Di_position::Evaluate(float) { ApplyClamp(); }

// The current values are copied too, so a clone reads the same result before its first Evaluate; n
// is set by the clone's constructor.
void cView3Di_position::CopySettings(cView3Di_position& to) const {
    to.mode = mode;
    to.clampMax = clampMax;
    to.clampMin = clampMin;
    to.maxValue = maxValue;
    to.minValue = minValue;
    to.values = values;
}

std::unique_ptr<cView3Dinterpolator> cView3Di_position::Clone() const {
    auto copy = std::make_unique<cView3Di_position>(n);
    CopySettings(*copy);
    return copy;
}

// ---- Kochanek-Bartels vectors ----

int cView3Di_kbsplines::AddKey(float time, const float* v, float tension, float continuity, float bias,
                               float easeFrom, float easeTo) {
    // Reads n floats from v. Returns 1 when the key is stored and 0 when allocation fails.
    try {
        _tSplineKey key{time, std::vector<float>(v, v + n), std::vector<float>(size_t(n), 0.0f),
                        std::vector<float>(size_t(n), 0.0f), tension, continuity, bias, easeFrom, easeTo};
        keys.push_back(std::move(key));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void cView3Di_kbsplines::Clear() { keys.clear(); }

void cView3Di_kbsplines::Prepare() {
    size_t m = keys.size();
    // Tangents are zeroed first so that a second Prepare after more AddKey calls leaves nothing
    // stale.
    for (_tSplineKey& k : keys) {
        std::fill(k.inTangent.begin(), k.inTangent.end(), 0.0f);
        std::fill(k.outTangent.begin(), k.outTangent.end(), 0.0f);
    }
    if (m < 2) return;
    auto timeOf = [this](size_t i) { return keys[i].time; };
    size_t L = m - 1;
    // With two keys in hold mode both tangents are the chord scaled by (1 − tension); at tension 0
    // the Hermite curve is then exactly the straight line between the keys.
    if (mode == kModeHold && m == 2) {
        for (i32 c = 0; c < n; c++) {
            float d = keys[1].values[c] - keys[0].values[c];
            keys[0].outTangent[c] = (1 - keys[0].tension) * d;
            keys[1].inTangent[c] = (1 - keys[1].tension) * d;
        }
        return;
    }
    // Looping modes with two keys keep zero tangents, so the segment eases in and out like
    // smoothstep.
    if (mode != kModeHold && m == 2) return;
    if (mode == kModeHold) {
        const _tSplineKey &k0 = keys[0], &k1 = keys[1], &k2 = keys[2];
        // r0 corrects for how unevenly key 1 splits the first two segments; evenly spaced keys
        // give r0 = 0. Example: values 0, 1, 4 at times 0, 1, 2 with tension 0 give d = 4 and an
        // out tangent of 2 + 1.5·(1 − 2) = 0.5.
        float r0 = 0.25f - (k1.time - k0.time) / ((k2.time - k0.time) * 2);
        for (i32 c = 0; c < n; c++) {
            float d = k2.values[c] - k0.values[c];
            keys[0].outTangent[c] =
                (1 - k0.tension) * (0.5f * d + 1.5f * ((k1.values[c] - k0.values[c]) - 0.5f * d) + d * r0);
        }
        // Mirrors the first-key rule with the last three keys for the last key's in tangent; m ≥ 3
        // holds here because two keys returned above.
        const _tSplineKey &kl = keys[L], &kl1 = keys[L - 1], &kl2 = keys[L - 2];
        float rl = 0.25f - (kl.time - kl1.time) / ((kl.time - kl2.time) * 2);
        for (i32 c = 0; c < n; c++) {
            float d = kl.values[c] - kl2.values[c];
            keys[L].inTangent[c] =
                (1 - kl.tension) * (0.5f * d + 1.5f * ((kl.values[c] - kl1.values[c]) - 0.5f * d) + d * rl);
        }
    }
    // Hold mode already set its end tangents and computes only the interior keys; looping modes
    // compute every key using wrapped neighbours.
    size_t first = mode == kModeHold ? 1 : 0;
    size_t last = mode == kModeHold ? m - 2 : m - 1;
    for (size_t k = first; k <= last; k++) {
        Neighbours nb = NeighboursOf(k, m, timeOf);
        _tSplineKey& key = keys[k];
        const _tSplineKey &prev = keys[nb.p], &next = keys[nb.q];
        float T = key.tension, C = key.continuity, B = key.bias;
        // f and g are each side's share of the neighbour span, weighting the in and out tangents
        // by segment length; a nonzero |C| pulls both toward 1. Example: times 0, 1, 3 at key 1
        // give f = 1/3 and g = 2/3.
        float f = (key.time - nb.tp) / (nb.tq - nb.tp);
        float fin = f + std::fabs(C) * (1 - f);
        float g = (nb.tq - key.time) / (nb.tq - nb.tp);
        float fout = g + std::fabs(C) * (1 - g);
        for (i32 c = 0; c < n; c++) {
            float dq = next.values[c] - key.values[c];
            float dp = key.values[c] - prev.values[c];
            key.inTangent[c] = (dq * (1 - B) * (1 - C) * (1 - T) + dp * (1 + B) * (1 + C) * (1 - T)) * fin;
            key.outTangent[c] = (dq * (1 - B) * (1 + C) * (1 - T) + dp * (1 + B) * (1 - C) * (1 - T)) * fout;
        }
    }
}

void cView3Di_kbsplines::Evaluate(float time) {
    size_t m = keys.size();
    // With no keys the values stay as they were and are only clamped.
    if (m == 1) values = keys[0].values;
    if (m >= 2) {
        Place at = Locate(m, mode, time, [this](size_t i) { return keys[i].time; }, true);
        if (at.atKey) {
            values = keys[at.key].values;
        } else {
            const _tSplineKey &kj = keys[at.j], &ki = keys[at.i];
            float u = Ease(at.u, kj.easeFrom, ki.easeTo);
            float u2 = u * u, u3 = u2 * u;
            // Cubic Hermite basis: h0 and h1 weight the segment's end values, h2 key j's out
            // tangent and h3 key i's in tangent. Example at u = 0.5: h0 = h1 = 0.5, h2 = 0.125, h3
            // = −0.125.
            float h0 = 2 * u3 - 3 * u2 + 1, h1 = 3 * u2 - 2 * u3, h2 = u3 - 2 * u2 + u, h3 = u3 - u2;
            for (i32 c = 0; c < n; c++)
                values[c] = kj.values[c] * h0 + ki.values[c] * h1 + kj.outTangent[c] * h2 + ki.inTangent[c] * h3;
        }
    }
    ApplyClamp();
}

std::unique_ptr<cView3Dinterpolator> cView3Di_kbsplines::Clone() const {
    auto copy = std::make_unique<cView3Di_kbsplines>(n);
    CopySettings(*copy);
    for (const _tSplineKey& k : keys)
        copy->AddKey(k.time, k.values.data(), k.tension, k.continuity, k.bias, k.easeFrom, k.easeTo);
    // Tangents are recomputed from the re-added keys.
    copy->Prepare();
    return copy;
}

// ---- linear and softy vectors ----

int cView3Di_linear::AddKey(float time, const float* v) {
    try {
        // Span and delta stay zero until Prepare fills them.
        keys.push_back({time, 0.0f, std::vector<float>(v, v + n), std::vector<float>(size_t(n), 0.0f)});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void cView3Di_linear::Clear() { keys.clear(); }

void cView3Di_linear::Prepare() {
    size_t m = keys.size();
    if (m == 0) return;
    // Each key stores the step to its successor, so Evaluate needs only key j.
    for (size_t k = 0; k + 1 < m; k++) {
        keys[k].span = keys[k + 1].time - keys[k].time;
        for (i32 c = 0; c < n; c++) keys[k].delta[c] = keys[k + 1].values[c] - keys[k].values[c];
    }
    _tLinearKey& last = keys[m - 1];
    // The last key has no segment in hold mode or alone. In looping modes its segment leads back
    // to key 0 and borrows key 0's span.
    if (mode == kModeHold || m == 1) {
        last.span = 0;
        std::fill(last.delta.begin(), last.delta.end(), 0.0f);
    } else {
        last.span = keys[0].span;
        for (i32 c = 0; c < n; c++) last.delta[c] = keys[0].values[c] - last.values[c];
    }
}

void cView3Di_linear::EvaluateProfile(float time, bool smooth) {
    size_t m = keys.size();
    if (m == 1) values = keys[0].values;
    if (m >= 2) {
        Place at = Locate(m, mode, time, [this](size_t i) { return keys[i].time; }, false);
        if (at.atKey) {
            values = keys[at.key].values;
        } else {
            const _tLinearKey& kj = keys[at.j];
            // Keys sharing a time have span 0 and give u = 0, which yields key j's values.
            // Example: keys at times 1 and 3 with values 0 and 10 at t = 1.5 give u = 0.25, so 2.5
            // linear or 1.5625 smoothed.
            float u = kj.span != 0 ? (at.t - kj.time) / kj.span : 0;
            if (smooth) u = Smooth(u);
            for (i32 c = 0; c < n; c++) values[c] = kj.values[c] + kj.delta[c] * u;
        }
    }
    ApplyClamp();
}

void cView3Di_linear::Evaluate(float time) { EvaluateProfile(time, false); }
void cView3Di_softy::Evaluate(float time) { EvaluateProfile(time, true); }

void cView3Di_linear::CopyKeys(cView3Di_linear& to) const {
    CopySettings(to);
    for (const _tLinearKey& k : keys) to.AddKey(k.time, k.values.data());
    to.Prepare();
}

std::unique_ptr<cView3Dinterpolator> cView3Di_linear::Clone() const {
    auto copy = std::make_unique<cView3Di_linear>(n);
    CopyKeys(*copy);
    return copy;
}

std::unique_ptr<cView3Dinterpolator> cView3Di_softy::Clone() const {
    auto copy = std::make_unique<cView3Di_softy>(n);
    CopyKeys(*copy);
    return copy;
}

// ---- enum ----

int cView3Di_enum::AddKey(float time, i32 v) {
    try {
        keys.push_back({time, v});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void cView3Di_enum::Clear() { keys.clear(); }

// With no keys the value is left as it was.
void cView3Di_enum::Evaluate(float time) {
    if (keys.empty()) return;
    float t = time;
    float t0 = keys.front().time, tL = keys.back().time;
    // Repeat: the period is the last key's time. Far times wrap by remainder.
    if (mode == kModeRepeat && keys.size() >= 2 && tL > 0 && std::isfinite(t) && std::isfinite(tL)) {
        // First raises t to at least t0, then lowers it below tL. Example: keys at 0, 2, 4 and t =
        // 9 give 9 → 5 → 1, so key 0's value applies.
        for (int n = 0; t < t0 && n < 64; n++) t += tL;
        if (t < t0) t += float(std::ceil((double(t0) - t) / tL) * tL);
        for (int n = 0; t >= tL && n < 64; n++) t -= tL;
        if (t >= tL) t = float(std::fmod(double(t), double(tL)));
    }
    // A time before every key gives 0, not the first key's value.
    value = 0;
    // Every key is scanned, so among keys at the same time the one added last wins.
    for (const _tStepKey& k : keys)
        if (k.time <= t) value = k.value;
}

std::unique_ptr<cView3Dinterpolator> cView3Di_enum::Clone() const {
    auto copy = std::make_unique<cView3Di_enum>();
    copy->mode = mode;
    copy->value = value;
    for (const _tStepKey& k : keys) copy->AddKey(k.time, k.value);
    return copy;
}

// ---- rotations ----

cView3Di_rotation::cView3Di_rotation() {
    // Ones at indices 0, 5, 10 and 15 make the identity matrix.
    for (int i = 0; i < 16; i++) matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void cView3Di_rotation::UpdateMatrix() {
    // Scaling each component by √2 turns each 2·y·y into y·y, and likewise for the other products,
    // giving the rotation matrix of a unit quaternion. Index 1 holds 2(xy + wz), the transpose of
    // the column-vector form.
    const float s = 1.4142135f;
    float w = rotation.w * s, x = rotation.x * s, y = rotation.y * s, z = rotation.z * s;
    float m[16] = {1 - y * y - z * z, x * y + w * z,     x * z - w * y,     0,
                   x * y - w * z,     1 - x * x - z * z, y * z + w * x,     0,
                   x * z + w * y,     y * z - w * x,     1 - x * x - y * y, 0,
                   0,                 0,                 0,                 1};
    std::copy(m, m + 16, matrix);
}

int cView3Di_kbsplines_quat::AddKey(float time, const float* v, float tension, float continuity, float bias,
                                    float easeFrom, float easeTo) {
    _tAngleAxis given{v[0], v[1], v[2], v[3]};
    _tQuat relative = Rot(given, given.angle);
    // Each key's orientation is the previous key's orientation followed by its own relative turn.
    // Example: two keys each 90° about z leave the second at 180° about z. Normalise stops drift
    // from the repeated products.
    _tQuat absolute = keys.empty() ? relative : Normalise(QuatMultiply(keys.back().absolute, relative));
    try {
        keys.push_back({time, absolute, given, given, kZeroTangent, kZeroTangent, tension, continuity, bias,
                        easeFrom, easeTo, 0, 0});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void cView3Di_kbsplines_quat::Clear() { keys.clear(); }

void cView3Di_kbsplines_quat::Prepare() {
    size_t m = keys.size();
    // working, the tangents and the weights are reset so that Prepare can be run again after more
    // keys are added.
    for (_tRotSplineKey& k : keys) {
        k.working = k.relative;
        k.inTangent = k.outTangent = kZeroTangent;
        k.inWeight = k.outWeight = 0;
    }
    // Modes 1 and 2 with two keys keep the identity tangents with zero weights.
    if (m < 2 || (mode != kModeHold && m == 2)) return;
    auto timeOf = [this](size_t i) { return keys[i].time; };
    size_t L = m - 1;
    if (mode == kModeHold && m == 2) {
        _tRotSplineKey &k0 = keys[0], &k1 = keys[1];
        k0.inTangent = kIdentityTangent;
        k0.working = k1.working;
        // The out tangent is key 1's relative turn scaled by (1 − tension); key 1 gets identity
        // tangents.
        k0.outTangent = Scaled(k0.working, 1 - k0.tension);
        k1.working = kIdentityTangent;
        k1.inTangent = k0.outTangent;
        k1.outTangent = kIdentityTangent;
        return;
    }
    if (mode == kModeHold) {
        _tRotSplineKey &k0 = keys[0], &k1 = keys[1], &k2 = keys[2];
        k0.inTangent = kIdentityTangent;
        k0.working = k1.working;
        // As in the vector spline, the factor shrinks the first tangent by how far key 1 sits from
        // the middle of the first two segments.
        k0.outTangent = Scaled(k0.working, (1 - k0.tension) * (1 - (k1.time - k0.time) / ((k2.time - k0.time) * 2)));
        k0.inWeight = 1;
        k0.outWeight = 0;
    }
    size_t first = mode == kModeHold ? 1 : 0;
    size_t last = mode == kModeHold ? m - 2 : m - 1;
    for (size_t k = first; k <= last; k++) {
        Neighbours nb = NeighboursOf(k, m, timeOf);
        _tRotSplineKey& key = keys[k];
        float T = key.tension, C = key.continuity, B = key.bias;
        float f = (key.time - nb.tp) / (nb.tq - nb.tp);
        float fin = f + std::fabs(C) * (1 - f);
        float g = (nb.tq - key.time) / (nb.tq - nb.tp);
        float fout = g + std::fabs(C) * (1 - g);
        // G is the next key's relative turn, with key 1 following the last key in looping modes.
        const _tAngleAxis G = keys[k == m - 1 ? 1 : k + 1].relative;
        key.inTangent = Scaled(G, (1 + B) * (1 + C) * (1 - T) * fin);
        key.inWeight = (1 - B) * (1 - C) * (1 - T) * fin;
        key.outTangent = Scaled(key.working, (1 - B) * (1 + C) * (1 - T) * fout);
        key.outWeight = (1 + B) * (1 - C) * (1 - T) * fout;
        key.working = G;
    }
    // In hold mode the last key gets identity tangents and unit weights.
    if (mode == kModeHold) {
        _tRotSplineKey& kl = keys[L];
        kl.working = kl.inTangent = kl.outTangent = kIdentityTangent;
        kl.inWeight = kl.outWeight = 1;
    }
}

void cView3Di_kbsplines_quat::Evaluate(float time) {
    size_t m = keys.size();
    if (m == 1) rotation = keys[0].absolute;
    if (m >= 2) {
        Place at = Locate(m, mode, time, [this](size_t i) { return keys[i].time; }, true);
        if (at.atKey) {
            rotation = keys[at.key].absolute;
        } else {
            const _tRotSplineKey &kj = keys[at.j], &ki = keys[at.i];
            float u = Ease(at.u, kj.easeFrom, ki.easeTo);
            float u2 = u * u, u3 = u2 * u;
            // h0 is smoothstep, the share of key i's full relative turn. At u = 0 every factor
            // turns by 0, giving key j's orientation; at u = 1 only h0 = 1 remains, giving key j
            // followed by key i's whole turn, which is key i's orientation.
            float h0 = 3 * u2 - 2 * u3, h1 = u3 - 2 * u2 + u, h2 = u3 - u2;
            _tQuat q = QuatMultiply(kj.absolute, Rot(kj.outTangent, kj.outTangent.angle * h1));
            q = QuatMultiply(q, Rot(ki.relative, ki.relative.angle * (ki.inWeight * h2 + kj.outWeight * h1 + h0)));
            rotation = QuatMultiply(q, Rot(ki.inTangent, ki.inTangent.angle * h2));
        }
    }
    UpdateMatrix();
}

std::unique_ptr<cView3Dinterpolator> cView3Di_kbsplines_quat::Clone() const {
    auto copy = std::make_unique<cView3Di_kbsplines_quat>();
    copy->mode = mode;
    copy->rotation = rotation;
    std::copy(matrix, matrix + 16, copy->matrix);
    for (const _tRotSplineKey& k : keys) {
        // Re-adding the relative turns rebuilds every absolute orientation in the copy.
        float v[4] = {k.relative.angle, k.relative.x, k.relative.y, k.relative.z};
        copy->AddKey(k.time, v, k.tension, k.continuity, k.bias, k.easeFrom, k.easeTo);
    }
    copy->Prepare();
    return copy;
}

int cView3Di_linear_quat::AddKey(float time, const float* v) {
    _tAngleAxis given{v[0], v[1], v[2], v[3]};
    _tQuat relative = Rot(given, given.angle);
    _tQuat absolute = keys.empty() ? relative : Normalise(QuatMultiply(keys.back().absolute, relative));
    try {
        keys.push_back({time, absolute, relative, given});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void cView3Di_linear_quat::Clear() { keys.clear(); }

void cView3Di_linear_quat::EvaluateProfile(float time, bool smooth) {
    size_t m = keys.size();
    if (m == 1) rotation = keys[0].absolute;
    if (m >= 2) {
        // Uses the forward search, so at.u is the fraction of the way from key j to key i.
        Place at = Locate(m, mode, time, [this](size_t i) { return keys[i].time; }, true);
        if (at.atKey) {
            rotation = keys[at.key].absolute;
        } else {
            float u = smooth ? Smooth(at.u) : at.u;
            const _tAngleAxis& r = keys[at.i].relative;
            // Turns key j's orientation by a fraction of key i's relative angle. Example: key i's
            // turn of 90° about z at u = 0.5 gives key j's orientation turned by 45° about z.
            rotation = QuatMultiply(keys[at.j].absolute, Rot(r, r.angle * u));
        }
    }
    UpdateMatrix();
}

void cView3Di_linear_quat::Evaluate(float time) { EvaluateProfile(time, false); }
void cView3Di_softy_quat::Evaluate(float time) { EvaluateProfile(time, true); }

void cView3Di_linear_quat::CopyKeys(cView3Di_linear_quat& to) const {
    to.mode = mode;
    to.rotation = rotation;
    std::copy(matrix, matrix + 16, to.matrix);
    for (const _tLinearRotKey& k : keys) {
        float v[4] = {k.relative.angle, k.relative.x, k.relative.y, k.relative.z};
        to.AddKey(k.time, v);
    }
    to.Prepare();
}

std::unique_ptr<cView3Dinterpolator> cView3Di_linear_quat::Clone() const {
    auto copy = std::make_unique<cView3Di_linear_quat>();
    CopyKeys(*copy);
    return copy;
}

std::unique_ptr<cView3Dinterpolator> cView3Di_softy_quat::Clone() const {
    auto copy = std::make_unique<cView3Di_softy_quat>();
    CopyKeys(*copy);
    return copy;
}
