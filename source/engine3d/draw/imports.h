// The imports the player gave the engine (Get3DAPI), for the engine's own files. Before the
// player gives them the engine draws nothing and logs to the logbook.
#pragma once
#include "engine3d/engine3d.h"

const _t3Dimport& Imports3D();
