// Every benchmark draws 3D through the display layer's device and settings, as the player does.
#include "app/backends.h"

namespace {

const bool kEngineImports = (Get3DAPI(Engine3DImports()), true);

}  // namespace
