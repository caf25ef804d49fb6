// The demo script loader: reads a demo's script into a new demo object.
#pragma once
#include <memory>

#include "timeline/demo.h"

struct _tDemoDescriptor;

// The demo of a collection entry, or null when it cannot be loaded (the reasons are in the
// logbook: the scanner's report line or a loader's message).
std::unique_ptr<cZELTdemo> LoadDemo(const _tDemoDescriptor* entry);

// Shows the loading screen and reads the script into the demo; false at the first error.
// Whatever the script attached to the demo before the error stays there.
bool ReadDemoScript(cZELTdemo& demo, const char* fileName);

// The key under which a `texture` statement fetches a screen texture: the byte 8, then for
// an explicit size the byte 8 and four digits each of width and height, then the name.
std::string ScreenTextureKey(const std::string& name, bool sized, int width, int height);
