// The `magnet` subcommand of view3D: pushes the vertices of meshes away from a node.
#pragma once
#include <memory>
#include <vector>

#include "view3d/view3d.h"

class c3Dobject;

class cZELT3Dmagnet : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Parse(cScanner& scanner) override;
    // Within 2 r s / 3 of the magnet's centre (s: how much the mesh's inverse world matrix
    // scales) a vertex at distance l moves out to the mean of l and that radius.
    int Execute(float t, float rel, float frac) override;

    c3Dobject* magnet = nullptr;
    std::vector<c3Dobject*> meshes;  // every one a c3Dmesh
    std::unique_ptr<cView3Di_position> radius;
};

std::unique_ptr<cZELT3Dcommand> NewZELT3Dmagnet(cZELTview3D* view);
