/*
 * Parse hooks for c3Dwobbler: every word is refused and endParse does nothing.
 */
#include "engine3d/wobbler3d.h"

bool c3Dwobbler::parseStatement(cScanner&, cText3Dfile&) { return false; }

void c3Dwobbler::endParse(cScanner&, cText3Dfile&) {}
