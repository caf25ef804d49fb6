// A Bezier surface: a patch of 4x4 control points, tessellated into a mesh.
#pragma once
#include "engine3d/mesh3d.h"

class cScanner;
class cText3Dfile;

class c3Dbeziersurface : public c3Dmesh {
public:
    // One statement of this type in a scene script at the current word; false (nothing read)
    // when the word is not one of them. Errors unwind through the scanner.
    bool parseStatement(cScanner& scanner, cText3Dfile& file);
    // After the closing brace: checks the values and builds what they describe.
    void endParse(cScanner& scanner, cText3Dfile& file);
};
