// The view3D subcommands that name objects of the scene: `show`, `hide` and `draw`, and the
// object lists they (and `magnet`) read.
#pragma once
#include <memory>
#include <vector>

#include "view3d/view3d.h"

class c3Dfile;
class c3Dobject;

// What `all` stands for in an object list, and which nodes a name may give.
enum class ObjectListKind {
    Marked,  // `all`: nothing, the whole tree is meant
    Nodes,   // `all`: every node of the tree
    Meshes,  // `all`: every mesh; a name must give a mesh
};

// Reads `all` or one or more names separated by `,` into list; false after the error.
bool ParseObjectList(cScanner& scanner, const c3Dfile* scene, ObjectListKind kind, std::vector<c3Dobject*>& list);

// Sets the shown flag (extra[0]) of the listed nodes, or of every node for an empty list.
class cZELT3Dshow : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Parse(cScanner& scanner) override;
    int Execute(float t, float rel, float frac) override;

    std::vector<c3Dobject*> objects;

protected:
    // The word in the messages and the flag written.
    virtual const char* word() const { return "show"; }
    virtual i32 shown() const { return 1; }
};

class cZELT3Dhide : public cZELT3Dshow {
public:
    using cZELT3Dshow::cZELT3Dshow;

protected:
    const char* word() const override { return "hide"; }
    i32 shown() const override { return 0; }
};

// Draws the listed nodes alone, or the whole tree for an empty list, then the queued
// transparent polygons.
class cZELT3Ddraw : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Parse(cScanner& scanner) override;
    int Execute(float t, float rel, float frac) override;

    std::vector<c3Dobject*> objects;
};

std::unique_ptr<cZELT3Dcommand> NewZELT3Dshow(cZELTview3D* view);
std::unique_ptr<cZELT3Dcommand> NewZELT3Dhide(cZELTview3D* view);
std::unique_ptr<cZELT3Dcommand> NewZELT3Ddraw(cZELTview3D* view);
