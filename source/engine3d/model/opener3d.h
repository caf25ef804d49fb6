// The opener: how a scene load reaches the other resources of its demo (part of the contract).
#pragma once
#include <functional>
#include <string>

class c3Dfile;
struct _tTexture;

// What loading a scene asks of the one who loads it: the other resources of its demo, by name.
// An empty entry finds nothing.
struct _t3Dopener {
    // The named scene (a Text3D merge), or null; handed back through releaseScene once copied.
    std::function<const c3Dfile*(const char* name)> scene;
    std::function<void(const c3Dfile* scene)> releaseScene;
    // Whether the named scene is being loaded right now: merging it would go round for ever.
    std::function<bool(const char* name)> sceneLoading;
    // The named texture (what: its use, where: the statement naming it), or null after noting
    // it missing.
    std::function<_tTexture*(const char* what, const std::string& name, const std::string& where)> texture;
};
