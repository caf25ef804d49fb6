// The demo script loader: reads a demo's script into a new demo object.
#pragma once
#include <functional>
#include <memory>

#include "timeline/demo.h"

struct _tDemoDescriptor;

// The demo of a collection entry, or null when it cannot be loaded (the reasons are in the
// logbook: the scanner's report line or a loader's message).
std::unique_ptr<cZELTdemo> LoadDemo(const _tDemoDescriptor* entry);

// Shows the loading screen and reads the script into the demo; false at the first error.
// Whatever the script attached to the demo before the error stays there.
bool ReadDemoScript(cZELTdemo& demo, const char* fileName);

// Reads the script into the demo without a loading screen; false at the first error.
bool ParseDemoScript(cZELTdemo& demo, const char* fileName);

// Reads the script again into a new demo that takes the running demo's place on the same
// clock, without a loading screen. The running demo's collector items that `unchanged`
// accepts are handed over instead of loaded again. Null at the first error; the running demo
// then keeps everything it has.
std::unique_ptr<cZELTdemo> ReloadDemo(const char* fileName, cZELTdemo& running,
                                      std::function<bool(const _tCollectorItem& item)> unchanged);

// The key under which a `texture` statement fetches a screen texture: the byte 8, then for
// an explicit size the byte 8 and four digits each of width and height, then the name.
std::string ScreenTextureKey(const std::string& name, bool sized, int width, int height);
