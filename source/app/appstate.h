// Application-wide state, set up by start-up and read by the main loop and the drawing code.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "molt/archive.h"
#include "timeline/democollection.h"

struct AppState {
    bool debugMode = false;
    bool directLaunch = false;
    bool fullscreen = true;
    bool soundDisabledByDefault = false;
    std::string moduleFileName;
    ViewerOptions options;

    // The executable archive is declared before the viewer archive read from it, so that it
    // is destroyed after it.
    std::unique_ptr<TDERIriv> dataArchive;
    std::unique_ptr<TDERIrivEXE> exeArchive;
    std::unique_ptr<TDERIriv> viewerArchive;

    std::unique_ptr<_tDemoCollection> demoCollection;
};

extern AppState g_app;
