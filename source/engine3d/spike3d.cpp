/*
 * A spike takes no script statements of its own and needs no finishing.
 */
#include "engine3d/spike3d.h"

bool c3Dspike::parseStatement(cScanner&, cText3Dfile&) { return false; }

void c3Dspike::endParse(cScanner&, cText3Dfile&) {}
