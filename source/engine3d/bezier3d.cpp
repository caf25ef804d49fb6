/*
 * Parsing hooks: no statement is recognised, and ending the parse does nothing.
 */
#include "engine3d/bezier3d.h"

bool c3Dbeziersurface::parseStatement(cScanner&, cText3Dfile&) { return false; }

void c3Dbeziersurface::endParse(cScanner&, cText3Dfile&) {}
