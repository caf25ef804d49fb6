/*
 * Helpers the procedural shapes call while a scene script is read and while they are animated.
 * During reading, tracks, material names and stretches are parsed through the scanner and checked
 * against the file. Vertex counts are charged against one allowance kept on the file reader. At
 * run time, track values are read with a fallback for a missing track or a non-finite value, then
 * clamped into the coordinate range before they become vertices.
 */
#include "engine3d/shapes/shapescript.h"

#include <algorithm>
#include <cmath>

#include "engine3d/model/file3d.h"
#include "engine3d/model/shapetable.h"
#include "script/descriptors.h"
#include "script/scanner.h"

void TakeShapeVertices(cScanner& s, c3Dscenereader& file, size_t count) {
    // Comparing with the room left, not with the sum, keeps a huge count from wrapping size_t. For
    // example, with 131000 vertices taken, asking for 200 more fails because only 72 remain.
    if (count > kMaxShapeVertices - file.shapeVertices)
        s.Error(-1, "Procedural objects need more than %zu vertices!", kMaxShapeVertices);
    else
        file.shapeVertices += count;
}

std::unique_ptr<cView3Di_position> ReadShapeTrack(cScanner& s, const c3Dfile& file, i32 n) {
    return ParseInterpolator(s, n, float(file.frameCount));
}

void ReadShapeMaterial(cScanner& s, const c3Dfile& file, std::string& name) {
    name = s.ReadString();
    if (!file.findMaterial(name.c_str())) s.Error(-1, "Material \"%s\" does not exists!", name.c_str());
}

cMaterial* ShapeMaterial(cScanner& s, const c3Dfile& file, const std::string& name) {
    cMaterial* material = name.empty() ? file.defaultMaterial : file.findMaterial(name.c_str());
    if (!material) s.Error(-1, "\"material\" expected!");
    return material;
}

void ReadStretch(cScanner& s, const c3Dfile& file, std::unique_ptr<cView3Di_position> (&stretch)[4]) {
    for (int i = 0; i < 4; i++) {
        if (i > 0) s.Expect(kTokComma);
        stretch[i] = ReadShapeTrack(s, file, 3);
    }
}

float ShapeValue(cView3Di_position* track, float time, float fallback) {
    if (!track) return fallback;
    track->Evaluate(time);
    if (track->values.empty() || !std::isfinite(track->values[0])) return fallback;
    return track->values[0];
}

_tVector ShapeVector(cView3Di_position* track, float time, const _tVector& fallback) {
    if (!track) return fallback;
    track->Evaluate(time);
    if (track->values.size() < 3) return fallback;
    const float* v = track->values.data();
    return {std::isfinite(v[0]) ? v[0] : fallback.x, std::isfinite(v[1]) ? v[1] : fallback.y,
            std::isfinite(v[2]) ? v[2] : fallback.z};
}

float ShapeCoordinate(float value) {
    // NaN is mapped to 0 before clamping, so it does not end up at whichever bound the min and max
    // comparisons happen to return. Infinities clamp to plus or minus kMaxShapeCoordinate.
    if (std::isnan(value)) return 0;
    return std::min(kMaxShapeCoordinate, std::max(-kMaxShapeCoordinate, value));
}

_tVector ShapePoint(const _tVector& p) { return {ShapeCoordinate(p.x), ShapeCoordinate(p.y), ShapeCoordinate(p.z)}; }
