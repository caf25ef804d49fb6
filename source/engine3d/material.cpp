/*
 * Holds materials and their texture maps, plus animated variants (cIMap, cIMaterial) that read
 * their values from tracks at a given time. cMaterial::update turns diffuse, ambient and the
 * texture map's amount into the 0–255 drawColor and drawAmbient and into the transparent flag.
 * cIMaterial::update evaluates its own tracks first and then calls the base update, so the derived
 * colours come from the new values. Cloning goes through copyTo, which clones each map through its
 * own virtual clone; the animated classes then add track copies made by CloneTrack.
 */
#include "engine3d/material.h"

#include "engine3d/object3d.h"
#include "engine3d/polygon3d.h"
#include "engine3d/serial.h"
#include "textures/texture.h"
#include "timeline/collector.h"

namespace {

// The track's first value at the time into value; nothing without a track.
void Follow(cView3Di_position* track, float time, float& value) {
    if (!track) return;
    track->Evaluate(time);
    value = track->values[0];
}

// Like Follow, but copies the first three track values into an RGB triple; without a track the
// colour keeps its old value.
void FollowColor(cView3Di_position* track, float time, float (&color)[3]) {
    if (!track) return;
    track->Evaluate(time);
    for (int i = 0; i < 3; i++) color[i] = track->values[size_t(i)];
}

}  // namespace

// A null name is stored as the empty string, so name.c_str() stays valid for resolveTexture.
void cMap::setName(const char* newName) { name = newName ? newName : ""; }

// texture is overwritten on every call, so a failed lookup drops any texture found before; the
// result tells whether one is now set.
bool cMap::resolveTexture(cZELTdatacollector& textures) {
    _tCollectorItem* item = textures.Get(name.c_str());
    texture = item ? item->As<_tTexture>() : nullptr;
    return texture != nullptr;
}

// A plain map has no tracks, so its values stay as loaded.
void cMap::update(float) {}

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
    // Assigning through the base reference copies the cMap part (name, texture, scales, offsets,
    // amount); the track pointers are then filled from CloneTrack of the source's tracks.
    static_cast<cMap&>(*copy) = static_cast<const cMap&>(*this);
    copy->uScaleTrack = CloneTrack(uScaleTrack);
    copy->uOffsetTrack = CloneTrack(uOffsetTrack);
    copy->vScaleTrack = CloneTrack(vScaleTrack);
    copy->vOffsetTrack = CloneTrack(vOffsetTrack);
    copy->amountTrack = CloneTrack(amountTrack);
    return copy;
}

// Only the tracks are dropped: the last evaluated values stay, and update no longer changes them.
void cIMap::clear() {
    uScaleTrack.reset();
    uOffsetTrack.reset();
    vScaleTrack.reset();
    vOffsetTrack.reset();
    amountTrack.reset();
}

// The serial taken here is replaced by the source's in copyTo, so a copy keeps the serial that
// meshes link by.
cMaterial::cMaterial() : serial(TakeSerial()) {}

void cMaterial::finishDefinition() {
    // Example: without a texture map and with diffuse 0.5, drawColor is 127.5 and drawAmbient is
    // 255·ambient; with a map, colour is 255 and ambient 0.
    textured = textureMap ? 1 : 0;
    for (int i = 0; i < 3; i++) {
        drawColor[i] = textureMap ? 255.0f : 255.0f * diffuse[i];
        drawAmbient[i] = textureMap ? 0.0f : 255.0f * ambient[i];
    }
    transparent = transparency != 0 ? 1 : 0;
}

void cMaterial::update(float time) {
    for (cMap* map : {textureMap.get(), environmentMap.get(), bumpMap.get()})
        if (map) map->update(time);
    // The map's amount a blends white with diffuse. Example: a 0.25 and diffuse 0.4 give 0.25·255
    // + 0.75·102 = 140.25, and ambient 0.4 gives 0.75·102 = 76.5.
    const float a = textureMap ? textureMap->amount : 0.0f;
    textured = textureMap ? 1 : 0;
    for (int i = 0; i < 3; i++) {
        drawColor[i] = textureMap ? a * 255.0f + (1 - a) * 255.0f * diffuse[i] : 255.0f * diffuse[i];
        drawAmbient[i] = (textureMap ? 1 - a : 1.0f) * 255.0f * ambient[i];
    }
    // Only zero transparency in mixing mode is opaque: every other mode counts as transparent even
    // at zero, which finishDefinition does not do.
    transparent = (transparency == 0 && transparencyMode == kTransparencyMixing) ? 0 : 1;
}

void cMaterial::copyTo(cMaterial& to) const {
    to.serial = serial;
    to.name = name;
    // Each map is cloned, never shared, so animating one material's map leaves the other's alone.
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
    FollowColor(ambientTrack.get(), time, ambient);
    FollowColor(diffuseTrack.get(), time, diffuse);
    FollowColor(specularTrack.get(), time, specular);
    Follow(selfIlluminationTrack.get(), time, selfIllumination);
    Follow(transparencyTrack.get(), time, transparency);
    if (transparencyModeTrack) {
        transparencyModeTrack->Evaluate(time);
        // The mode comes from the track's single value field, not from values[0] as in Follow.
        transparencyMode = transparencyModeTrack->value;
    }
    // Must run last: the base update derives drawColor, drawAmbient and transparent from the
    // values the tracks just set.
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

// The base material sets no draw state and reports success.
int cMaterial::apply(int) { return 1; }

int cMaterial::drawPolygon(_tScreenPolygon&) { return 1; }
