// The vertex stage of mesh drawing, as the steps it runs in order: cull (the box, then the
// faces), transform, light, project and submit. Each step goes over a mesh's whole arrays (two
// threads share the long ones), so that one step can be replaced without the others. The
// particle systems use the steps they share: transform and project.
#pragma once
#include <vector>

#include "engine3d/draw/projector3d.h"
#include "engine3d/draw/vector3d.h"
#include "render/render3d.h"

class c3Dmesh;
class cMaterial;

// The processor family the long loops of the steps run on: the widest the processor has,
// unless told otherwise. Every family gives bitwise the same results.
enum class VertexFamily { kScalar, kAvx2, kAvx512 };
// False, changing nothing, where the processor lacks the family.
bool UseVertexFamily(VertexFamily family);
VertexFamily CurrentVertexFamily();

// ---- cull ----

// The kOut* bits that every corner of a box has (all: the box is out of view) and that any
// corner has (any: its faces may need clipping), with the corners taken by view into camera
// space.
struct _tBoxCodes {
    int all, any;
};
_tBoxCodes CullBox(const c3Dprojector& projector, const _tMatrix& view, const _tVector (&corners)[8]);

// Clears the vertex marks and light sums of the first vertexCount vertices, then marks the
// visible ones among the first faceCount faces (with a material, indices below vertexCount,
// facing eye unless cullBackfaces is off or the material is two-sided) and the vertices they
// use, and clears the light sums of the visible flat faces. Returns the material of the
// visible faces when they all have the same one, else null.
const cMaterial* CullFaces(c3Dmesh& mesh, size_t vertexCount, size_t faceCount, bool cullBackfaces,
                           const _tVector& eye);

// ---- transform ----

// TransformPoint by a view matrix, inlined for the loops over many points.
[[gnu::always_inline]] inline _tVector ToCamera(const _tMatrix& view, const _tVector& p) {
    const float(&m)[4][4] = view.m;
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

// The camera-space positions of the marked vertices among the first count of points, and the
// reflection coordinates of those that are environment-mapped, from their normals.
void TransformVertices(c3Dmesh& mesh, const std::vector<_tVector>& points, size_t count);

// ---- light ----

// Adds the light of the scene's lights to the mesh's light sums.
void LightVertices(c3Dmesh& mesh);

// An omni or spot light in the mesh's object space.
struct _tPointLight {
    _tVector position, colour;
    bool spot;
    _tVector axis;          // unit, from the spot's target to the spot
    float cosHot, cosFall;  // of the half angles of the hotspot and the falloff
};
// Adds colour x d / |L| x cone(L / |L|) to every visible flat face and every visible vertex,
// where L runs from the face centre or vertex to the light and d = dot(L, normal) > 0; the
// cone is 1 for an omni light and, for a spot, 1 within the hotspot, falling linearly to 0 at
// the falloff.
void AddPointLight(c3Dmesh& mesh, const _tPointLight& light);
// Adds colour to every visible flat face and every visible vertex.
void AddAmbientLight(c3Dmesh& mesh, const _tVector& colour);

// ---- project ----

// A camera-space point projected about the viewport's centre, as the screen mapping places a
// mesh vertex; its depth comes apart (ProjectedDepth), as points that land off the screen do
// not need it.
struct _tCentredPoint {
    float x, y, rhw;
};
// False, leaving out alone, for a point at or behind the eye plane (or NaN).
[[gnu::always_inline]] inline bool ProjectCentred(const _tScreenMapping& mapping, const _tVector& p,
                                                  _tCentredPoint& out) {
    const float w = p.z + mapping.p33;
    if (!(w > 0)) return false;
    const float rhw = 1.0f / w;
    out = {p.x * mapping.p00 * rhw, p.y * mapping.p11 * rhw, rhw};
    return true;
}
// The projected depth sz of a camera-space depth z with its rhw from ProjectCentred.
[[gnu::always_inline]] inline float ProjectedDepth(const _tScreenMapping& mapping, float z, float rhw) {
    return (z * mapping.p22 + mapping.p23) * rhw;
}

// Lights and projects every marked vertex among the first count for the material only (none:
// nothing is projected), noting in screenMaterial which material each screen vertex holds.
void ProjectVertices(const c3Dmesh& mesh, size_t count, const cMaterial* only, const _tScreenMapping& mapping,
                     std::vector<render::TLVertex>& screenVertices, std::vector<const cMaterial*>& screenMaterial);

// ---- submit ----

// One triangle per visible face among the first faceCount to the projector. With a mapping
// (nothing needs clipping), a smooth face takes its vertices from screenVertices where they
// were projected for its material, projecting and keeping the others, and such faces of one
// material in a row are handed over together; without one, every face is lit and handed over
// to be clipped by clipFlags. 0 when drawing fails.
int SubmitFaces(const c3Dmesh& mesh, size_t faceCount, c3Dprojector& projector, int clipFlags,
                const _tScreenMapping* mapping, std::vector<render::TLVertex>& screenVertices,
                std::vector<const cMaterial*>& screenMaterial);
