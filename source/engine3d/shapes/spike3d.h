// A spike: a star of steps / 2 spikes around an axis, in the manner of a paper star: a ring of
// tips and notches between a front and a back apex. The spikes grow out (protrude) and turn
// about the axis against the notches (vortex), so that the star twists into a pinwheel.
#pragma once
#include <memory>
#include <string>

#include "engine3d/model/mesh3d.h"

class cScanner;
class c3Dscenereader;

class c3Dspike : public c3Dmesh {
public:
    static constexpr i32 kDefaultSteps = 10;
    // 128 spikes at most; more steps are cut to this with a warning.
    static constexpr i32 kMaxSteps = 256;
    // Which stretch scales which points.
    enum : int { kTips = 0, kNotches = 1, kFrontApex = 2, kBackApex = 3 };

    // One statement of this type in a scene script at the current word; false (nothing read)
    // when the word is not one of them. Errors unwind through the scanner.
    bool parseStatement(cScanner& scanner, c3Dscenereader& file);
    // After the closing brace: checks the values and builds what they describe.
    void endParse(cScanner& scanner, c3Dscenereader& file);

    // Sizes the mesh for the steps: two faces (front and back) on every edge of the ring,
    // each with its own three vertices so that the facets stay sharp. The faces of an edge
    // from a tip to a notch take materials 0 (front) and 2 (back), those from a notch to a tip
    // 1 and 3. Then the shape at time 0. False for steps out of range or when memory fails.
    bool tessellate(cMaterial* const (&faceMaterials)[4]);
    // The faces' vertices at the time, and their normals. Across the axis the ring point k
    // (even: a tip, odd: a notch) lies at the angle 360 k / steps degrees (tips turned on by
    // vortex), at radius 1 + protrude for tips and 1 for notches; the apexes lie at 1 and -1
    // along the axis. Each point is then scaled by its stretch.
    void reshape(float time);

    int update(float time, float a, float b, float c) override;
    std::unique_ptr<c3Dobject> clone() const override;

    // The materials by name: one name given is used four times; empty for the file's default.
    std::string material[4];
    i32 steps = kDefaultSteps;  // points on the ring, tips and notches taking turns
    // Scales (along the two axes across the star and along its axis) of the tips, the
    // notches, the front apex and the back apex.
    std::unique_ptr<cView3Di_position> stretch[4];
    float direction[3] = {0, 0, 1};  // the star's axis; the front apex lies along it
    std::unique_ptr<cView3Di_position> vortex;    // degrees the tips turn about the axis
    std::unique_ptr<cView3Di_position> protrude;  // how far the tips reach beyond radius 1
};
