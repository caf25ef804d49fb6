// A light ray: a volumetric beam from an origin to a target, drawn as additive camera-facing
// geometry: a cone from a point at the origin to `width` at the target, bright over its
// hotspot core, fading to nothing at its edges and to a quarter toward the target.
#pragma once
#include <memory>
#include <string>

#include "engine3d/draw/material.h"
#include "engine3d/model/nodes3ds.h"
#include "engine3d/model/object3d.h"

class cScanner;
class c3Dscenereader;

// Where an end of the beam is: a position track in the ray's own frame, the position of a
// node, or a vertex of a mesh; the nodes followed as they move.
struct _tRayPoint {
    enum Kind : i32 { kPosition, kObject, kVertex };
    _tRayPoint() = default;
    _tRayPoint(const _tRayPoint& other);
    _tRayPoint& operator=(const _tRayPoint& other);

    Kind kind = kPosition;
    std::unique_ptr<cView3Di_position> position;  // kPosition; none: the ray's own position
    _tTargetLink node;                            // kObject, kVertex
    i32 vertex = 0;                               // kVertex
};

class c3Dlightray : public c3Dobject {
public:
    // Bands along the beam and across it (edge, core, edge).
    static constexpr int kSegments = 8;
    static constexpr int kBands = 3;

    c3Dlightray();
    // One statement of this type in a scene script at the current word; false (nothing read)
    // when the word is not one of them. Errors unwind through the scanner.
    bool parseStatement(cScanner& scanner, c3Dscenereader& file);
    // After the closing brace: nothing to check; the ends resolve while drawing.
    void endParse(cScanner& scanner, c3Dscenereader& file);

    int update(float time, float a, float b, float c) override;
    // Keeps the viewer: the beam's ends are world points.
    void transform(const _tMatrix& viewer) override;
    int draw(c3Dprojector* projector) override;
    std::unique_ptr<c3Dobject> clone() const override;
    void link(c3Dfile* owner) override;

    // The world positions of the two ends as the tree now stands; false when one is not
    // finite.
    bool ends(_tVector& from, _tVector& to) const;

    // What the script set, under the names of its words; `hotspot` is the node's hotspot
    // track and `color` (in a parameter block) its colour track.
    _tRayPoint origin;
    _tRayPoint target;
    std::unique_ptr<cView3Di_position> widthTrack;      // radius at the target, scene units
    std::unique_ptr<cView3Di_position> intensityTrack;  // 0 to 1

    // The values of the last update, each within its range.
    float hotspot = 0.5f;  // the core's share of the radius, 0 to 1
    float width = 1.0f;
    float intensity = 1.0f;
    float color[3] = {1.0f, 1.0f, 1.0f};

private:
    // rest: where a position point without a track lies in the ray's frame.
    _tVector pointOf(const _tRayPoint& point, const _tVector& rest) const;

    std::unique_ptr<cMaterial> beam;  // additive, untextured, never culled
    _tMatrix viewer = {};
};
