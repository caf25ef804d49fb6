// A water surface: a square grid of cells centred on the node, lying in its x-y plane, moved
// up and down (z) by two crossing wave trains and by the rings of its splashes, cut to the
// outline of another mesh seen from above. The splashes belong to the surface: it updates,
// places and draws them.
#pragma once
#include <memory>
#include <vector>

#include "engine3d/model/mesh3d.h"
#include "engine3d/model/nodes3ds.h"

class cScanner;
class c3Dscenereader;

class c3Dwatersurface : public c3Dmesh {
public:
    // Cells per side; a larger grid is refused rather than allocated.
    static constexpr i32 kMaxFacesPerSide = 512;
    static constexpr i32 kDefaultFacesPerSide = 16;

    c3Dwatersurface();
    // One statement of this type in a scene script at the current word; false (nothing read)
    // when the word is not one of them. Errors unwind through the scanner.
    bool parseStatement(cScanner& scanner, c3Dscenereader& file);
    // After the closing brace: builds the grid.
    void endParse(cScanner& scanner, c3Dscenereader& file);

    // Waves and rings at the time (in frames), the clipping when the clipper moved, normals.
    int update(float time, float a, float b, float c) override;
    void transform(const _tMatrix& viewer) override;
    // The surface, then its splashes.
    int draw(c3Dprojector* projector) override;
    std::unique_ptr<c3Dobject> clone() const override;
    void link(c3Dfile* owner) override;
    // The surface's own material and the whole grid's faces too, not only the kept ones.
    void replaceMaterial(const cMaterial* old, cMaterial* replacement) override;

    // The flat grid of cellsPerSide cells per side at the spacing, every face in material;
    // false when memory cannot be had.
    bool build(i32 cellsPerSide, float spacing);

    // What the script set, under the names of its words.
    cMaterial* material = nullptr;
    std::unique_ptr<cView3Di_position> unitTrack;               // grid spacing in scene units
    std::unique_ptr<cView3Di_position> textureMultiplyerTrack;  // texture repeats across the grid
    std::unique_ptr<cView3Di_position> waveMultiplyerTrack;     // divides the wavelengths (8 and 10 units)
    std::unique_ptr<cView3Di_position> amplitudeTrack;          // wave height in scene units
    _tTargetLink extraClipper;  // a c3Dmesh, or none
    std::vector<std::unique_ptr<c3Dobject>> splashes;
    i32 facesPerSide = kDefaultFacesPerSide;
    i32 verticesPerSide = kDefaultFacesPerSide + 1;

    // The values of the last update.
    float unit = 1.0f;
    float textureMultiplyer = 1.0f;
    float waveMultiplyer = 1.0f;
    float amplitude = 0.25f;

private:
    // Which faces lie inside the clipper's outline, and which vertices, in grid cells, when
    // the clipper moved since the last time.
    void clip();
    void markInside(const c3Dmesh& clipper);
    // The corners of kept faces beyond the outline onto it.
    void moveOntoOutline(const c3Dmesh& clipper);
    // Texture coordinates for the current texture multiplyer and places.
    void mapTexture();
    // Every vertex at its place in the grid.
    void placeOnGrid();
    // Adds a splash's ring about (x, y) (this node's space) at its age in frames.
    void ring(float x, float y, float age);
    void copyWaterTo(c3Dwatersurface& to) const;

    std::vector<_tFace> gridFaces;      // every face of the grid; faces holds the kept ones
    std::vector<u8> vertexInside;       // against the clipper's outline: outside, on it, inside, moved onto it
    std::vector<_tTexVector> vertexPlace;  // in grid cells: the grid's, or on the clipper's outline
    std::vector<u8> faceInside;         // per grid face: inside the clipper
    std::vector<float> columnWave;      // per column and per row: the two wave trains
    std::vector<float> rowWave;
    std::vector<_tVector> clipperPoints;  // the clipper's vertices in grid cells
    _tMatrix clipMatrix = {};             // clipper to this node when the clip was made
    float clipUnit = 0.0f;
    bool clipped = false;
    float mappedMultiplyer = 0.0f;  // the texture multiplyer texCoords were made for
    bool mapped = false;
};
