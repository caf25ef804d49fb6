// The demo collection (demo.ini): the demos a data file holds and which of them are offered,
// in which order, with the default, the title and the screen resolution.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/types.h"

// One `demo` block. Its name is a symbol of this kind while the collection is read.
constexpr i32 kSymDemo = 8;

struct _tDemoDescriptor {
    std::string name;
    std::string title;
    std::string file;                        // the demo's script
    std::optional<std::string> description;  // the whole description file
    std::optional<std::string> loadingImage;
};

struct _tDemoCollection {
    i32 width = 0;  // from `resolution`, 0 when not given
    i32 height = 0;
    std::optional<std::string> title;
    std::vector<std::unique_ptr<_tDemoDescriptor>> descriptors;  // every block, in file order
    std::vector<_tDemoDescriptor*> list;                        // offered, in `main` order
    _tDemoDescriptor* defaultDemo = nullptr;
};

// Reads the collection through OpenStream; null (after a logbook line) when it fails or
// lists no demo. Dropping the record frees everything in it.
std::unique_ptr<_tDemoCollection> LoadDC(const char* fileName);
