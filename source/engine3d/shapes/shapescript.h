// What the procedural shapes of Text3D scenes share: their script words and materials, and
// their animated values made safe to build geometry from.
#pragma once
#include <memory>
#include <string>

#include "anim/interpolators.h"
#include "engine3d/draw/vector3d.h"

class c3Dfile;
class cMaterial;
class cScanner;
class c3Dscenereader;

// Coordinates a shape builds are kept within this many units of its origin, so that no track
// value makes a vertex that the projector cannot take.
constexpr float kMaxShapeCoordinate = 1.0e6f;

// What the procedural shapes of one scene file may build and wave together, in vertices (a
// wobbler counts the vertices of the meshes it lists), so that no script makes a load
// allocate, or a frame work, without bound.
constexpr size_t kMaxShapeVertices = 131072;

// Takes count vertices of the file's allowance, or stops with the error saying so.
void TakeShapeVertices(cScanner& scanner, c3Dscenereader& file, size_t count);
// A descriptor of n components over the file's length in frames.
std::unique_ptr<cView3Di_position> ReadShapeTrack(cScanner& scanner, const c3Dfile& file, i32 n);
// `"NAME"`: the name of a material the file already has, or the error naming it.
void ReadShapeMaterial(cScanner& scanner, const c3Dfile& file, std::string& name);
// After the object's statements: the material named (as ReadShapeMaterial found it), or the
// file's default material without a name; a file without one wants the name
// (`"material" expected!`).
cMaterial* ShapeMaterial(cScanner& scanner, const c3Dfile& file, const std::string& name);
// Four 3-component descriptors separated by `,`.
void ReadStretch(cScanner& scanner, const c3Dfile& file, std::unique_ptr<cView3Di_position> (&stretch)[4]);

// The track's first value at the time: fallback without a track, or for a value that is not a
// finite number.
float ShapeValue(cView3Di_position* track, float time, float fallback);
// The same for three components, each on its own.
_tVector ShapeVector(cView3Di_position* track, float time, const _tVector& fallback);
// NaN becomes 0, and anything else is held within kMaxShapeCoordinate.
float ShapeCoordinate(float value);
_tVector ShapePoint(const _tVector& p);
