// Animation description files ("3ds\NAME.dsc"): the scene file an animation shows (3DS or
// Text3D) and the materials it adds or replaces.
#pragma once
#include <memory>

#include "engine3d/engine3d.h"

// The scene the description loads, with its materials; null (after the log lines) when the
// file or its scene cannot be read. The opener serves the scene's merges and textures.
std::unique_ptr<c3Dfile> ReadAnimationDescription(const char* path, const _t3Dopener& opener = {});
