/*
 * Pushes the vertices of listed meshes away from a magnet node's world position. Parse resolves
 * the magnet by name, the meshes after `at` and an optional `radius` track. Execute works in each
 * mesh's own space and recomputes the normals afterwards. A mesh restarts from its base vertices
 * only while its deformed flag is clear, so several magnets on one mesh in a frame add up.
 */
#include "view3d/magnet3d.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine3d/engine3d.h"
#include "script/scanner.h"
#include "view3d/objects3d.h"

std::unique_ptr<cZELT3Dcommand> NewZELT3Dmagnet(cZELTview3D* view) { return std::make_unique<cZELT3Dmagnet>(view); }

int cZELT3Dmagnet::Parse(cScanner& s) {
    if (!NeedAnimation(s, "magnet")) return 0;
    const std::string name = s.ReadString();
    magnet = view->animation->findObject(name.c_str());
    if (!magnet) {
        s.Error(-1, "Could not find magnet object named \"%s\"!", name.c_str());
        return 0;
    }
    s.Expect(kTokAt);
    if (!ParseObjectList(s, view->animation, ObjectListKind::Meshes, meshes)) return 0;
    if (IsScriptWord(s, "radius")) {
        s.NextToken();
        radius = ParseNonNegativeTrack(s, 1);
    }
    return 1;
}

int cZELT3Dmagnet::Execute(float, float rel, float) {
    if (!magnet) return 0;
    // The translation column of the world matrix, so the magnet's position in world space.
    const _tVector centre = {magnet->worldMatrix.m[0][3], magnet->worldMatrix.m[1][3], magnet->worldMatrix.m[2][3]};
    float r = 1.0f;
    if (radius) {
        r = ValuesAt(*radius, rel)[0];
    } else if (const auto* mesh = dynamic_cast<const c3Dmesh*>(magnet)) {
        const _tVector& corner = mesh->boxCorners[0];
        r = std::max({std::fabs(corner.x), std::fabs(corner.y), std::fabs(corner.z)});
    }
    // A zero radius leaves the meshes as they are, not even reset to their base vertices.
    if (r == 0) return 1;
    for (c3Dobject* node : meshes) {
        auto& mesh = static_cast<c3Dmesh&>(*node);
        const _tMatrix& inverse = mesh.inverseWorld;
        const _tVector c = TransformPoint(inverse, centre);
        float s = 0;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) s += inverse.m[i][j] * inverse.m[i][j];
        // s sums the squares of the inverse's 3x3 part, which is 3 for an unscaled mesh, so reach
        // is 2 r there; with r 1, a vertex at distance 1 moves out to 1.5.
        const float reach = 2 * r * s / 3;
        if (!mesh.deformed) mesh.vertices = mesh.baseVertices;
        mesh.deformed = 1;
        for (_tVector& v : mesh.vertices) {
            const _tVector d = v - c;
            const float l = Length(d);
            // A vertex at the centre has no direction to move in.
            if (l < reach && l > 0) v = c + d * ((reach + l) / (2 * l));
        }
        mesh.computeNormals();
    }
    return 1;
}
