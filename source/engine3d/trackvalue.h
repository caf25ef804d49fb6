// The first value of a one-value track at a time, for the procedural objects whose settings
// are tracks: a missing track or a value that is not finite gives the fallback, so that no
// NaN from a script reaches the geometry.
#pragma once
#include <cmath>

#include "anim/interpolators.h"

inline float TrackValue(cView3Di_position* track, float time, float fallback) {
    if (!track) return fallback;
    track->Evaluate(time);
    if (track->values.empty() || !std::isfinite(track->values[0])) return fallback;
    return track->values[0];
}
