/*
 * Reads a Bezier surface from a scene script, builds its mesh once and reshapes it every frame.
 * parseStatement fills in the material name, the step count and the control, move and stretch
 * tracks. endParse resolves the material, takes the shape's vertices and calls tessellate.
 * tessellate sizes the grid, fills the Bernstein weights, texture coordinates and faces, then
 * calls reshape at time 0. update reshapes at the frame time unless the surface is hidden. reshape
 * relies on tessellate's weights and vertex count and leaves the mesh unchanged when they no
 * longer match steps.
 */
#include "engine3d/shapes/bezier3d.h"

#include "engine3d/loaders/materialscript.h"
#include "engine3d/model/shapetable.h"
#include "engine3d/shapes/shapescript.h"
#include "script/scanner.h"

namespace {

// `x , y :` of the control point statements, both 1..4; returned from 0. False after the
// error for a value out of range.
bool ReadControlIndex(cScanner& s, int& x, int& y) {
    x = s.ReadInt();
    if (x < 1 || x > 4) {
        s.Error(-1, "x must be in range 1 to 4!");
        return false;
    }
    s.Expect(kTokComma);
    y = s.ReadInt();
    if (y < 1 || y > 4) {
        s.Error(-1, "y must be in range 1 to 4!");
        return false;
    }
    s.Expect(kTokColon);
    // The script's indices 1..4 become array indices 0..3; for example, `2, 4:` gives x 1 and y 3.
    x--, y--;
    return true;
}

// Passes the word or stops with the syntax error.
void ExpectWord(cScanner& s, const char* word) {
    if (!IsScriptWord(s, word)) s.Error(100, "Syntax error!");
    s.NextToken();
}

}  // namespace

bool c3Dbeziersurface::parseStatement(cScanner& s, c3Dscenereader& file) {
    if (IsScriptWord(s, "material")) {
        s.NextToken();
        ReadShapeMaterial(s, file, material);
    } else if (IsScriptWord(s, "steps")) {
        s.NextToken();
        steps = s.ReadInt();
        // A value below 1 is not cut; tessellate later refuses it.
        if (steps < 1) s.Error(-1, "Step value must be 1 or greater!");
        if (steps > kMaxSteps) {
            s.Warning("Bezier surface steps %d cut to %d", steps, kMaxSteps);
            steps = kMaxSteps;
        }
    } else if (IsScriptWord(s, "control") || IsScriptWord(s, "move")) {
        // `move control point` writes the move track and `control point` writes the base track;
        // after `move`, the word `control` must follow.
        const bool move = IsScriptWord(s, "move");
        s.NextToken();
        if (move) ExpectWord(s, "control");
        ExpectWord(s, "point");
        int x, y;
        // Returns true after an index error because the statement belonged to this type even
        // though no track was read.
        if (!ReadControlIndex(s, x, y)) return true;
        (move ? moveControlPoint : controlPoint)[x][y] = ReadShapeTrack(s, file, 3);
    } else if (IsScriptWord(s, "stretch")) {
        s.NextToken();
        ReadStretch(s, file, stretch);
    } else {
        return false;
    }
    return true;
}

void c3Dbeziersurface::endParse(cScanner& s, c3Dscenereader& file) {
    cMaterial* faceMaterial = ShapeMaterial(s, file, material);
    if (!faceMaterial) return;
    // (steps + 1)² vertices, so 8 steps take 81.
    TakeShapeVertices(s, file, size_t(steps + 1) * size_t(steps + 1));
    if (!tessellate(faceMaterial)) s.Error(-1, "Out of memory on building Bezier surface \"%s\"!", name.c_str());
}

bool c3Dbeziersurface::tessellate(cMaterial* faceMaterial) {
    // The range is checked again because steps is a public field that can be changed after
    // parsing.
    if (steps < 1 || steps > kMaxSteps) return false;
    const size_t side = size_t(steps) + 1;
    // Two faces per cell: 8 steps give 81 vertices and 128 faces.
    if (!allocate(side * side, size_t(steps) * size_t(steps) * 2)) return false;
    weights.resize(side * 4);
    for (size_t i = 0; i < side; i++) {
        // The cubic Bernstein weights at t = i / steps. For steps 2 and i 1, t = 0.5 gives 0.125,
        // 0.375, 0.375, 0.125, which sum to 1.
        const float t = float(i) / float(steps), r = 1 - t;
        float* w = &weights[i * 4];
        w[0] = r * r * r;
        w[1] = 3 * t * r * r;
        w[2] = 3 * t * t * r;
        w[3] = t * t * t;
    }
    for (size_t j = 0; j < side; j++)
        for (size_t i = 0; i < side; i++) texCoords[j * side + i] = {float(i) / float(steps), float(j) / float(steps)};
    // Two faces per cell, turned so that the flat patch of the default points faces +z.
    size_t f = 0;
    for (size_t j = 0; j < size_t(steps); j++)
        for (size_t i = 0; i < size_t(steps); i++) {
            // a is cell corner (i, j), b is the next column, c the next row, and d the diagonal;
            // both faces share the a–d diagonal.
            const i32 a = i32(j * side + i), b = a + 1, c = a + i32(side), d = c + 1;
            const i32 corners[2][3] = {{a, b, d}, {a, d, c}};
            for (const auto& corner : corners) {
                _tFace& face = faces[f++];
                for (int k = 0; k < 3; k++) face.index[k] = face.indexCopy[k] = corner[k];
                face.material = faceMaterial;
            }
        }
    setShadingFlags();
    // Builds the first shape and its normals before any update.
    reshape(0);
    return true;
}

_tVector c3Dbeziersurface::controlPointAt(int x, int y, float time) const {
    // The default grid runs from -1.5 to 1.5, a 3-unit square centred on the origin.
    const _tVector flat = {float(x) - 1.5f, float(y) - 1.5f, 0};
    const _tVector point = ShapeVector(controlPoint[x][y].get(), time, flat);
    return point + ShapeVector(moveControlPoint[x][y].get(), time, {0, 0, 0});
}

void c3Dbeziersurface::reshape(float time) {
    const size_t side = size_t(steps) + 1;
    if (weights.size() != side * 4 || baseVertices.size() != side * side) return;
    _tVector points[4][4];
    for (int x = 0; x < 4; x++)
        for (int y = 0; y < 4; y++) points[x][y] = controlPointAt(x, y, time);
    _tVector scale[4];
    // The default stretch of (1, 1, 1) leaves the patch unscaled.
    for (int i = 0; i < 4; i++) scale[i] = ShapeVector(stretch[i].get(), time, {1, 1, 1});

    for (size_t j = 0; j < side; j++) {
        // The row's curve: four points blended along v, then along u below.
        const float* wv = &weights[j * 4];
        _tVector row[4];
        for (int x = 0; x < 4; x++)
            row[x] = points[x][0] * wv[0] + points[x][1] * wv[1] + points[x][2] * wv[2] + points[x][3] * wv[3];
        const float v = float(j) / float(steps);
        // A bilinear blend of the corner scales: index 0 is u0 v0, 1 is u1 v0, 2 is u0 v1 and 3 is
        // u1 v1; the centre gets the average of all four.
        const _tVector left = scale[0] * (1 - v) + scale[2] * v, right = scale[1] * (1 - v) + scale[3] * v;
        for (size_t i = 0; i < side; i++) {
            const float* wu = &weights[i * 4];
            const _tVector p = row[0] * wu[0] + row[1] * wu[1] + row[2] * wu[2] + row[3] * wu[3];
            const float u = float(i) / float(steps);
            const _tVector s = left * (1 - u) + right * u;
            baseVertices[j * side + i] = ShapePoint({p.x * s.x, p.y * s.y, p.z * s.z});
        }
    }
    // A new shape: whatever moved the working vertices belongs to the old one.
    deformed = 0;
    computeNormals();
}

int c3Dbeziersurface::update(float time, float a, float b, float c) {
    // When the base update fails, the surface keeps its previous shape.
    if (!c3Dmesh::update(time, a, b, c)) return 0;
    // A hidden surface keeps its last shape and skips the work of reshaping.
    if (!hidden) reshape(time);
    return 1;
}

std::unique_ptr<c3Dobject> c3Dbeziersurface::clone() const {
    auto copy = std::make_unique<c3Dbeziersurface>();
    copyMeshTo(*copy);
    copy->material = material;
    copy->steps = steps;
    for (int x = 0; x < 4; x++)
        for (int y = 0; y < 4; y++) {
            // Each unique track is cloned, so the copy owns its own tracks.
            copy->controlPoint[x][y] = CloneTrack(controlPoint[x][y]);
            copy->moveControlPoint[x][y] = CloneTrack(moveControlPoint[x][y]);
        }
    for (int i = 0; i < 4; i++) copy->stretch[i] = CloneTrack(stretch[i]);
    // Copying the weights lets the copy's reshape pass its size check without tessellating again.
    copy->weights = weights;
    return copy;
}
