/*
 * Builds and animates the spike star. parseStatement reads script words into the public fields.
 * endParse resolves the four materials, charges steps * 6 vertices to the file and calls
 * tessellate, which sizes the mesh and shapes it at time 0. Each update of a visible spike then
 * calls reshape, which rebuilds vertices and normals in place from the tracks.
 */
#include "engine3d/shapes/spike3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine3d/loaders/materialscript.h"
#include "engine3d/model/shapetable.h"
#include "engine3d/shapes/shapescript.h"
#include "script/scanner.h"

namespace {

// The unit axes across the star (u, v) and along it (w); with the direction (0, 0, 1) they
// are x, y and z.
void Axes(const float (&direction)[3], _tVector& u, _tVector& v, _tVector& w) {
    // Brought near length 1 first: the square of a large component would overflow.
    const float largest = std::max({std::fabs(direction[0]), std::fabs(direction[1]), std::fabs(direction[2])});
    // k stays 0 for a zero vector instead of dividing by zero; parseStatement refuses a zero
    // direction.
    const float k = largest > 0 ? 1 / largest : 0;
    w = Normalize({direction[0] * k, direction[1] * k, direction[2] * k});
    // The helper axis must not lie near w, or the cross product would vanish, so x replaces y when
    // w points mostly along y.
    const _tVector side = std::fabs(w.y) > 0.9f ? _tVector{1, 0, 0} : _tVector{0, 1, 0};
    u = Normalize(Cross(side, w));
    v = Cross(w, u);
}

}  // namespace

bool c3Dspike::parseStatement(cScanner& s, c3Dscenereader& file) {
    if (IsScriptWord(s, "material")) {
        s.NextToken();
        ReadShapeMaterial(s, file, material[0]);
        // A comma after the first name means all four are listed; otherwise the one name serves
        // every face.
        if (s.Token == kTokComma) {
            for (int i = 1; i < 4; i++) {
                s.Expect(kTokComma);
                ReadShapeMaterial(s, file, material[i]);
            }
        } else {
            material[1] = material[2] = material[3] = material[0];
        }
    } else if (IsScriptWord(s, "steps")) {
        s.NextToken();
        steps = s.ReadInt();
        // An odd count would close the ring with two tips side by side, because ring(k) makes even
        // k tips and odd k notches.
        if (steps < 2 || steps % 2 != 0) s.Error(-1, "Step value must an even positive number!");
        if (steps > kMaxSteps) {
            s.Warning("Spike steps %d cut to %d", steps, kMaxSteps);
            steps = kMaxSteps;
        }
    } else if (IsScriptWord(s, "stretch")) {
        s.NextToken();
        ReadStretch(s, file, stretch);
    } else if (IsScriptWord(s, "direction")) {
        s.NextToken();
        s.Expect(kTokLParen);
        float d[3];
        for (int i = 0; i < 3; i++) {
            if (i > 0) s.Expect(kTokComma);
            d[i] = s.ReadFloat();
        }
        s.Expect(kTokRParen);
        const bool finite = std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]);
        // Non-finite components are refused as well, since Axes could not scale them into a unit
        // axis.
        if (!finite || (d[0] == 0 && d[1] == 0 && d[2] == 0)) s.Error(-1, "Direction must not be zero!");
        for (int i = 0; i < 3; i++) direction[i] = d[i];
    } else if (IsScriptWord(s, "vortex")) {
        s.NextToken();
        vortex = ReadShapeTrack(s, file, 1);
    } else if (IsScriptWord(s, "protrude")) {
        s.NextToken();
        protrude = ReadShapeTrack(s, file, 1);
    } else {
        return false;
    }
    return true;
}

void c3Dspike::endParse(cScanner& s, c3Dscenereader& file) {
    cMaterial* faceMaterials[4];
    for (int i = 0; i < 4; i++) {
        faceMaterials[i] = ShapeMaterial(s, file, material[i]);
        if (!faceMaterials[i]) return;
    }
    // Each of the steps ring edges has a front and a back face, each with three vertices of its
    // own: 10 steps charge 60.
    TakeShapeVertices(s, file, size_t(steps) * 6);
    if (!tessellate(faceMaterials)) s.Error(-1, "Out of memory on building spike \"%s\"!", name.c_str());
}

bool c3Dspike::tessellate(cMaterial* const (&faceMaterials)[4]) {
    if (steps < 2 || steps % 2 != 0 || steps > kMaxSteps) return false;
    const size_t faceCount = size_t(steps) * 2;
    if (!allocate(faceCount * 3, faceCount)) return false;
    for (size_t f = 0; f < faceCount; f++) {
        _tFace& face = faces[f];
        // Face f owns vertices 3f to 3f + 2, so no vertex is shared between facets.
        for (int k = 0; k < 3; k++) face.index[k] = face.indexCopy[k] = i32(f * 3) + k;
        // Faces alternate front and back, two per edge, and edge f / 2 starts at a tip when it is
        // even. For example, f = 3 is the back face of edge 1 (notch to tip), so it takes material
        // 2 + 1 = 3.
        const bool back = f % 2 != 0, fromNotch = (f / 2) % 2 != 0;
        face.material = faceMaterials[(back ? 2 : 0) + (fromNotch ? 1 : 0)];
        // The apex at the top of the texture, the ring edge along its bottom.
        texCoords[f * 3] = {0.5f, 0};
        texCoords[f * 3 + 1] = {0, 1};
        texCoords[f * 3 + 2] = {1, 1};
    }
    setShadingFlags();
    reshape(0);
    return true;
}

void c3Dspike::reshape(float time) {
    const size_t count = size_t(steps);
    // Before tessellate has sized baseVertices for the current steps, nothing is written.
    if (steps < 2 || baseVertices.size() != count * 6) return;
    _tVector u, v, w;
    Axes(direction, u, v, w);
    _tVector scale[4];
    for (int i = 0; i < 4; i++) scale[i] = ShapeVector(stretch[i].get(), time, {1, 1, 1});
    const float tipRadius = 1 + ShapeValue(protrude.get(), time, 1);
    const float twist = ShapeValue(vortex.get(), time, 0) * (std::numbers::pi_v<float> / 180);
    // A point given across (a, b) and along (c) the axis, scaled, in object space.
    auto place = [&](const _tVector& s, float a, float b, float c) {
        return ShapePoint(u * (a * s.x) + v * (b * s.y) + w * (c * s.z));
    };
    const _tVector front = place(scale[kFrontApex], 0, 0, 1), back = place(scale[kBackApex], 0, 0, -1);
    auto ring = [&](size_t k) {
        // With 10 steps, k = 3 is a notch at 108 degrees.
        const float angle = 2 * std::numbers::pi_v<float> * float(k % count) / float(count);
        if (k % 2 != 0) return place(scale[kNotches], std::cos(angle), std::sin(angle), 0);
        // Only tips take the twist, so they turn against notches that stay fixed.
        return place(scale[kTips], tipRadius * std::cos(angle + twist), tipRadius * std::sin(angle + twist), 0);
    };
    _tVector* out = baseVertices.data();
    // ring(0) is kept and reused to close the ring, so the last edge ends exactly where the first
    // begins.
    _tVector first = ring(0), from = first;
    for (size_t k = 0; k < count; k++) {
        const _tVector to = k + 1 < count ? ring(k + 1) : first;
        // Front and back turned so that their normals point out of the star.
        *out++ = front, *out++ = from, *out++ = to;
        *out++ = back, *out++ = to, *out++ = from;
        from = to;
    }
    // A new shape: whatever moved the working vertices belongs to the old one.
    deformed = 0;
    computeNormals();
}

int c3Dspike::update(float time, float a, float b, float c) {
    if (!c3Dmesh::update(time, a, b, c)) return 0;
    // A hidden spike keeps the vertices of the last time it was reshaped.
    if (!hidden) reshape(time);
    return 1;
}

std::unique_ptr<c3Dobject> c3Dspike::clone() const {
    auto copy = std::make_unique<c3Dspike>();
    copyMeshTo(*copy);
    for (int i = 0; i < 4; i++) {
        copy->material[i] = material[i];
        copy->stretch[i] = CloneTrack(stretch[i]);
    }
    copy->steps = steps;
    for (int i = 0; i < 3; i++) copy->direction[i] = direction[i];
    copy->vortex = CloneTrack(vortex);
    copy->protrude = CloneTrack(protrude);
    return copy;
}
