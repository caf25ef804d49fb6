// 3D animations by name: the description file "3ds\NAME.dsc" names the scene file and may
// add or replace materials; without one the scene "3ds\NAME.3DS" is loaded as it is. The
// maps' textures are then resolved through the demo's texture collector.
#pragma once
#include <memory>

#include "engine3d/engine3d.h"

class cZELTdemo;

// Null (after the log lines) when the animation cannot be loaded.
std::unique_ptr<c3Dfile> Load3DAnimation(const char* name, cZELTdemo* demo);
