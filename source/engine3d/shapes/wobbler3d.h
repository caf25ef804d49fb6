// A wobbler: waves that run through the vertices of a list of meshes, out from the wobbler's
// own position. Every frame each vertex moves along its normal from where the mesh itself
// puts it by
//     intensity * fade * sin(wave multiplyer * distance - time multiplyer * frame)
// where distance is the vertex's distance from the wobbler (in the mesh's own units) and fade
// falls from 1 at the wobbler to 0 at the distance fade area (no fading when that is 0).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine3d/model/nodes3ds.h"
#include "engine3d/model/object3d.h"

class cScanner;
class c3Dscenereader;

class c3Dwobbler : public c3Dobject {
public:
    // Values without a track.
    static constexpr float kDefaultTimeMultiplyer = 0.2f;  // radians per frame
    static constexpr float kDefaultWaveMultiplyer = 1.0f;  // radians per unit of distance
    static constexpr float kDefaultIntensity = 0.1f;
    static constexpr float kDefaultFadeArea = 0.0f;

    // One statement of this type in a scene script at the current word; false (nothing read)
    // when the word is not one of them. Errors unwind through the scanner.
    bool parseStatement(cScanner& scanner, c3Dscenereader& file);
    // After the closing brace: checks the values and builds what they describe.
    void endParse(cScanner& scanner, c3Dscenereader& file);

    // Takes the tracks' values for the frame.
    int update(float time, float a, float b, float c) override;
    // The waves are made here, after the whole tree has been updated for the frame, so that
    // meshes that rebuild or morph their shape in their own update get the waves on the new
    // shape whatever their place in the tree.
    void transform(const _tMatrix& viewer) override;
    std::unique_ptr<c3Dobject> clone() const override;
    // The meshes again by serial in the owner (the copies, after cloning).
    void link(c3Dfile* owner) override;

    // Moves the meshes' working vertices (marking them deformed) from their base vertices
    // and gives them the normals of the new shape; a wobbler hidden by its hide track (or one
    // of a node above it) gives the meshes their own shape back.
    void wobble();
    // Neither its hide track nor one of a node above it hides the wobbler. The show and hide
    // marks of view3D are about drawing, which a wobbler does not do: they leave it waving.
    bool waving() const;
    // Adds a mesh to the list.
    void addMesh(c3Dmesh& mesh);

    std::vector<std::string> objects;  // the meshes' names as the script gave them
    std::unique_ptr<cView3Di_position> timeMultiplyer;
    std::unique_ptr<cView3Di_position> waveMultiplyer;
    std::unique_ptr<cView3Di_position> intensity;
    std::unique_ptr<cView3Di_position> fadeArea;

private:
    std::vector<_tTargetLink> meshes;
    float frame = 0;
    float speed = kDefaultTimeMultiplyer, waves = kDefaultWaveMultiplyer;
    float amplitude = kDefaultIntensity, fade = kDefaultFadeArea;
    bool wobbling = false;  // the meshes carry this wobbler's waves
};
