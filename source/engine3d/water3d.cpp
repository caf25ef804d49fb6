/*
 * Parse hooks for c3Dwatersurface that accept no statement and build nothing.
 */
#include "engine3d/water3d.h"

bool c3Dwatersurface::parseStatement(cScanner&, cText3Dfile&) { return false; }

void c3Dwatersurface::endParse(cScanner&, cText3Dfile&) {}
