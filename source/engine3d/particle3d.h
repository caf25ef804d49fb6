// Particle systems: a fixed number of textured, camera-facing triangles placed by their own
// update (a splash of drops, fireworks, falling snow) and drawn by one shared batched routine.
#pragma once
#include "engine3d/object3d.h"

class cScanner;
class cText3Dfile;

class c3Dparticle_system : public c3Dobject {
public:
    c3Dparticle_system();
};

class c3Dp_splash : public c3Dparticle_system {
public:
    // One statement of this type in a scene script at the current word; false (nothing read)
    // when the word is not one of them. Errors unwind through the scanner.
    bool parseStatement(cScanner& scanner, cText3Dfile& file);
    // After the closing brace: checks the values and builds what they describe.
    void endParse(cScanner& scanner, cText3Dfile& file);
};

class c3Dp_firework : public c3Dparticle_system {
public:
    bool parseStatement(cScanner& scanner, cText3Dfile& file);
    void endParse(cScanner& scanner, cText3Dfile& file);
};

class c3Dp_weather_snow : public c3Dparticle_system {
public:
    bool parseStatement(cScanner& scanner, cText3Dfile& file);
    void endParse(cScanner& scanner, cText3Dfile& file);
};
