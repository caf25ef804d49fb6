// A Bezier surface: a bicubic patch over 4x4 animated control points, tessellated into a
// mesh of steps x steps cells that is reshaped every frame.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine3d/model/mesh3d.h"

class cScanner;
class c3Dscenereader;

class c3Dbeziersurface : public c3Dmesh {
public:
    static constexpr i32 kDefaultSteps = 8;
    // 65 x 65 vertices at most; more steps are cut to this with a warning.
    static constexpr i32 kMaxSteps = 64;

    // One statement of this type in a scene script at the current word; false (nothing read)
    // when the word is not one of them. Errors unwind through the scanner.
    bool parseStatement(cScanner& scanner, c3Dscenereader& file);
    // After the closing brace: checks the values and builds what they describe.
    void endParse(cScanner& scanner, c3Dscenereader& file);

    // Sizes the mesh for the steps: the grid of vertices with their texture coordinates, two
    // faces of the material per cell, then the shape at time 0. False when memory fails.
    bool tessellate(cMaterial* faceMaterial);
    // The control point x, y (0..3) at the time, its move added: without a track the points
    // lie on the flat grid (x - 1.5, y - 1.5, 0).
    _tVector controlPointAt(int x, int y, float time) const;
    // The grid from the control points and stretches at the time, and its normals.
    void reshape(float time);

    int update(float time, float a, float b, float c) override;
    std::unique_ptr<c3Dobject> clone() const override;

    std::string material;  // the faces' material by name; empty for the file's default
    i32 steps = kDefaultSteps;
    // [x][y]: x runs along the patch's u, y along its v.
    std::unique_ptr<cView3Di_position> controlPoint[4][4];
    std::unique_ptr<cView3Di_position> moveControlPoint[4][4];
    // Scales of the corners (1, 1), (4, 1), (1, 4), (4, 4), blended over the patch.
    std::unique_ptr<cView3Di_position> stretch[4];

private:
    // The four cubic Bernstein weights at each of the steps + 1 grid lines.
    std::vector<float> weights;
};
