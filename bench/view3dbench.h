// What the benchmarks of view3D share: the player's commands and a windowless display, and a
// view3D body read from a file as a script reads it.
#pragma once
#include "app/backends.h"
#include "app/commands.h"
#include "molt/moltddrw.h"
#include "script/scanner.h"
#include "timeline/registry.h"
#include "view3d/view3d.h"

namespace view3dbench {

// The player's display at the size, without a window; false when it cannot be had.
inline bool OpenDisplay(int width, int height) {
    dd_requestedScreenWidth = width;
    dd_requestedScreenHeight = height;
    dd_fullscreen = false;
    return InitDD(NewDevice3D);
}

// The player's commands and its display; false when either cannot be had.
inline bool StartDisplay(int width, int height) {
    return ZELTinit() && ZELT2extendedInit() && OpenDisplay(width, height);
}

// The body (the text after `{`) in the file, loaded into view over a command of 1 second;
// true when it loaded.
inline bool LoadBody(cZELTview3D& view, const char* fileName) {
    struct Parse {
        cZELTview3D* view;
        int loaded;
    } parse{&view, 0};
    cScanner scanner;
    scanner.ParseFile(
        fileName,
        [](cScanner& s, void* data) {
            auto* p = static_cast<Parse*>(data);
            p->loaded = p->view->Load(0, 1, s);
        },
        &parse);
    return parse.loaded == 1;
}

}  // namespace view3dbench
