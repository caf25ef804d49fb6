/*
 * Gives the particle types script hooks that read no statement of their own, always returning
 * false, and do nothing after the closing brace.
 */
#include "engine3d/particle3d.h"

c3Dparticle_system::c3Dparticle_system() { objectType = k3DParticles; }

bool c3Dp_splash::parseStatement(cScanner&, cText3Dfile&) { return false; }
void c3Dp_splash::endParse(cScanner&, cText3Dfile&) {}
bool c3Dp_firework::parseStatement(cScanner&, cText3Dfile&) { return false; }
void c3Dp_firework::endParse(cScanner&, cText3Dfile&) {}
bool c3Dp_weather_snow::parseStatement(cScanner&, cText3Dfile&) { return false; }
void c3Dp_weather_snow::endParse(cScanner&, cText3Dfile&) {}
