// Scene files by their extension, and animation description files ("3ds\NAME.dsc"): the
// scene file an animation shows (3DS or Text3D) and the materials it adds or replaces.
#pragma once
#include <memory>

#include "engine3d/model/file3d.h"
#include "engine3d/model/opener3d.h"

// A 3DS file, a Text3D file (.T3D) or an animation description (.dsc); null when it cannot be
// read (the logbook says why). The opener serves merges and textures.
std::unique_ptr<c3Dfile> LoadScene(const char* path, const _t3Dopener& opener);

// The scene the description loads, with its materials; null (after the log lines) when the
// file or its scene cannot be read. The opener serves the scene's merges and textures.
std::unique_ptr<c3Dfile> ReadAnimationDescription(const char* path, const _t3Dopener& opener = {});
