// 3D animations by name: the description file "3ds\NAME.dsc" names the scene file and may
// add or replace materials; without one the scene "3ds\NAME.3DS" is loaded as it is. The
// maps' textures are then resolved through the demo's texture collector.
#pragma once
#include <memory>

#include "engine3d/file3d.h"

class cZELTdemo;

// The scene a description file loads, with its materials; null (after the log lines) when the
// file or its scene cannot be read. Text3D scenes merge other scenes through the demo's
// collector.
std::unique_ptr<c3Dfile> ReadAnimationDescription(const char* path, cZELTdemo* demo = nullptr);
// Null (after the log lines) when the animation cannot be loaded.
std::unique_ptr<c3Dfile> Load3DAnimation(const char* name, cZELTdemo* demo);
