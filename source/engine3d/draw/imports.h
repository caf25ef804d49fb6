// What the player gave the engine through Get3DAPI (engine3d.h), for the engine's own files.
// Before the player gives it the engine has no device and logs to the logbook.
#pragma once

namespace render {
class Device3D;
}

render::Device3D* Imported3DDevice();
bool Imported3DFiltering();
bool Imported3DWBuffer();
// The logbook writer, called as Log3D()("format", ...) so that the format is still checked.
typedef void (*Log3DWriter)(const char* format, ...) __attribute__((format(printf, 1, 2)));
Log3DWriter Log3D();
