// A water surface: a mesh grid moved by waves and splashes, clipped by a mesh.
#pragma once
#include "engine3d/mesh3d.h"

class cScanner;
class cText3Dfile;

class c3Dwatersurface : public c3Dmesh {
public:
    // One statement of this type in a scene script at the current word; false (nothing read)
    // when the word is not one of them. Errors unwind through the scanner.
    bool parseStatement(cScanner& scanner, cText3Dfile& file);
    // After the closing brace: checks the values and builds what they describe.
    void endParse(cScanner& scanner, cText3Dfile& file);
};
