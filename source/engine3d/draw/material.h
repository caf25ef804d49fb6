// Materials and their texture maps as the scene loaders and material scripts fill them, with
// the animated variants whose values follow keyframe tracks. A material sets its render
// states on the device (through the drawer's state cache) and draws projected polygons.
#pragma once
#include <memory>
#include <string>

#include "anim/interpolators.h"
#include "base/types.h"

class c3Ddrawer;
struct _tScreenPolygon;
struct _tTexture;
namespace render {
class Surface;
struct TLVertex;
}

class cMap {
public:
    virtual ~cMap() = default;
    void setName(const char* newName);
    virtual void update(float time);
    virtual std::unique_ptr<cMap> clone() const;

    std::string name;               // the texture's name without extension
    _tTexture* texture = nullptr;   // resolved by name; null until then
    float uScale = 1.0f;
    float uOffset = 0.0f;
    float vScale = 1.0f;
    float vOffset = 0.0f;
    float amount = 1.0f;  // how strongly the map replaces the material colour
};

// A map whose values follow tracks; a missing track leaves its value as it is.
class cIMap : public cMap {
public:
    void update(float time) override;
    std::unique_ptr<cMap> clone() const override;
    void clear();

    std::unique_ptr<cView3Di_position> uScaleTrack;
    std::unique_ptr<cView3Di_position> uOffsetTrack;
    std::unique_ptr<cView3Di_position> vScaleTrack;
    std::unique_ptr<cView3Di_position> vOffsetTrack;
    std::unique_ptr<cView3Di_position> amountTrack;
};

// Shading and transparency modes.
enum : i32 {
    kShadingFlat = 0,
    kShadingGouraud = 1,
    kShadingPhong = 2,
    kShadingMetal = 3,
};
enum : i32 {
    kTransparencyAdditive = 0,
    kTransparencyMixing = 1,
    kTransparencySubtractive = 2,
    kTransparencyFilter = 3,
};

class cMaterial {
public:
    cMaterial();
    virtual ~cMaterial() = default;
    // Shade mode, blend, texture and cull mode on the drawer's device, each only when it
    // differs from the state cache; noCull (or two-sided) turns culling off. 0 when a device
    // call fails.
    virtual int apply(const c3Ddrawer& drawer, int noCull);
    // Draws the projected polygon in one, two or three passes (amount, environment map);
    // noCull as for apply.
    virtual int drawPolygon(const c3Ddrawer& drawer, _tScreenPolygon& polygon, int noCull);
    // Draws triangles of three vertices each, one after the other, as drawPolygon draws each
    // (the vertices are not changed); noCull as for apply.
    int drawTriangles(const c3Ddrawer& drawer, const render::TLVertex* vertices, int triangles, int noCull);
    // The maps' values at the time, then the colours the drawer uses and the transparent flag.
    virtual void update(float time);
    virtual std::unique_ptr<cMaterial> clone() const;
    // What the script reader sets at a material's closing brace.
    void finishDefinition();
    // The device texture of the texture map, null when there is none or its amount is 0.
    const render::Surface* textureHandle() const;
    // Whether the texture map's texture has alpha bits: such a material is always transparent.
    bool textureHasAlpha() const;

    i32 serial;  // from the counter shared with the scene nodes; kept by clone
    std::string name;
    std::unique_ptr<cMap> textureMap;
    std::unique_ptr<cMap> environmentMap;  // reflection map
    std::unique_ptr<cMap> bumpMap;         // read and kept, not drawn
    float ambient[3] = {0, 0, 0};          // colours 0..1
    float diffuse[3] = {1, 1, 1};
    float specular[3] = {1, 1, 1};
    float drawColor[3] = {255, 255, 255};  // 0..255: what light is multiplied with
    float drawAmbient[3] = {0, 0, 0};
    float selfIllumination = 0;
    float transparency = 0;  // 0 (opaque) to 1, whichever file it came from
    i32 shading = kShadingPhong;
    i32 transparencyMode = kTransparencyMixing;
    i32 textured = 0;
    i32 transparent = 0;
    i32 twoSided = 0;

protected:
    void copyTo(cMaterial& to) const;
};

// A material whose colours and transparency follow tracks; a missing track leaves its value
// as it is.
class cIMaterial : public cMaterial {
public:
    void update(float time) override;
    std::unique_ptr<cMaterial> clone() const override;

    std::unique_ptr<cView3Di_position> ambientTrack;
    std::unique_ptr<cView3Di_position> diffuseTrack;
    std::unique_ptr<cView3Di_position> specularTrack;
    std::unique_ptr<cView3Di_position> selfIlluminationTrack;
    std::unique_ptr<cView3Di_position> transparencyTrack;
    std::unique_ptr<cView3Di_enum> transparencyModeTrack;
};
