// The procedural objects of Text3D scenes (shapes and particle systems) by their type word,
// and the scene being read as their statements see it. The shapes fill the table
// (shapes/shapetable.cpp) and the Text3D reader consults it, so neither includes the other.
#pragma once
#include <cstddef>
#include <memory>
#include <span>

#include "engine3d/model/file3d.h"
#include "engine3d/model/opener3d.h"

class cScanner;

// A scene file being read, as the statements of its procedural objects see it.
class c3Dscenereader : public c3Dfile {
public:
    // Reads an object of the type word (the word already passed): `"name" { statements }`.
    virtual std::unique_ptr<c3Dobject> parseShape(const char* typeWord) = 0;

    // Serves merged scenes and particle textures; without one a merge cannot load.
    _t3Dopener opener;
    // Vertices the procedural shapes of this load have built or wave so far (TakeShapeVertices).
    size_t shapeVertices = 0;
};

// A procedural object type: its word, a new node, the node's own statements (false for a word
// that is not one of them) and what it does once its body is read.
struct _tShapeType {
    const char* word;
    std::unique_ptr<c3Dobject> (*make)();
    bool (*statement)(c3Dobject& node, cScanner& scanner, c3Dscenereader& file);
    void (*end)(c3Dobject& node, cScanner& scanner, c3Dscenereader& file);
};

// Every type; no two share a word.
std::span<const _tShapeType> ShapeTypes();
