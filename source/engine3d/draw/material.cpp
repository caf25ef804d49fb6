/*
 * Implements maps and materials. The update methods pull animated values from tracks, then derive
 * the 0..255 draw colours and the transparent flag from them. clone and copyTo give copies whose
 * maps are cloned and whose tracks go through CloneTrack. apply brings shade mode, blend, texture
 * and cull mode on the device in line with the material. It goes through the shared state cache,
 * so a device call is made only when a cached value differs, and the cache changes only after the
 * call succeeds. drawPolygon draws up to three passes, and drawTriangles batches plain triangles
 * into one list call.
 */
#include "engine3d/draw/material.h"

#include <algorithm>

#include "anim/interpolators.h"
#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/polygon3d.h"
#include "engine3d/draw/serial.h"
#include "textures/texture.h"

using namespace render;

namespace {

// The track's first value at the time into value; nothing without a track.
void Follow(cView3Di_position* track, float time, float& value) {
    // Without a track the value keeps what it had, which is how a missing track leaves a map value
    // alone.
    if (!track) return;
    track->Evaluate(time);
    // Only the first component of the track's values is used.
    value = track->values[0];
}

bool SetBlend(Device3D* device, i32 mode) {
    // The source factor is always source alpha; every mode but additive gets the
    // inverse-source-alpha destination.
    const u32 destination = mode == kTransparencyAdditive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA;
    return device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA) == D3D_OK &&
           device->SetRenderState(D3DRENDERSTATE_DESTBLEND, destination) == D3D_OK;
}

bool SetCachedTexture(Device3D* device, const Surface* texture) {
    _tStateCache& cache = StateCache();
    // Compares addresses only. After a reset the cache holds kUnknownTexture, so the first
    // texture, null included, is always set.
    if (cache.texture == texture) return true;
    if (device->SetTexture(texture) != D3D_OK) return false;
    // The cache is written only after success, so a failed call is retried by the next material.
    cache.texture = texture;
    return true;
}

// One point, one line or a fan, as many vertices as the polygon has.
bool Draw(Device3D* device, const render::TLVertex* vertices, u32 count) {
    if (count == 0) return true;
    // One vertex draws a point, two a line, three or more a fan.
    const PrimitiveType type = count == 1 ? D3DPT_POINTLIST : count == 2 ? D3DPT_LINELIST : D3DPT_TRIANGLEFAN;
    return device->DrawPrimitive(type, kVertexFormatTL2, vertices, count, kDrawWait | kDrawNoExtents) == D3D_OK;
}

void FollowColor(cView3Di_position* track, float time, float (&color)[3]) {
    if (!track) return;
    track->Evaluate(time);
    // Three components, taken as red, green and blue.
    for (int i = 0; i < 3; i++) color[i] = track->values[size_t(i)];
}

}  // namespace

// A null name becomes an empty string.
void cMap::setName(const char* newName) { name = newName ? newName : ""; }

// A plain map has nothing animated.
void cMap::update(float) {}

// Member-wise copy: the texture pointer is copied, not the texture.
std::unique_ptr<cMap> cMap::clone() const { return std::make_unique<cMap>(*this); }

void cIMap::update(float time) {
    Follow(uScaleTrack.get(), time, uScale);
    Follow(uOffsetTrack.get(), time, uOffset);
    Follow(vScaleTrack.get(), time, vScale);
    Follow(vOffsetTrack.get(), time, vOffset);
    Follow(amountTrack.get(), time, amount);
}

std::unique_ptr<cMap> cIMap::clone() const {
    auto copy = std::make_unique<cIMap>();
    // The base part is assigned first, then each track goes through CloneTrack.
    static_cast<cMap&>(*copy) = static_cast<const cMap&>(*this);
    copy->uScaleTrack = CloneTrack(uScaleTrack);
    copy->uOffsetTrack = CloneTrack(uOffsetTrack);
    copy->vScaleTrack = CloneTrack(vScaleTrack);
    copy->vOffsetTrack = CloneTrack(vOffsetTrack);
    copy->amountTrack = CloneTrack(amountTrack);
    return copy;
}

// The values keep whatever the tracks last set.
void cIMap::clear() {
    uScaleTrack.reset();
    uOffsetTrack.reset();
    vScaleTrack.reset();
    vOffsetTrack.reset();
    amountTrack.reset();
}

// The serial is taken at construction, and copyTo overwrites it, so a clone carries the original's
// serial.
cMaterial::cMaterial() : serial(TakeSerial()) {}

void cMaterial::finishDefinition() {
    // With a texture map the colour is full 255 and ambient 0, so the texture supplies the colour;
    // without one, diffuse 0.5 gives 127.5.
    textured = textureMap ? 1 : 0;
    for (int i = 0; i < 3; i++) {
        drawColor[i] = textureMap ? 255.0f : 255.0f * diffuse[i];
        drawAmbient[i] = textureMap ? 0.0f : 255.0f * ambient[i];
    }
    // Here only a nonzero transparency makes the material transparent; update uses a wider rule.
    transparent = transparency != 0 ? 1 : 0;
}

void cMaterial::update(float time) {
    // The maps are updated first so that the texture amount used below is current.
    for (cMap* map : {textureMap.get(), environmentMap.get(), bumpMap.get()})
        if (map) map->update(time);
    const float a = textureMap ? textureMap->amount : 0.0f;
    textured = textureMap ? 1 : 0;
    for (int i = 0; i < 3; i++) {
        // The texture amount blends full white with the diffuse colour. Example: amount 0.25 and
        // diffuse 0.4 give 0.25·255 + 0.75·102 = 140.25.
        drawColor[i] = textureMap ? a * 255.0f + (1 - a) * 255.0f * diffuse[i] : 255.0f * diffuse[i];
        drawAmbient[i] = (textureMap ? 1 - a : 1.0f) * 255.0f * ambient[i];
    }
    // Opaque only when transparency is 0, the mode is mixing and the texture has no alpha.
    // Additive, subtractive and filter materials are always queued as transparent.
    transparent = (transparency == 0 && transparencyMode == kTransparencyMixing && !textureHasAlpha()) ? 0 : 1;
}

void cMaterial::copyTo(cMaterial& to) const {
    // Tracks are not copied here; cIMaterial::clone adds them.
    to.serial = serial;
    to.name = name;
    to.textureMap = textureMap ? textureMap->clone() : nullptr;
    to.environmentMap = environmentMap ? environmentMap->clone() : nullptr;
    to.bumpMap = bumpMap ? bumpMap->clone() : nullptr;
    for (int i = 0; i < 3; i++) {
        to.ambient[i] = ambient[i];
        to.diffuse[i] = diffuse[i];
        to.specular[i] = specular[i];
        to.drawColor[i] = drawColor[i];
        to.drawAmbient[i] = drawAmbient[i];
    }
    to.selfIllumination = selfIllumination;
    to.transparency = transparency;
    to.shading = shading;
    to.transparencyMode = transparencyMode;
    to.textured = textured;
    to.transparent = transparent;
    to.twoSided = twoSided;
}

std::unique_ptr<cMaterial> cMaterial::clone() const {
    auto copy = std::make_unique<cMaterial>();
    copyTo(*copy);
    return copy;
}

void cIMaterial::update(float time) {
    // The tracks are evaluated first, so the base update derives the draw colours from the new
    // values.
    FollowColor(ambientTrack.get(), time, ambient);
    FollowColor(diffuseTrack.get(), time, diffuse);
    FollowColor(specularTrack.get(), time, specular);
    Follow(selfIlluminationTrack.get(), time, selfIllumination);
    Follow(transparencyTrack.get(), time, transparency);
    if (transparencyModeTrack) {
        transparencyModeTrack->Evaluate(time);
        transparencyMode = transparencyModeTrack->value;
    }
    cMaterial::update(time);
}

std::unique_ptr<cMaterial> cIMaterial::clone() const {
    auto copy = std::make_unique<cIMaterial>();
    copyTo(*copy);
    copy->ambientTrack = CloneTrack(ambientTrack);
    copy->diffuseTrack = CloneTrack(diffuseTrack);
    copy->specularTrack = CloneTrack(specularTrack);
    copy->selfIlluminationTrack = CloneTrack(selfIlluminationTrack);
    copy->transparencyTrack = CloneTrack(transparencyTrack);
    copy->transparencyModeTrack = CloneTrack(transparencyModeTrack);
    return copy;
}

const Surface* cMaterial::textureHandle() const {
    // A texture amount of 0 counts as no texture, so apply sets a null texture.
    if (!textureMap || !textureMap->texture || textureMap->amount == 0) return nullptr;
    return textureMap->texture->handle.get();
}

bool cMaterial::textureHasAlpha() const {
    return textureMap && textureMap->texture && textureMap->texture->alphaBits > 0;
}

int cMaterial::apply(const c3Ddrawer& drawer, int noCull) {
    Device3D* device = drawer.device;
    if (!device) return 0;
    _tStateCache& cache = StateCache();
    // Only flat shading maps to flat; Gouraud, Phong and metal all draw Gouraud.
    const i32 shade = shading == kShadingFlat ? i32(D3DSHADE_FLAT) : i32(D3DSHADE_GOURAUD);
    if (cache.shadeMode != shade) {
        if (device->SetRenderState(D3DRENDERSTATE_SHADEMODE, u32(shade)) != D3D_OK) return 0;
        cache.shadeMode = shade;
    }
    // The cache holds the material's transparency mode here, not a device blend value.
    if (cache.blendMode != transparencyMode) {
        // Filter leaves the blend as it is.
        if (transparencyMode != kTransparencyFilter && !SetBlend(device, transparencyMode)) return 0;
        cache.blendMode = transparencyMode;
    }
    if (!SetCachedTexture(device, textureHandle())) return 0;
    // Back faces are culled clockwise unless the drawer or the material turns culling off.
    const i32 cull = noCull || twoSided ? i32(D3DCULL_NONE) : i32(D3DCULL_CW);
    if (cache.cullMode != cull) {
        if (device->SetRenderState(D3DRENDERSTATE_CULLMODE, u32(cull)) != D3D_OK) return 0;
        cache.cullMode = cull;
    }
    return 1;
}

int cMaterial::drawPolygon(const c3Ddrawer& drawer, _tScreenPolygon& polygon, int noCull) {
    Device3D* device = drawer.device;
    if (!device || !apply(drawer, noCull)) return 0;
    // Clamped to 0..8; a count of 0 draws nothing and succeeds.
    const u32 count = u32(std::clamp(polygon.count, 0, kMaxPolygonVertices));
    render::TLVertex* v = polygon.vertices;
    const Surface* texture = textureHandle();
    const float amount = textureMap ? textureMap->amount : 1.0f;
    if (texture && amount > 0 && amount < 1) {
        // The colour alone first, then the texture over it with its share as alpha.
        if (!SetCachedTexture(device, nullptr) || !Draw(device, v, count) || !SetCachedTexture(device, texture))
            return 0;
        for (u32 i = 0; i < count; i++) {
            // Alpha is scaled in place: a vertex alpha of 200 with amount 0.25 becomes 50, so the
            // caller's polygon is changed.
            const u32 alpha = u32(float(v[i].diffuse >> 24) * amount);
            v[i].diffuse = (v[i].diffuse & 0x00FFFFFFu) | alpha << 24;
        }
    }
    if (!Draw(device, v, count)) return 0;
    // A reflection map whose texture could not be loaded adds nothing: untextured, its pass
    // would wash the face out in white.
    const Surface* reflection =
        environmentMap && environmentMap->texture ? environmentMap->texture->handle.get() : nullptr;
    // Without a reflection, the one or two passes above are all.
    if (!reflection) return 1;
    // The reflection is added on top, as strong as the map's amount lets through the
    // material's transparency.
    if (StateCache().blendMode != kTransparencyAdditive) {
        if (!SetBlend(device, kTransparencyAdditive)) return 0;
        StateCache().blendMode = kTransparencyAdditive;
    }
    if (!SetCachedTexture(device, reflection)) return 0;
    // Example: amount 0.5 and transparency 0.2 give alpha 0.5·0.8·255 = 102.
    const u32 alpha = ByteOf(environmentMap->amount * (1 - transparency) * 255);
    for (u32 i = 0; i < count; i++) {
        v[i].diffuse = alpha << 24 | 0x00FFFFFFu;
        // The environment coordinates replace the base texture coordinates, so the polygon's
        // vertices are rewritten for this pass.
        v[i].tu = v[i].tu2;
        v[i].tv = v[i].tv2;
    }
    return Draw(device, v, count);
}

int cMaterial::drawTriangles(const c3Ddrawer& drawer, const render::TLVertex* vertices, int triangles, int noCull) {
    if (triangles <= 0) return 1;
    // A texture mixed with the colour and a reflection take passes of their own, each
    // triangle's before the next triangle's: those go one by one.
    const float amount = textureMap ? textureMap->amount : 1.0f;
    // The same conditions that give drawPolygon extra passes.
    const bool passes = (textureHandle() && amount > 0 && amount < 1) ||
                        (environmentMap && environmentMap->texture && environmentMap->texture->handle);
    // Each triangle is copied into a local record, so drawPolygon's rewriting never reaches the
    // caller's vertices.
    if (triangles == 1 || passes) {
        _tScreenPolygon polygon;
        polygon.count = 3;
        polygon.material = this;
        for (int t = 0; t < triangles; t++) {
            std::copy_n(vertices + 3 * t, 3, polygon.vertices);
            if (!drawPolygon(drawer, polygon, noCull)) return 0;
        }
        return 1;
    }
    Device3D* device = drawer.device;
    if (!device || !apply(drawer, noCull)) return 0;
    // One triangle-list call with three vertices per triangle.
    return device->DrawPrimitive(D3DPT_TRIANGLELIST, kVertexFormatTL2, vertices, u32(3 * triangles),
                                 kDrawWait | kDrawNoExtents) == D3D_OK;
}
