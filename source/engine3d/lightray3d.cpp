/*
 * Light rays accept no Text3D statements and need no end-of-parse step.
 */
#include "engine3d/lightray3d.h"

bool c3Dlightray::parseStatement(cScanner&, cText3Dfile&) { return false; }

void c3Dlightray::endParse(cScanner&, cText3Dfile&) {}
