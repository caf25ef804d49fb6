// The scene viewer: one scene file played on its own, as the only command of a demo made for
// it, with keys of its own for the camera, wireframe, the default lights and fog.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine3d/engine3d.h"
#include "view3d/camera3d.h"
#include "view3d/view3d.h"

class cZELTsceneViewer : public cZELTview3D {
public:
    // Keyframes play at this rate, looping over the file's frames.
    static constexpr float kFramesPerSecond = 30.0f;
    // The automatic camera goes round the scene once in this many seconds.
    static constexpr float kTurnSeconds = 20.0f;
    // Closer than a script's `camera auto`: the sphere round the scene's box is larger than
    // the model, and here nothing else shares the picture.
    static constexpr float kFill = 0.9f;

    explicit cZELTsceneViewer(cZELTdemo* demo);
    ~cZELTsceneViewer() override;
    // Loads the scene (.3DS, .dsc or .T3D by the path given); false when it cannot, with
    // the reason in `error` or the logbook.
    bool Open(const std::string& path, std::string& error);
    int Work(float t, float rel, float frac) override;
    std::string Describe() const override;
    // C, W, L and F; false for any other key.
    bool Key(int vk);

    // The scene's cameras in file order, then the automatic one (always last).
    std::vector<std::unique_ptr<cZELT3Dcamera>> cameras;
    size_t currentCamera = 0;
    bool wireframe = false;
    bool defaultLights = false;
    bool fog = false;

private:
    // The key light and the fill light beside and above the view.
    void PlaceDefaultLights();
    // Linear fog in the background colour across the scene's sphere.
    int SetFog();

    std::string fileName;
    std::unique_ptr<c3Dfile> scene;
    float frame = 0;
    size_t nodes = 0, faces = 0;
    _tVector centre = {0, 0, 0};
    float radius = 1.0f;
    c3DSlight_omni keyLight, fillLight;
};

// A demo whose only command shows the scene file for ever; null when the file cannot be
// loaded (the reason in `error`, else the logbook). viewer: the command, owned by the demo.
std::unique_ptr<cZELTdemo> NewSceneDemo(const std::string& path, cZELTsceneViewer** viewer, std::string& error);
