#include "engine3d/material.h"

#include "engine3d/serial.h"

void cMap::setName(const char* newName) { name = newName ? newName : ""; }

std::unique_ptr<cMap> cMap::clone() const { return std::make_unique<cMap>(*this); }

cMaterial::cMaterial() : serial(TakeSerial()) {}

void cMaterial::copyTo(cMaterial& to) const {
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
