// Set-up shared by the fuzz targets that load demos: every command of the player and a
// 320x200 display that shows nothing.
#pragma once
#include "app/commands.h"
#include "molt/moltddrw.h"
#include "timeline/registry.h"

inline bool SetUpHeadlessPlayer() {
    if (!ZELTinit() || !ZELT2extendedInit()) return false;
    dd_requestedScreenWidth = 320;
    dd_requestedScreenHeight = 200;
    dd_fullscreen = false;
    return InitDD();
}
