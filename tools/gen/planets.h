// The bundled demo's 3D scene: a chrome torus knot with a small planet system circling it,
// lit by an omni and a spot light and flown around by a camera with a target.
#pragma once
#include "scene3ds.h"

namespace gen {

// Closed surfaces with their faces turned outwards (counter-clockwise seen from outside). A
// textured sphere has mapping coordinates (and a seam of doubled vertices where u wraps).
Mesh3ds SphereMesh(const std::string& name, float radius, int slices, int stacks, bool textured, uint16_t material);
// A torus about the z axis, squashed along z by flatten.
Mesh3ds TorusMesh(const std::string& name, float radius, float tube, int segments, int sides, float flatten,
                  uint16_t material);
// A (p, q) torus knot of the given size with a round tube.
Mesh3ds TorusKnotMesh(const std::string& name, int p, int q, float size, float tube, int segments, int sides,
                      uint16_t material);

// The scene "planets" of 200 frames. Names: materials "Chrome" (reflection map "chrome"),
// "Planet" (texture "planet"), "Lava" (texture "lava", self-illuminated), "Glass"
// (transparent, two-sided), "Rock"; nodes "Knot", the dummy "Orbit" carrying "Planet"
// (carrying "Rings" and "Moon", which turns about its pivot) and "Ember", the camera
// "Camera" with "Camera.target", the omni light "Sun" and the spot light "Spot".
Scene3ds PlanetsScene();

}  // namespace gen
