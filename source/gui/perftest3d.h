// The setup dialog's 3D performance test: a textured torus turning in the light of two lamps,
// drawn through the 3D engine's projector and drawer, with the frame rate written over it.
#pragma once
#include <memory>

#include "gui/guifont.h"
#include "textures/texture.h"

class c3Dfile;
class c3Dmesh;
class c3DScamera;
class c3DStarget;
class c3DSlight_omni;
class c3Ddrawer;
class c3Dprojector;

class TPerformanceTest3D {
public:
    TPerformanceTest3D();
    ~TPerformanceTest3D();
    TPerformanceTest3D(const TPerformanceTest3D&) = delete;
    TPerformanceTest3D& operator=(const TPerformanceTest3D&) = delete;

    // Builds the scene and its texture on the current device; false when that fails.
    bool Start();
    void Stop();
    bool Running() const { return scene != nullptr; }
    // Draws the scene turned to `seconds` into DDSsecondary's screen window, the frame rate
    // in `font` over it, and shows the frame. 0 on a failure of the display calls.
    int Render3D(double seconds, const _tGUIFont* font);
    // Frames per second over the last second, 0 until one has passed.
    double FramesPerSecond() const { return fps; }

private:
    std::unique_ptr<c3Dfile> scene;
    c3Dmesh* mesh = nullptr;
    std::unique_ptr<c3DScamera> camera;
    std::unique_ptr<c3DStarget> target;
    std::unique_ptr<c3DSlight_omni> lamps[2];
    std::unique_ptr<c3Ddrawer> drawer;
    std::unique_ptr<c3Dprojector> projector;
    _tTexture texture;
    double fps = 0, countStart = -1;
    int counted = 0;
};
