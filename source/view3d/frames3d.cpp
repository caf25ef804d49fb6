/*
 * Maps a track value to a frame of the scene and updates the scene there. Parse reads the track
 * and an optional wrap flag after a comma; Execute samples the track at rel, passes the value
 * through SceneFrame and hands the frame to the engine.
 */
#include "view3d/frames3d.h"

#include <algorithm>
#include <cmath>

#include "engine3d/engine3d.h"
#include "script/scanner.h"

float SceneFrame(float f, float frameCount, bool wrap) {
    if (std::isnan(f)) return 0;
    // The upper bound is held at 0 or more because std::clamp needs lo not above hi; a negative
    // count clamps every value to 0.
    if (!wrap) return std::clamp(f, 0.0f, std::max(frameCount, 0.0f));
    if (!std::isfinite(f) || !(frameCount > 0)) return 0;
    // fmod is exact: the frame that subtracting or adding frameCount until it fits gives.
    if (f > frameCount) {
        const float rest = std::fmod(f, frameCount);
        return rest == 0 ? frameCount : rest;
    }
    // With 10 frames, -3 has fmod -3, so it gives 7; -10 gives 0.
    if (f < 0) {
        const float rest = std::fmod(f, frameCount);
        return rest == 0 ? 0 : rest + frameCount;
    }
    return f;
}

std::unique_ptr<cZELT3Dcommand> NewZELT3Dframes(cZELTview3D* view) { return std::make_unique<cZELT3Dframes>(view); }

int cZELT3Dframes::Parse(cScanner& s) {
    if (!NeedAnimation(s, "frames")) return 0;
    frame = ParseTrack(s, 1);
    if (s.Token == kTokComma) {
        s.NextToken();
        wrap = s.ReadInt() != 0;
    }
    return 1;
}

int cZELT3Dframes::Execute(float t, float rel, float frac) {
    c3Dfile* scene = view->animation;
    if (!scene) return 0;
    const float f = SceneFrame(ValuesAt(*frame, rel)[0], float(scene->frameCount), wrap != 0);
    return Engine3D().updateScene(*scene, f, t, rel, frac);
}
