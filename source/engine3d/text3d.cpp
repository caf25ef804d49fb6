/*
 * The text scene file: load only clears the file and reports 0, and clone copies the file's
 * contents into a new one. Each parse method for a procedural object hands its type to
 * parseScripted.
 */
#include "engine3d/text3d.h"

#include "engine3d/bezier3d.h"
#include "engine3d/lightray3d.h"
#include "engine3d/particle3d.h"
#include "engine3d/spike3d.h"
#include "engine3d/water3d.h"
#include "engine3d/wobbler3d.h"
#include "script/scanner.h"

int cText3Dfile::load(const char*) {
    clear();
    return 0;
}

std::unique_ptr<c3Dfile> cText3Dfile::clone() const {
    auto copy = std::make_unique<cText3Dfile>();
    copyInto(*copy);
    return copy;
}

// Reads nothing; the object is left as it is.
void cText3Dfile::parseObjectBody(c3Dobject&, const std::function<bool(cScanner&)>&) {}

// These differ only in the type that parseScripted builds and parses.
std::unique_ptr<c3Dobject> cText3Dfile::parseBezierSurface() { return parseScripted<c3Dbeziersurface>(); }
std::unique_ptr<c3Dobject> cText3Dfile::parseSpike() { return parseScripted<c3Dspike>(); }
std::unique_ptr<c3Dobject> cText3Dfile::parseWaterSurface() { return parseScripted<c3Dwatersurface>(); }
std::unique_ptr<c3Dobject> cText3Dfile::parseParticleSplash() { return parseScripted<c3Dp_splash>(); }
std::unique_ptr<c3Dobject> cText3Dfile::parseParticleFirework() { return parseScripted<c3Dp_firework>(); }
std::unique_ptr<c3Dobject> cText3Dfile::parseParticleWeatherSnow() {
    return parseScripted<c3Dp_weather_snow>();
}
std::unique_ptr<c3Dobject> cText3Dfile::parseLightRay() { return parseScripted<c3Dlightray>(); }
std::unique_ptr<c3Dobject> cText3Dfile::parseWobbler() { return parseScripted<c3Dwobbler>(); }
